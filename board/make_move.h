// Making a move: plays one move on a Board and brings every derived field up to date.
#pragma once
#include "board/board.h"
#include "board/move.h"

// Precondition: the move is legal for the side to move (generated, or accepted by is_legal_move).
void make_move(Board& board, const Move_elem& move);
// The side to move passes (for the strong search's null-move test; never in check): the other
// side moves next and the passing side's opponent loses its en passant chance.
void make_null_move(Board& board);
