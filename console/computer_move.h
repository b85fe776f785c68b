// The computer's turn on the console: its time allotment and clocks, the choice of its move, the
// reports it prints, and the move played on the game Board.
#pragma once
#include <cstdint>

#include "game/clock.h"
#include "game/program.h"

// ---- The move.
// Chooses and plays one move for the side to move on the game Board, then runs the end-of-game
// test, which sets *game_over when the game has ended.  A position without a legal move is not
// played on: the game ends at once with the checkmate or stalemate announcement.
void computer_move(Program& program, int max_depth, int32_t* game_over);

// ---- Reports.
// "Move #: ..  My move is E2-E4 with a value of ..", flushed, no line break.
void announce_move(const Program& program, int16_t from, int16_t to, int captured, int32_t value);
// The mover's time line under the control in force, for the side to move on the game Board.
void report_move_time(const Program& program);
