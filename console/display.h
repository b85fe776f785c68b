// Board display: the 8 x 8 text drawing of a Board.
#pragma once
#include "board/board.h"

void print_board(const Board& board);
