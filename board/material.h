// What the material on the board still allows: whether either side can mate at all, and whether a
// side has pieces besides its pawns and king.
#pragma once
#include "board/board.h"

// True when neither side can mate: bare kings, a lone minor piece, or bishops only, all on
// squares of one colour.
bool dead_position(const Board& board);

// True when `side` has a piece other than pawns and its king.
bool has_pieces(const Board& board, int side);
