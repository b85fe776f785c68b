// Positions in the standard FEN notation, for the perft tool and the tests.
#pragma once
#include "board/board.h"

// Sets the Board from a FEN (placement, side, castling, en-passant square; counters ignored) and
// rebuilds all derived data.  A castling right is granted only where king and rook stand on their
// home squares.  Returns false for a malformed FEN, leaving the Board unspecified.
bool set_board_from_fen(Board& board, const char* fen);
