// A parameter table for the SPSA script's tests, laid out as search/parameters.h is: one row a
// figure, X(name, default, minimum, maximum).  Not part of any build.
#pragma once

// The rows, the last without a backslash.
#define KESTRAN_SEARCH_PARAMETERS(X)         \
  X(razor_margin, 240, 50, 600)              \
  /* Futility pruning. */                    \
  X(futility_margin, 90, 20, 300)            \
  X(null_move_reduction, 3, 1, 6)            \
  X(late_move_history_divisor, -12, -40, 10) \
  X(aspiration_window, 25, 5, 100)

// Text after the list, which the script leaves alone: X(not_a_row, 1, 0, 2) starts no line.
constexpr int TABLE_SIZE = 5;
