// The transposition table: stores, probes and clears over a fixed set of entries.
#include "search/hash_table.h"

#include <cstring>
#include <new>

#include "board/board.h"

Hash_table::Hash_table(int32_t count) {
  if (!build(count)) out_of_memory();
}

Hash_table::Hash_table(int32_t count, const std::nothrow_t&) { build(count); }

bool Hash_table::build(int32_t count) {
  // 1. Empty buckets and counters; the masks are built the way the hash folds: fifteen doublings.
  for (Hash_elem*& bucket : buckets) bucket = nullptr;
  free_list = nullptr;
  hashed_boards = 0;
  fold_mask = 7;
  index_mask = 0;
  for (int round = 0; round < 15; ++round) {
    fold_mask *= 2;
    index_mask = index_mask * 2 + 1;
  }
  // 2. Every entry exists from start-up, so the search never allocates; one block holds them all.
  entry_count = count > 0 ? count : 1;
  entries = new (std::nothrow) Hash_elem[size_t(entry_count)];
  if (entries == nullptr) return false;
  for (int32_t i = 0; i < entry_count; ++i) {
    entries[i].key.clear_hash_board();
    entries[i].next = free_list;
    free_list = &entries[i];
  }
  return true;
}

Hash_table::~Hash_table() { delete[] entries; }

Hash_table* new_hash_table(int32_t count) {
  Hash_table* table = new (std::nothrow) Hash_table(count);
  if (table == nullptr) out_of_memory();
  return table;
}

Hash_table* try_new_hash_table(int32_t count) {
  // A new-handler (the front-ends install one that ends the program) would be called before a
  // failing allocation gives up; it stays out of the way of these two.
  const std::new_handler handler = std::set_new_handler(nullptr);
  Hash_table* table = new (std::nothrow) Hash_table(count, std::nothrow);
  if (table != nullptr && table->entries == nullptr) {
    delete table;
    table = nullptr;
  }
  std::set_new_handler(handler);
  return table;
}

bool same_position(const Hash_elem& entry, const Hash_board& key) {
  return entry.key.side == key.side &&
         std::memcmp(entry.key.words, key.words, sizeof key.words) == 0;
}

void Hash_table::hash_store(const Hash_board& key, int16_t value, int8_t level, int32_t bound) {
  const uint32_t bucket = key.hash_index();
  Hash_elem* entry = free_list;
  if (entry == nullptr) return;  // full: nothing more is stored until the next clear
  free_list = entry->next;
  entry->value = value;
  entry->level = level;
  entry->bound = bound;
  entry->key = key;
  entry->next = buckets[bucket];
  buckets[bucket] = entry;
  ++hashed_boards;
}

bool Hash_table::hash_probe(const Hash_board& key, int32_t* value, int16_t level, int32_t bound,
                            int8_t side) const {
  for (const Hash_elem* entry = buckets[key.hash_index()]; entry != nullptr; entry = entry->next) {
    if (entry->level > level || !same_position(*entry, key)) continue;
    // A stored value answers only a search whose bound it would have met the same way.
    const bool passes = key.side == side ? (entry->bound >= bound || entry->value > bound)
                                         : (entry->bound <= bound || entry->value < bound);
    if (passes) {
      *value = entry->value;
      return true;
    }
  }
  return false;
}

void Hash_table::clear_hash_table() {
  for (Hash_elem*& bucket : buckets) {
    while (bucket != nullptr) {
      Hash_elem* entry = bucket;
      bucket = entry->next;
      entry->next = free_list;
      free_list = entry;
    }
  }
  hashed_boards = 0;
}
