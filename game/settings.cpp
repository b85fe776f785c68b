// The game settings with their defaults.
#include "game/settings.h"

// Restores a new game's defaults and copies one side's setup to the other. Each clock starts with
// one full period, 30 moves in 600 seconds.
void Settings::reset_settings() {
  // Search and display settings.
  max_depth[0] = max_depth[1] = 20;
  board_is_new = true;
  print_board_before_move = true;
  use_library = true;
  computer_color = 1;
  self_play = false;
  // Clocks and time control.
  for (int side = 0; side < 2; ++side) {
    total_time[side] = 0;
    moves_per_control[side] = 30;
    seconds_per_control[side] = 600;
    moves_left[side] = 30;
    time_left[side] = 600;
  }
  fischer_mode = false;
}

// The time used so far and the Fischer times are not copied and stay with their side.
void Settings::copy_side_settings(int from, int to) {
  max_depth[to] = max_depth[from];
  seconds_per_control[to] = seconds_per_control[from];
  time_left[to] = time_left[from];
  moves_per_control[to] = moves_per_control[from];
  moves_left[to] = moves_left[from];
}
