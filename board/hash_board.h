// The Hash_board: a packed copy of a Board's 64 squares (a nibble each) and its side to move.
// It is the exact key of the transposition table and yields its bucket number.
#pragma once
#include <cstdint>

struct Board;

// Nibble codes: 0 empty, 1..6 white P N B R Q K, 7..12 black p n b r q k.
//
//   words[2*(rank-1) + (file-1)/4], nibble (file-1) % 4 at bits 4n..4n+3:
//
//        word 0            word 1            ...   word 15
//   | d1 | c1 | b1 | a1 | h1 | g1 | f1 | e1 | ... | h8 | g8 | f8 | e8 |
//    15  12 11  8 7   4 3   0
struct Hash_board {
  uint16_t words[16];  // the 64 nibble codes, a1 in the low four bits of word 0
  int8_t side;         // side to move: 0 White, 1 Black

  Hash_board() { clear_hash_board(); }

  void clear_hash_board();                                 // empty board, White to move
  inline void set_hash_square(int square, int16_t piece);  // the nibble of the piece code
  inline void set_hash_nibble(int square, int nibble);     // a nibble code given directly
  void set_hash_side(int8_t s) { side = s; }
  int8_t hash_side() const { return side; }
  void load_hash_board(const Board& board);  // rebuild from squares and side
  uint32_t hash_index() const;               // bucket number 0..32767
};

// Nibble code of a piece code (0 for an empty square).
inline int hash_nibble_code(int16_t piece) {
  // Piece codes are single bits 1..12 (white pawn 2 up to black king 4096): the nibble code is
  // the bit's number.  Only piece codes and 0 are ever passed.
  return piece == 0 ? 0 : __builtin_ctz(unsigned(uint16_t(piece)));
}

// ---- Inline definitions (make_move writes a few nibbles at every node of the search).
extern const uint8_t hash_word_of_square[144];   // word holding each playing square's nibble
extern const uint8_t hash_shift_of_square[144];  // bit position of that nibble: 0, 4, 8 or 12
constexpr uint16_t nibble_clear_masks[4] = {65520, 65295, 61695, 4095};  // word less nibble n

inline void Hash_board::set_hash_nibble(int square, int nibble) {
  const int shift = hash_shift_of_square[square];
  uint16_t& word = words[hash_word_of_square[square]];
  word = uint16_t((word & nibble_clear_masks[shift / 4]) | (unsigned(nibble) << shift));
}

inline void Hash_board::set_hash_square(int square, int16_t piece) {
  set_hash_nibble(square, hash_nibble_code(piece));
}
