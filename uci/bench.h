// The engine's benchmark: a fixed set of positions searched to a fixed depth by each search, the
// positions evaluated summed into one count that is the same on every run and every machine.
#pragma once
#include <cstdint>

#include "board/board.h"
#include "search/hash_table.h"

constexpr int BENCH_DEPTH = 6;          // the depth the classic search takes every position to
constexpr int STRONG_BENCH_DEPTH = 12;  // the depth the strong search takes every position to

// One search's share of the benchmark: the classic search takes `board` to BENCH_DEPTH with one
// worker, `table` (of the console's size) and the killers empty, no library and no draw among
// equal moves, and returns the positions it evaluated.
using Bench_search = int64_t (*)(Board& board, Hash_table& table);
int64_t classic_bench_search(Board& board, Hash_table& table);
// The strong search's share: to STRONG_BENCH_DEPTH with one worker and an empty table of its
// own of 16 megabytes (the classic table unused); the nodes it searched (0 when that table
// cannot be had).
int64_t strong_bench_search(Board& board, Hash_table& table);

// What a benchmark run found: positions evaluated by every search over every position, and
// the milliseconds it took.
struct Bench_result {
  int64_t nodes;
  int64_t milliseconds;
  bool ran;  // false when the table of the console's size could not be had
};

// Runs each search over the positions.  Nothing is printed; the program's tables and game are
// untouched.
Bench_result run_bench();
