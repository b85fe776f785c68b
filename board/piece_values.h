// Piece values: the placed value of a piece on its square (material and placement), and the plain
// material worth of a piece code.
#pragma once
#include <cstdint>
#include "board/board.h"

extern const int32_t white_pawn_table[144];
extern const int32_t black_pawn_table[144];
extern const int32_t knight_table[144];
extern const int32_t bishop_table[144];
extern const int32_t queen_table[144];

// Value of the piece standing on the square; reports a bad code on standard error and gives 0.
int32_t piece_value(const Board& board, int square);
// Plain worth of a piece code, the same for both colours: 100 300 325 500 900 2000, else 0.
int32_t piece_worth(int16_t piece);
