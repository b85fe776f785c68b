// The test that a placed position can be played from, shared by every way of setting one up.
#pragma once
#include "board/board.h"

// Each side has exactly one king and at most 16 pieces, and the side not to move is not in
// check.  Reads only the cells and the side to move.
bool position_is_playable(const Board& board);
