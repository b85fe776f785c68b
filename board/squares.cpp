// The file and rank tables of the mailbox.
#include "board/squares.h"

#include "board/square_tables.h"

namespace {

constexpr Square_values make_files() {
  Square_values t{};
  for (int file = 1; file <= 8; ++file)
    for (int rank = 1; rank <= 8; ++rank) t.v[make_square(file, rank)] = file;
  return t;
}

constexpr Square_values make_ranks() {
  Square_values t{};
  for (int file = 1; file <= 8; ++file)
    for (int rank = 1; rank <= 8; ++rank) t.v[make_square(file, rank)] = rank;
  return t;
}

constexpr Square_values files = make_files();
constexpr Square_values ranks = make_ranks();

}  // namespace

const int8_t file_table[144] = {SQUARE_VALUES(files)};
const int8_t rank_table[144] = {SQUARE_VALUES(ranks)};
