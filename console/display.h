// Board and move display: the 8 x 8 text drawing of a Board and the capital file letters with
// which squares are shown to the user.
#pragma once
#include "board/board.h"

void print_board(const Board& board);
char file_letter(int file);  // 1..8 -> 'A'..'H'
