// The Hash_board: nibble writes for make_move, the whole-board load, and the bucket number.
#include "board/hash_board.h"

#include "board/board.h"
#include "board/square_tables.h"

namespace {

// Word number and nibble shift of every playing square (border cells are never written).
constexpr Square_values make_words() {
  Square_values t{};
  for (int file = 1; file <= 8; ++file)
    for (int rank = 1; rank <= 8; ++rank)
      t.v[make_square(file, rank)] = 2 * (rank - 1) + (file - 1) / 4;
  return t;
}

constexpr Square_values make_shifts() {
  Square_values t{};
  for (int file = 1; file <= 8; ++file)
    for (int rank = 1; rank <= 8; ++rank) t.v[make_square(file, rank)] = 4 * ((file - 1) % 4);
  return t;
}

constexpr Square_values words_of_squares = make_words();
constexpr Square_values shifts_of_squares = make_shifts();

}  // namespace

const uint8_t hash_word_of_square[144] = {SQUARE_VALUES(words_of_squares)};
const uint8_t hash_shift_of_square[144] = {SQUARE_VALUES(shifts_of_squares)};

void Hash_board::clear_hash_board() {
  for (uint16_t& word : words) word = 0;
  side = 0;
}

void Hash_board::load_hash_board(const Board& board) {
  for (int file = 1; file <= 8; ++file)
    for (int rank = 1; rank <= 8; ++rank) {
      const int square = make_square(file, rank);
      set_hash_square(square, board.squares[square]);
    }
  side = board.side_to_move;
}

uint32_t Hash_board::hash_index() const {
  // Shift and add each word, folding bits 15..17 back into bits 0..2 so that every word
  // influences the low fifteen bits that pick the bucket.
  uint32_t h = uint32_t(side);
  for (uint16_t word : words) {
    h = h * 8 + word;
    const uint32_t fold = h & 229376u;
    if (fold != 0) h ^= fold >> 15;
  }
  return h & 32767u;
}
