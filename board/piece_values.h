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

// Plain worth of the cheapest attacker named by an attack-map entry (board/board.h): the
// piece_worth of its code, 0 when there is none.
inline int32_t entry_worth(uint8_t entry);

// ---- Inline definitions (both run at every node of the search).
int32_t bad_piece_value(int16_t piece);  // the error report; gives 0

// Worth by code after a black code has been shifted onto the white one: codes 0..127.
extern const int32_t worth_by_code[128];

// The placed-value table of each piece code's bit number (pawn 2 = bit 1 ... black king 4096 =
// bit 12); rooks and kings have tables of their fixed values.
extern const int32_t* const placed_value_tables[13];

inline int32_t piece_value(const Board& board, int square) {
  const int16_t piece = board.squares[square];
  const unsigned code = uint16_t(piece);
  if (code < WHITE_PAWN || code > BLACK_KING || (code & (code - 1)) != 0)
    return bad_piece_value(piece);
  return placed_value_tables[__builtin_ctz(code)][square];
}

inline int32_t piece_worth(int16_t piece) {
  // A black code shifted right by six bits is the white code of the same kind.
  if (piece > 64) piece = int16_t(piece >> 6);
  return piece >= 0 && piece < 128 ? worth_by_code[piece] : 0;
}

inline int32_t entry_worth(uint8_t entry) {
  static constexpr int32_t worth_by_kind[8] = {100, 300, 325, 500, 900, 2000, 0, 0};
  return worth_by_kind[entry & ATTACK_KIND_MASK];
}
