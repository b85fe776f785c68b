// The game settings with their defaults and the records of the running game.
#include "game/settings.h"

#include "board/forsyth.h"
#include "board/platform.h"
#include "game/history.h"

// ---- Settings and game globals (meanings in the header).
int32_t computer_color = 1;
int32_t max_depth[2] = {20, 20};
int32_t moves_per_control[2] = {30, 30};
int32_t seconds_per_control[2] = {600, 600};
int32_t moves_left[2] = {30, 30};
int32_t time_left[2] = {600, 600};
int32_t total_time[2] = {0, 0};
int32_t fischer_mode = 0;
int32_t fischer_base[2] = {0, 0};
int32_t fischer_increment[2] = {0, 0};
int32_t operator_time = 0;
int32_t self_play = 0;
int32_t use_library = 1;
int32_t print_board_before_move = 1;
int32_t board_is_new = 1;
int32_t move_number = 1;
int64_t move_start = 0;
int32_t move_time = 0;
int32_t move_depth = 0;

void reset_game() {
  // 1. The starting position.
  set_initial_position(game_board);
  // 2. Move counters.
  move_number = 1;
  fifty_move_count = 0;
  // 3. Search and display settings.
  max_depth[0] = max_depth[1] = 20;
  board_is_new = 1;
  print_board_before_move = 1;
  use_library = 1;
  computer_color = 1;
  self_play = 0;
  // 4. The history holds only the starting position, in slot 1 (slot 0 is never used).
  clear_position_history();
  char code[FORSYTH_SIZE];
  forsyth_code(game_board, code);
  position_history.emplace_back(code);
  // 5. A new sequence of library choices for every game.
  seed_random(static_cast<unsigned>(wall_clock_seconds()));
  // 6. Clocks and time control.
  for (int side = 0; side < 2; ++side) {
    total_time[side] = 0;
    moves_per_control[side] = 30;
    seconds_per_control[side] = 600;
    moves_left[side] = 30;
    time_left[side] = 600;
  }
  fischer_mode = 0;
}

void copy_side_settings(int from, int to) {
  max_depth[to] = max_depth[from];
  seconds_per_control[to] = seconds_per_control[from];
  time_left[to] = time_left[from];
  moves_per_control[to] = moves_per_control[from];
  moves_left[to] = moves_left[from];
}
