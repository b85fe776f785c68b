// Bits of the 64 playing squares, so that the attack-map updates can take a piece's attacked
// squares and the squares of a line up to its first piece as sets of bits instead of walking the
// cells.  The Board's attack maps are indexed by these bit numbers and its piece sets use them.
//
//   bit = 8 * (file - 1) + (rank - 1):  a1 = bit 0, a8 = bit 7, b1 = bit 8, ..., h8 = bit 63
//
// A file's eight cells lie next to each other in the mailbox (+1 is one rank up), as its eight
// bits do; one file further (+12 in the mailbox) is eight bits further.  So every direction that
// raises the square index also raises the bit number, and the nearest piece is the lowest set
// bit for those directions and the highest for the others.
#pragma once
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "board/squares.h"

// The eight line directions, diagonal ones first; the opposite of direction i is i ^ 2.
constexpr int line_directions[8] = {-13, -11, +13, +11, -1, -12, +1, +12};

struct Occupancy_tables {
  uint8_t bit_of_square[144];    // bit of each playing square (0 for border cells)
  int16_t square_of_bit[64];     // the playing square of each bit
  uint64_t ray[64][8];           // bits of the squares beyond a square in each direction
  int16_t edge[64][8];           // the border cell that ends the line from a square
  uint64_t pawn[2][64];          // squares a pawn of each side attacks from a square
  uint64_t knight[64];           // squares a knight attacks from a square
  uint64_t king[64];             // squares a king attacks from a square
  uint8_t direction_to[64][64];  // [from][to]: the direction i whose ray holds `to`, 8 if none
  uint64_t lines[2][64];  // [diagonal 0, straight 1]: every square on such a line through a square
};

constexpr int bit_number(int file, int rank) { return 8 * (file - 1) + (rank - 1); }
constexpr bool on_board(int file, int rank) {
  return file >= 1 && file <= 8 && rank >= 1 && rank <= 8;
}

// Files moved by a mailbox offset (12 * files + ranks, the ranks within -2..2).
constexpr int file_steps(int offset) { return (offset + 30) / 12 - 2; }

constexpr uint64_t step_bits(int file, int rank, const int* offsets, int count) {
  uint64_t bits = 0;
  for (int k = 0; k < count; ++k) {
    const int df = file_steps(offsets[k]);
    const int f = file + df, r = rank + offsets[k] - 12 * df;
    if (on_board(f, r)) bits |= uint64_t(1) << bit_number(f, r);
  }
  return bits;
}

constexpr Occupancy_tables make_occupancy_tables() {
  constexpr int white_pawn_attacks[2] = {+13, -11};
  constexpr int black_pawn_attacks[2] = {-13, +11};
  Occupancy_tables t{};
  for (auto& row : t.direction_to)
    for (uint8_t& direction : row) direction = 8;
  for (int file = 1; file <= 8; ++file)
    for (int rank = 1; rank <= 8; ++rank) {
      const int q = make_square(file, rank);
      const int bit = bit_number(file, rank);
      t.bit_of_square[q] = uint8_t(bit);
      t.square_of_bit[bit] = int16_t(q);
      t.pawn[0][bit] = step_bits(file, rank, white_pawn_attacks, 2);
      t.pawn[1][bit] = step_bits(file, rank, black_pawn_attacks, 2);
      t.knight[bit] = step_bits(file, rank, knight_offsets, 8);
      t.king[bit] = step_bits(file, rank, king_offsets, 8);
      for (int i = 0; i < 8; ++i) {
        const int d = line_directions[i];
        const int df = file_steps(d), dr = d - 12 * df;
        int f = file + df, r = rank + dr, s = q + d;
        uint64_t bits = 0;
        for (; on_board(f, r); f += df, r += dr, s += d) bits |= uint64_t(1) << bit_number(f, r);
        t.ray[bit][i] = bits;
        t.lines[i < 4 ? 0 : 1][bit] |= bits;
        for (int to = 0; to < 64; ++to)
          if ((bits >> to) & 1) t.direction_to[bit][to] = uint8_t(i);
        t.edge[bit][i] = int16_t(s);
      }
    }
  return t;
}

inline constexpr Occupancy_tables occupancy_tables = make_occupancy_tables();

// The occupied playing squares of the cells.
inline uint64_t occupancy_of(const int16_t* squares) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  uint64_t occupied = 0;
  for (int file = 0; file < 8; file += 2) {
    const __m128i a = _mm_cmpeq_epi16(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(squares + 26 + 12 * file)), zero);
    const __m128i b = _mm_cmpeq_epi16(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(squares + 38 + 12 * file)), zero);
    const unsigned empty = unsigned(_mm_movemask_epi8(_mm_packs_epi16(a, b)));
    occupied |= uint64_t(~empty & 0xFFFFu) << (8 * file);
  }
  return occupied;
#else
  uint64_t occupied = 0;
  for (int bit = 0; bit < 64; ++bit)
    if (squares[occupancy_tables.square_of_bit[bit]] != EMPTY) occupied |= uint64_t(1) << bit;
  return occupied;
#endif
}

// The number of squares in a set: the processor's instruction where the build may use it, else a
// few shifts and adds (the generic library call is slower than either).
inline int bit_count(uint64_t bits) {
#if defined(__POPCNT__)
  return __builtin_popcountll(bits);
#else
  bits -= (bits >> 1) & 0x5555555555555555u;
  bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return int((bits * 0x0101010101010101u) >> 56);
#endif
}

inline int bit_of(int square) { return occupancy_tables.bit_of_square[square]; }
inline uint64_t square_bit(int square) { return uint64_t(1) << bit_of(square); }
inline int square_of(int bit) { return occupancy_tables.square_of_bit[bit]; }

// Bit number of the piece nearest to the square among `on_line` (bits of one line from it in
// direction i); any bit when `on_line` is empty.
inline int nearest_bit(uint64_t on_line, int i) {
  return line_directions[i] > 0 ? __builtin_ctzll(on_line | (uint64_t(1) << 63))
                                : 63 - __builtin_clzll(on_line | 1);
}

// The nearest piece from square bit `bit` in direction i, as a set of one bit; 0 when the line is
// empty.
inline uint64_t nearest_in_line(uint64_t occupied, int bit, int i) {
  const uint64_t on_line = occupied & occupancy_tables.ray[bit][i];
  if (line_directions[i] > 0) return on_line & (0 - on_line);
  return on_line == 0 ? 0 : uint64_t(1) << (63 - __builtin_clzll(on_line));
}

// The bits of the line from square bit `bit` in direction i up to and including its first piece.
inline uint64_t line_to_first(uint64_t occupied, int bit, int i) {
  const uint64_t ray = occupancy_tables.ray[bit][i];
  const uint64_t on_line = occupied & ray;
  if (line_directions[i] > 0) {
    const uint64_t first = on_line & (0 - on_line);  // 0 when the line is empty
    return ray & (first ^ (first - 1));
  }
  return ray & (~uint64_t(0) << (63 - __builtin_clzll(on_line | 1)));
}

// ---- Whole lines at once.  A rank, a diagonal and an anti-diagonal hold one square in each
// byte (file) of a set, in the order of the bits, so reversing the bytes reverses the line: the
// squares a slider reaches on such a line come from two subtractions (the borrow runs up to the
// first piece, one way in the set and the other way in the reversed set).  A file lies within one
// byte, whose six inner squares index a table of what a piece on each rank reaches.
struct Line_tables {
  uint64_t rank[64];           // the other squares of the square's rank
  uint64_t diagonal[64];       // of its diagonal (a1-h8 direction)
  uint64_t anti_diagonal[64];  // of its anti-diagonal (a8-h1 direction)
  uint8_t file_reach[8][64];   // [rank - 1][inner occupancy]: the squares reached on the file
};

constexpr Line_tables make_line_tables() {
  Line_tables t{};
  for (int file = 1; file <= 8; ++file)
    for (int rank = 1; rank <= 8; ++rank) {
      const int bit = bit_number(file, rank);
      for (int k = -7; k <= 7; ++k) {
        if (k == 0) continue;
        if (on_board(file + k, rank)) t.rank[bit] |= uint64_t(1) << bit_number(file + k, rank);
        if (on_board(file + k, rank + k))
          t.diagonal[bit] |= uint64_t(1) << bit_number(file + k, rank + k);
        if (on_board(file + k, rank - k))
          t.anti_diagonal[bit] |= uint64_t(1) << bit_number(file + k, rank - k);
      }
    }
  for (int rank = 0; rank < 8; ++rank)
    for (int inner = 0; inner < 64; ++inner) {
      const int occupied = inner << 1;
      int reach = 0;
      for (int r = rank + 1; r < 8; ++r) {
        reach |= 1 << r;
        if (occupied & (1 << r)) break;
      }
      for (int r = rank - 1; r >= 0; --r) {
        reach |= 1 << r;
        if (occupied & (1 << r)) break;
      }
      t.file_reach[rank][inner] = uint8_t(reach);
    }
  return t;
}

inline constexpr Line_tables line_tables = make_line_tables();

// The squares of `line` (one square a file, without the slider's) that a slider on square bit
// `bit` reaches: each way up to and including the first piece.
inline uint64_t line_reach(uint64_t occupied, uint64_t line, int bit) {
  const uint64_t slider = uint64_t(1) << bit;
  uint64_t forward = occupied & line;
  uint64_t reverse = __builtin_bswap64(forward);
  forward -= slider;
  reverse -= __builtin_bswap64(slider);
  return (forward ^ __builtin_bswap64(reverse)) & line;
}

// The squares a piece on square bit `bit` reaches along its file.
inline uint64_t file_reach(uint64_t occupied, int bit) {
  const int shift = bit & ~7;
  return uint64_t(line_tables.file_reach[bit & 7][(occupied >> (shift + 1)) & 63]) << shift;
}

// The squares a bishop (diagonal) or rook (straight) on square bit `bit` reaches: each of its
// lines up to and including the first piece.
inline uint64_t diagonal_reach(uint64_t occupied, int bit) {
  return line_reach(occupied, line_tables.diagonal[bit], bit) |
         line_reach(occupied, line_tables.anti_diagonal[bit], bit);
}
inline uint64_t straight_reach(uint64_t occupied, int bit) {
  return line_reach(occupied, line_tables.rank[bit], bit) | file_reach(occupied, bit);
}

// The first non-empty cell from `square` in direction i (a border cell when the line is empty).
inline int nearest_piece(uint64_t occupied, int square, int i) {
  const int bit = bit_of(square);
  const uint64_t on_line = occupied & occupancy_tables.ray[bit][i];
  const int hit = square_of(nearest_bit(on_line, i));
  const int edge = occupancy_tables.edge[bit][i];
  const int none = -int(on_line == 0);  // all ones when the line is empty
  return (edge & none) | (hit & ~none);
}

// The squares of the line from `square` in direction i up to and including its first piece.
inline uint64_t line_to_first_piece(uint64_t occupied, int square, int i) {
  return line_to_first(occupied, bit_of(square), i);
}
