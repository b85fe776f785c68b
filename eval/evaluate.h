// Static evaluation: the value of a position in points for a given side, from the Board's
// incrementally kept material, pawn files, castling state and attack maps.
#pragma once
#include <cstdint>

#include "board/board.h"

extern thread_local constinit int64_t positions_evaluated;  // this thread's calls in the move

// Value of the position in points (a pawn about 100) for `side` (0 White, 1 Black).  Reads the
// Board without changing it; adds 1 to positions_evaluated.
int32_t evaluate_position(const Board& board, int side);
