// The Forsyth code: the one-word text form of a position (side letter, then the squares a1..h8
// rank by rank with empty runs counted), its writer and reader, and the derived data that every
// way of setting up a position shares.
#pragma once
#include <cstdint>

#include "board/board.h"

char piece_code(int16_t piece);
void forsyth_code(const Board& board, char* out);  // out holds FORSYTH_SIZE bytes or more
int read_forsyth_code(Board& board, const char* code);
// Completes a Board whose cells and side to move were just placed: nobody has castled, no pawn
// has just advanced two squares, no repetition records, and every derived field and the packed
// key from the cells.  Castling rights are left to the caller.
void complete_set_up(Board& board);
