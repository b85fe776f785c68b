// Killer moves: per search level, the moves that caused cut-offs, most frequent first.
#pragma once
#include <cstdint>

#include "movegen/move_list.h"

constexpr int KILLER_ROWS = 20;       // levels 0..19; row 0 is never filled
constexpr int KILLER_ENTRIES = 10;    // moves a row can hold
constexpr int KILLERS_CONSULTED = 5;  // leading entries of a row that count as killers

struct Killer_entry {
  int32_t key;   // from-square * 256 + to-square
  int32_t hits;  // cut-offs caused at this level
};

struct Killer_row {
  int32_t count;                         // entries in use
  Killer_entry entries[KILLER_ENTRIES];  // most hits first; older first among equal hits
};

// One search thread's killers (a field of its Search_thread, which the generator consults).
// Levels without a row (0, or 20 and deeper) record nothing and answer false.
struct Killer_table {
  Killer_row rows[KILLER_ROWS];         // one row per search level 0..19
  constexpr Killer_table() : rows{} {}  // every row empty

  void update(int level, const Move_elem& move);  // counts a cut-off by the move at the level
  bool is_killer(int level, int16_t from, int16_t to) const;
  void clear();  // empties rows 1..19
};
