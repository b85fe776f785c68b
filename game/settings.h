// The game settings and the records of the running game: the computer's side, depth and clocks
// for each side, the display and library switches, and the figures of the move in progress.
#pragma once
#include <cstdint>

#include "board/board.h"

// ---- Settings and game globals; arrays of two are indexed by side.
extern int32_t computer_color;           // side the computer plays: 0 White, 1 Black
extern int32_t max_depth[2];             // maximum search depth per side, 1..20
extern int32_t moves_per_control[2];     // moves per time-control period
extern int32_t seconds_per_control[2];   // seconds per period
extern int32_t moves_left[2];            // moves left in the current period
extern int32_t time_left[2];             // seconds left on each clock (may go negative)
extern int32_t total_time[2];            // seconds used in the game
extern int32_t fischer_mode;             // 1: base time plus increment
extern int32_t fischer_base[2];          // Fischer base time in seconds (not reset)
extern int32_t fischer_increment[2];     // Fischer increment in seconds (not reset)
extern int32_t operator_time;            // seconds taken off every increment (not reset)
extern int32_t self_play;                // 1 while the computer plays both sides
extern int32_t use_library;              // 1: play moves from the opening library
extern int32_t print_board_before_move;  // 1: draw the board before every half-move
extern int32_t board_is_new;             // 1 until play starts or a position is set up
extern int32_t move_number;              // full-move number of the game
extern int64_t move_start;               // wall-clock second at which the current move began
extern int32_t move_time;                // seconds spent on the last (current) move
extern int32_t move_depth;               // depth shown for the last move; negative if cut short

extern Board game_board;  // the one game Board

// Restores the starting position, an empty history holding it, and every setting's default; the
// random generator is seeded from the clock.
void reset_game();
// Gives side `to` the depth and moves-per-period settings and clock of side `from` (the
// computer taking another colour along with them).
void copy_side_settings(int from, int to);
