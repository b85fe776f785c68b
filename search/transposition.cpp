// The strong search's transposition table: packing, replacement and the per-mille count.
#include "search/transposition.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "search/alpha_beta.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

constexpr size_t HUGE_PAGE = size_t(2) << 20;

// data: from 8 bits | to 8 | value 16 | eval 16 | depth 8 | bound 2 | age 6.
uint64_t pack(int16_t from, int16_t to, int value, int eval, int depth, Bound bound, uint8_t age) {
  return uint64_t(uint8_t(from)) | uint64_t(uint8_t(to)) << 8 | uint64_t(uint16_t(value)) << 16 |
         uint64_t(uint16_t(eval)) << 32 | uint64_t(uint8_t(depth)) << 48 | uint64_t(bound) << 56 |
         uint64_t(age & 63) << 58;
}

Tt_data unpack(uint64_t data) {
  Tt_data d;
  d.from = int16_t(data & 255);
  d.to = int16_t(data >> 8 & 255);
  d.value = int16_t(uint16_t(data >> 16));
  d.eval = int16_t(uint16_t(data >> 32));
  d.depth = int8_t(uint8_t(data >> 48));
  d.bound = Bound(data >> 56 & 3);
  return d;
}

uint8_t age_of(uint64_t data) { return uint8_t(data >> 58); }
int depth_of(uint64_t data) { return int8_t(uint8_t(data >> 48)); }

}  // namespace

Transposition_table::~Transposition_table() { std::free(buckets_); }

bool Transposition_table::resize(size_t megabytes) {
  if (megabytes < 1) megabytes = 1;
  size_t count = 1;
  while (count * 2 * sizeof(Bucket) <= megabytes * 1024 * 1024) count *= 2;
  // On 2 MB pages where the system offers them, so that a probe or a prefetch seldom waits for
  // a walk of the page tables as well as for the memory itself.
  const size_t bytes = count * sizeof(Bucket);
  const size_t page = bytes >= HUGE_PAGE ? HUGE_PAGE : alignof(Bucket);
  void* memory = std::aligned_alloc(page, (bytes + page - 1) / page * page);
  if (memory == nullptr) return false;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (page == HUGE_PAGE) madvise(memory, bytes, MADV_HUGEPAGE);
#endif
  std::free(buckets_);
  buckets_ = static_cast<Bucket*>(memory);
  mask_ = count - 1;
  megabytes_ = megabytes;
  clear();
  return true;
}

void Transposition_table::clear() {
  // Atomics of plain integers: zero bytes are zero values.
  if (buckets_ != nullptr)
    std::memset(static_cast<void*>(buckets_), 0, (mask_ + 1) * sizeof(Bucket));
  age_ = 0;
}

void Transposition_table::new_search() { age_ = uint8_t((age_ + 1) & 63); }

bool Transposition_table::probe(uint64_t key, Tt_data* out) const {
  if (buckets_ == nullptr) return false;
  const Bucket& bucket = buckets_[key & mask_];
  for (const Entry& entry : bucket.entries) {
    const uint64_t data = entry.data.load(std::memory_order_relaxed);
    const uint64_t check = entry.check.load(std::memory_order_relaxed);
    if ((check ^ data) == key && data != 0) {
      *out = unpack(data);
      return true;
    }
  }
  return false;
}

void Transposition_table::store(uint64_t key, int16_t from, int16_t to, int value, int eval,
                                int depth, Bound bound) {
  if (buckets_ == nullptr) return;
  Bucket& bucket = buckets_[key & mask_];
  // 1. The entry of the same position, else the one least worth keeping: of an older search
  // first, then the shallowest.
  Entry* target = nullptr;
  int worst = 1 << 30;
  uint64_t old = 0;
  for (Entry& entry : bucket.entries) {
    const uint64_t data = entry.data.load(std::memory_order_relaxed);
    const uint64_t check = entry.check.load(std::memory_order_relaxed);
    if ((check ^ data) == key) {
      target = &entry;
      old = data;
      break;
    }
    const int worth = depth_of(data) - 8 * ((age_ - age_of(data)) & 63);
    if (data == 0 || worth < worst) {
      worst = data == 0 ? -(1 << 29) : worth;
      target = &entry;
      old = 0;
    }
  }
  // 2. A shallower result of the same position keeps the move it had, and an exact deep entry
  // is not overwritten by a shallow bound of the same search.
  if (old != 0) {
    const Tt_data kept = unpack(old);
    if (from == 0) {
      from = kept.from;
      to = kept.to;
    }
    if (bound != BOUND_EXACT && age_of(old) == age_ && kept.depth > depth + 2) {
      if (from != kept.from || to != kept.to) {
        const uint64_t data =
            (old & ~uint64_t(0xFFFF)) | uint64_t(uint8_t(from)) | uint64_t(uint8_t(to)) << 8;
        target->data.store(data, std::memory_order_relaxed);
        target->check.store(key ^ data, std::memory_order_relaxed);
      }
      return;
    }
  }
  const uint64_t data = pack(from, to, value, eval, depth, bound, age_);
  target->data.store(data, std::memory_order_relaxed);
  target->check.store(key ^ data, std::memory_order_relaxed);
}

int Transposition_table::hashfull() const {
  if (buckets_ == nullptr) return 0;
  int used = 0;
  const size_t buckets = (mask_ + 1) < 250 ? (mask_ + 1) : 250;
  for (size_t b = 0; b < buckets; ++b)
    for (const Entry& entry : buckets_[b].entries) {
      const uint64_t data = entry.data.load(std::memory_order_relaxed);
      if (data != 0 && age_of(data) == age_) ++used;
    }
  return int(used * 1000 / (buckets * 4));
}

int value_to_table(int value, int ply) {
  if (value >= MATE_IN_MAX_PLY) return value + ply;
  if (value <= -MATE_IN_MAX_PLY) return value - ply;
  return value;
}

int value_from_table(int value, int ply) {
  // A mate is never nearer than the node it is read at (a value from another position sharing
  // the key, however unlikely, stays a value).
  if (value >= MATE_IN_MAX_PLY) return std::min(value - ply, MATE - ply);
  if (value <= -MATE_IN_MAX_PLY) return std::max(value + ply, -MATE + ply);
  return value;
}
