// The program record's new game.
#include "game/program.h"

#include "board/forsyth.h"
#include "board/platform.h"

void reset_game(Program& program) {
  // 1. The starting position.
  set_initial_position(program.game_board);
  // 2. Move counters.
  program.history.move_number = 1;
  program.history.fifty_move_count = 0;
  // 3. Search and display settings, clocks and time control.
  program.settings.reset_settings();
  // 4. The history holds only the starting position, in slot 1 (slot 0 is never used).
  program.history.clear_position_history(program.game_board);
  char code[FORSYTH_SIZE];
  forsyth_code(program.game_board, code);
  program.history.position_history.emplace_back(code);
  // 5. A new sequence of library choices for every game.
  seed_random(static_cast<unsigned>(wall_clock_seconds()));
  // 6. A record that has no table yet gets one of the console's size (the console builds its
  // own before, right after its library is read).
  if (program.hash_table == nullptr) program.hash_table.reset(new_hash_table());
}
