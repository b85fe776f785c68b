// Zobrist keys: the fixed random tables and the keys computed from scratch.
#include "board/zobrist.h"

#include <cstring>

#include "board/board.h"
#include "board/hash_board.h"

namespace {

// A fixed sequence of well-mixed 64-bit numbers, the same on every build and machine.
constexpr uint64_t mix(uint64_t& state) {
  state += 0x9E3779B97F4A7C15ull;
  uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

constexpr Zobrist_tables make_tables() {
  Zobrist_tables t{};
  uint64_t state = 0x4B657374726E2121ull;
  for (int nibble = 1; nibble < 13; ++nibble)
    for (int file = 1; file <= 8; ++file)
      for (int rank = 1; rank <= 8; ++rank) t.piece[nibble][make_square(file, rank)] = mix(state);
  t.black_to_move = mix(state);
  uint64_t right[4] = {};
  for (uint64_t& r : right) r = mix(state);
  for (int rights = 0; rights < 16; ++rights)
    for (int bit = 0; bit < 4; ++bit)
      if (rights & (1 << bit)) t.castling[rights] ^= right[bit];
  for (int file = 1; file <= 8; ++file) t.en_passant[file] = mix(state);
  return t;
}

}  // namespace

constinit const Zobrist_tables zobrist = make_tables();

uint64_t piece_key(const Board& board) {
  uint64_t key = board.side_to_move == BLACK ? zobrist.black_to_move : 0;
  for (int file = 1; file <= 8; ++file)
    for (int rank = 1; rank <= 8; ++rank) {
      const int square = make_square(file, rank);
      key ^= zobrist.piece[hash_nibble_code(board.squares[square])][square];
    }
  return key;
}

uint64_t position_key(const Board& board) {
  const int rights = board.can_castle[WHITE][QUEEN_SIDE] | board.can_castle[WHITE][KING_SIDE] << 1 |
                     board.can_castle[BLACK][QUEEN_SIDE] << 2 |
                     board.can_castle[BLACK][KING_SIDE] << 3;
  uint64_t key = board.key ^ zobrist.castling[rights];
  // Only the side that has just moved can hold a flag, and at most one.
  uint64_t flags;
  std::memcpy(&flags, &board.en_passant[1 - board.side_to_move][1], sizeof flags);
  if (flags != 0) key ^= zobrist.en_passant[1 + __builtin_ctzll(flags) / 8];
  return key;
}
