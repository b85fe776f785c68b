// The computer's move: time allotment, library first, iterative deepening, the random choice
// among the best moves, clocks, the report, and playing the move on the game Board.
#pragma once
#include <cstdint>
#include "board/board.h"

// ---- Time.
// Seconds a move may take, under the time control in force for one side.
struct Time_allotment {
  int32_t limit;      // T: no new iteration starts once three times the time used exceeds it
  int32_t allotment;  // A: a running iteration is cut short once this much time is used
};
// Works out the allotment for `side`; under Fischer control it first credits the increment
// (less the operator's time) to the side's clock.
Time_allotment allot_time(int side);

// ---- The move.
// Chooses and plays one move for the side to move on the game Board, then runs the end-of-game
// test, which sets *game_over when the game has ended.  A position without a legal move is not
// played on: the game ends at once with the checkmate or stalemate announcement.
void computer_move(Board& board, int max_depth, int32_t* game_over);

// ---- Reports.
// "Move #: ..  My move is E2-E4 with a value of ..", flushed, no line break.
void announce_move(int16_t from, int16_t to, int captured, int32_t value);
// The mover's time line under the control in force, for the side to move on the Board.
void report_move_time(const Board& board);
