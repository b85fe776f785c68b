// The strong search's transposition table: buckets of four entries keyed by the 64-bit Zobrist
// key, shared by every thread without locks (each entry holds its key xor-ed with its data, so
// that a torn entry is never taken for a position it does not describe).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

enum Bound : uint8_t { BOUND_NONE = 0, BOUND_UPPER = 1, BOUND_LOWER = 2, BOUND_EXACT = 3 };

// One entry as read from the table.
struct Tt_data {
  int16_t from;   // the best move found, 0 when none
  int16_t to;
  int16_t value;  // mate values relative to the node (see value_to_table)
  int16_t eval;   // the node's static evaluation (NO_EVAL when it was in check)
  int8_t depth;   // remaining depth the value was searched with
  Bound bound;
};

constexpr int16_t NO_EVAL = -32768;

class Transposition_table {
 public:
  Transposition_table() = default;
  ~Transposition_table();
  Transposition_table(const Transposition_table&) = delete;
  Transposition_table& operator=(const Transposition_table&) = delete;

  // A table of `megabytes` (at least one bucket); false, with the old table kept, when the memory
  // cannot be had.
  bool resize(size_t megabytes);
  void clear();      // every entry empty, the age back to 0
  void new_search(); // entries of earlier searches become the first to be replaced
  bool probe(uint64_t key, Tt_data* data) const;
  void store(uint64_t key, int16_t from, int16_t to, int value, int eval, int depth, Bound bound);
  int hashfull() const;  // entries of this search per mille, from the first thousand
  size_t megabytes() const { return megabytes_; }
  void prefetch(uint64_t key) const { __builtin_prefetch(&buckets_[key & mask_]); }

 private:
  struct Entry {
    std::atomic<uint64_t> check;  // key ^ data
    std::atomic<uint64_t> data;   // the packed Tt_data and the age
  };
  struct alignas(64) Bucket {
    Entry entries[4];
  };
  Bucket* buckets_ = nullptr;
  size_t mask_ = 0;  // buckets - 1 (a power of two)
  size_t megabytes_ = 0;
  uint8_t age_ = 0;  // six bits, advanced by new_search
};

// Mate values are stored as distances from the node rather than from the root.
int value_to_table(int value, int ply);
int value_from_table(int value, int ply);
