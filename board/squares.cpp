// The file and rank tables of the mailbox.
#include "board/squares.h"

namespace {

struct Square_tables {
  int8_t file[144];
  int8_t rank[144];
};

constexpr Square_tables make_tables() {
  Square_tables t{};
  for (int file = 1; file <= 8; ++file)
    for (int rank = 1; rank <= 8; ++rank) {
      t.file[make_square(file, rank)] = int8_t(file);
      t.rank[make_square(file, rank)] = int8_t(rank);
    }
  return t;
}

constexpr Square_tables tables = make_tables();

}  // namespace

#define ROW12(t, i) t[i], t[i + 1], t[i + 2], t[i + 3], t[i + 4], t[i + 5], \
                    t[i + 6], t[i + 7], t[i + 8], t[i + 9], t[i + 10], t[i + 11]
#define ALL144(t) ROW12(t, 0), ROW12(t, 12), ROW12(t, 24), ROW12(t, 36), ROW12(t, 48), \
    ROW12(t, 60), ROW12(t, 72), ROW12(t, 84), ROW12(t, 96), ROW12(t, 108), ROW12(t, 120), ROW12(t, 132)

const int8_t file_table[144] = {ALL144(tables.file)};
const int8_t rank_table[144] = {ALL144(tables.rank)};
