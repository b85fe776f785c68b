// Board and move display: the 8 x 8 text drawing of a Board and the capital file letters with
// which squares are shown to the user.
#pragma once
#include "board/board.h"

void print_board(const Board& board);
char file_letter(int file);  // 1..8 -> 'A'..'H'
// Letter of a piece code (capitals for White), shared by the drawing and the Forsyth code; 0 when
// the value is not a piece code.
char piece_letter(int16_t piece);
