// The transposition table: 32768 chained buckets over a free list of entries (100000 unless the
// front-end asks for another count), all allocated when the table is built.
#pragma once
#include <cstdint>
#include <new>

#include "board/hash_board.h"

struct Hash_elem {
  Hash_board key;   // the stored position, side included
  int8_t level;     // level (1 = after a root move) of the node whose value is stored
  int32_t bound;    // the cut-off bound the node was searched with
  int32_t value;    // the node's value (stored as 16 bits, widened)
  Hash_elem* next;  // bucket chain or free list
};

constexpr int HASH_BUCKETS = 32768;
constexpr int HASH_ENTRIES = 100000;  // the console's table, and the default of every table

struct Hash_table {
  Hash_elem* buckets[HASH_BUCKETS];  // chain heads, newest entry first
  Hash_elem* free_list;              // entries not in any chain
  uint32_t fold_mask;                // 229376: bits 15..17 of the running hash
  uint32_t index_mask;               // 32767
  Hash_elem* entries;                // the block of all entries, owned
  int32_t entry_count;               // entries in the block
  int32_t hashed_boards;             // entries stored since the table was built or last cleared

  // Empty buckets, all `count` entries on the free list; ends the program if memory fails.
  explicit Hash_table(int32_t count = HASH_ENTRIES);
  // The same, but a block of entries that cannot be had leaves `entries` null instead.
  Hash_table(int32_t count, const std::nothrow_t&);
  ~Hash_table();
  Hash_table(const Hash_table&) = delete;
  Hash_table& operator=(const Hash_table&) = delete;
  void hash_store(const Hash_board& key, int16_t value, int8_t level, int32_t bound);
  bool hash_probe(const Hash_board& key, int32_t* value, int16_t level, int32_t bound,
                  int8_t side) const;
  void clear_hash_table();

 private:
  bool build(int32_t count);  // the buckets and the block of entries; false when memory fails
};

bool same_position(const Hash_elem& entry, const Hash_board& key);

// The table on the heap, whole or not at all: the program ends if memory runs out.
Hash_table* new_hash_table(int32_t count = HASH_ENTRIES);
// The same, but null when memory for it cannot be had; the program goes on either way.
Hash_table* try_new_hash_table(int32_t count);
