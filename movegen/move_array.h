// Moves in a fixed array on the caller's stack, for a search that orders them by scores of its
// own: every legal move, or only the captures and promotions that a quiescence search plays.
#pragma once
#include <cstdint>
#include "board/board.h"

struct Scored_move {
  int16_t from;   // square of the moving piece
  int16_t to;     // square it moves to
  int32_t score;  // ordering score, set by the search (0 when generated)
};

constexpr int MAX_MOVES = 256;  // more than any position's legal moves (at most 218)

struct Move_array {
  int count = 0;                  // moves held
  Scored_move moves[MAX_MOVES];   // the first `count` are the moves
};

// Every legal move of the side to move, in no particular order.
void generate_legal_moves(Board& board, Move_array& list);
// The legal captures (en passant included) and promotions of the side to move.
void generate_tactical_moves(Board& board, Move_array& list);
// True when the move is a capture or a promotion (a pawn reaching the last rank).
bool is_tactical(const Board& board, int16_t from, int16_t to);
