// Static evaluation: the value of a position in points for a given side, from the Board's
// incrementally kept material, pawn files, castling state and attack maps.
#pragma once
#include <cstdint>
#include "board/board.h"

extern int32_t positions_evaluated;  // calls since the computer's move began

int32_t evaluate_position(const Board& board, int side);
