// Killer moves: per search level, the moves that caused cut-offs there, kept in order of how
// often they did, so that the move generator can try the frequent ones early.
#include "movegen/killers.h"

// Key of a move in a killer row: from-square in the high byte, to-square in the low byte.
static int32_t killer_key(int16_t from, int16_t to) { return int32_t(from) * 256 + int32_t(to); }

// Only the rows 1..KILLER_ROWS-1 take moves; row 0 (the root) and levels past the table have no
// row, so they never record and never answer.
static bool has_killer_row(int level) { return level >= 1 && level < KILLER_ROWS; }

// Counts one cut-off by the move at the level.
//   1. A move already in the row gains a hit and moves ahead of every entry it now outnumbers
//      (an entry it only draws level with stays ahead: the older one keeps its place).
//   2. A new move joins at the end with one hit while the row has room; a full row takes none.
void Killer_table::update(int level, const Move_elem& move) {
  if (!has_killer_row(level)) return;
  Killer_row& row = rows[level];
  const int32_t key = killer_key(move.from, move.to);

  // 1. Known move: count it and let it bubble up past entries with fewer hits.
  for (int i = 0; i < row.count; ++i) {
    if (row.entries[i].key != key) continue;
    ++row.entries[i].hits;
    while (i > 0 && row.entries[i].hits > row.entries[i - 1].hits) {
      const Killer_entry ahead = row.entries[i - 1];
      row.entries[i - 1] = row.entries[i];
      row.entries[i] = ahead;
      --i;
    }
    return;
  }

  // 2. New move: appended with a single hit, if there is room.
  if (row.count < KILLER_ENTRIES) {
    row.entries[row.count] = Killer_entry{key, 1};
    ++row.count;
  }
}

// True when the move is among the five most frequent cut-off moves of the level's row.
bool Killer_table::is_killer(int level, int16_t from, int16_t to) const {
  if (!has_killer_row(level)) return false;
  const Killer_row& row = rows[level];
  const int32_t key = killer_key(from, to);
  const int consulted = row.count < KILLERS_CONSULTED ? row.count : KILLERS_CONSULTED;
  for (int i = 0; i < consulted; ++i)
    if (row.entries[i].key == key) return true;
  return false;
}

// Empties every row that can be filled, so that no killer survives into the next iteration.
void Killer_table::clear() {
  for (int level = 1; level < KILLER_ROWS; ++level) rows[level].count = 0;
}
