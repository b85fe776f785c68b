// The game settings and the clocks of a game: the computer's side, depth and time control for
// each side, the display and library switches, and the figures of the move in progress.
#pragma once
#include <cstdint>

// Arrays of two are indexed by side (0 White, 1 Black).
struct Settings {
  // ---- The settings and clocks.
  int32_t computer_color = 1;                   // side the computer plays: 0 White, 1 Black
  int32_t max_depth[2] = {20, 20};              // maximum search depth per side, 1..20
  int32_t moves_per_control[2] = {30, 30};      // moves per time-control period
  int32_t seconds_per_control[2] = {600, 600};  // seconds per period
  int32_t moves_left[2] = {30, 30};             // moves left in the current period
  int32_t time_left[2] = {600, 600};            // seconds left on each clock (may go negative)
  int32_t total_time[2] = {0, 0};               // seconds used in the game
  bool fischer_mode = false;                    // base time plus increment, not periods
  int32_t fischer_base[2] = {0, 0};             // Fischer base time in seconds (not reset)
  int32_t fischer_increment[2] = {0, 0};        // Fischer increment in seconds (not reset)
  int32_t operator_time = 0;                    // seconds taken off every increment (not reset)
  bool self_play = false;                       // the computer plays both sides
  bool use_library = true;                      // play moves from the opening library
  bool print_board_before_move = true;          // draw the board before every half-move
  bool board_is_new = true;                     // no play and no set-up since the last reset

  // ---- The figures of the move in progress.
  int64_t move_start = 0;  // wall-clock second at which the current move began
  int32_t move_time = 0;   // seconds spent on the last (current) move
  int32_t move_depth = 0;  // depth shown for the last move; negative if cut short

  // Every setting a new game starts from: depth, switches, side, clocks and time control; the
  // Fischer times and the operator's time are kept.
  void reset_settings();
  // Gives side `to` the depth and moves-per-period settings and clock of side `from` (the
  // computer taking another colour along with them).
  void copy_side_settings(int from, int to);
};
