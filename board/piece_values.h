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
inline int32_t piece_value(const Board& board, int square);
// Plain worth of a piece code, the same for both colours: 100 300 325 500 900 2000, else 0.
inline int32_t piece_worth(int16_t piece);

// ---- Inline definitions (both run at every node of the search).
int32_t bad_piece_value(int16_t piece);  // the error report; gives 0

// Worth by code after a black code has been shifted onto the white one: codes 0..127.
extern const int32_t worth_by_code[128];

inline int32_t piece_value(const Board& board, int square) {
  const int16_t piece = board.squares[square];
  switch (piece) {
    case WHITE_PAWN: return white_pawn_table[square];
    case BLACK_PAWN: return black_pawn_table[square];
    case WHITE_KNIGHT: case BLACK_KNIGHT: return knight_table[square];
    case WHITE_BISHOP: case BLACK_BISHOP: return bishop_table[square];
    case WHITE_ROOK: case BLACK_ROOK: return 500;
    case WHITE_QUEEN: case BLACK_QUEEN: return queen_table[square];
    case WHITE_KING: case BLACK_KING: return 0;
    default: return bad_piece_value(piece);
  }
}

inline int32_t piece_worth(int16_t piece) {
  // A black code shifted right by six bits is the white code of the same kind.
  if (piece > 64) piece = int16_t(piece >> 6);
  return piece >= 0 && piece < 128 ? worth_by_code[piece] : 0;
}
