// Constant tables of one value per mailbox cell, written in the source as 8 x 8 grids of the
// playing squares (rank 8 at the top, file a at the left, as the board is drawn); border cells 0.
#pragma once
#include <cstdint>

#include "board/squares.h"

using Square_grid = int32_t[8][8];

struct Square_values {
  int32_t v[144];
};

constexpr Square_values values_from_grid(const Square_grid& grid) {
  Square_values t{};
  for (int row = 0; row < 8; ++row)
    for (int file = 1; file <= 8; ++file) t.v[make_square(file, 8 - row)] = grid[row][file - 1];
  return t;
}

// The 144 values of a Square_values as an initializer list, for a plain array definition:
//   const int32_t some_table[144] = {SQUARE_VALUES(some_values)};
#define SQUARE_VALUES_12(t, i)                                                                \
  t.v[i], t.v[i + 1], t.v[i + 2], t.v[i + 3], t.v[i + 4], t.v[i + 5], t.v[i + 6], t.v[i + 7], \
      t.v[i + 8], t.v[i + 9], t.v[i + 10], t.v[i + 11]
#define SQUARE_VALUES(t)                                                         \
  SQUARE_VALUES_12(t, 0), SQUARE_VALUES_12(t, 12), SQUARE_VALUES_12(t, 24),      \
      SQUARE_VALUES_12(t, 36), SQUARE_VALUES_12(t, 48), SQUARE_VALUES_12(t, 60), \
      SQUARE_VALUES_12(t, 72), SQUARE_VALUES_12(t, 84), SQUARE_VALUES_12(t, 96), \
      SQUARE_VALUES_12(t, 108), SQUARE_VALUES_12(t, 120), SQUARE_VALUES_12(t, 132)
