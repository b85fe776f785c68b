// The hot paths allocate nothing once the pools have grown: operator new is counted over perft
// runs that follow a warm-up run of the same work.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>

#include "board/board.h"
#include "board/make_move.h"
#include "movegen/fen.h"
#include "movegen/generator.h"
#include "movegen/move_list.h"
#include "search/hash_table.h"
#include "tools/perft_count.h"

namespace {

// The classic search's table of this file, of the console's size.
const std::unique_ptr<Hash_table> hash_table(new_hash_table());
long allocations = 0;  // calls of any form of operator new in this program

void* counted_allocation(std::size_t size) {
  ++allocations;
  return std::malloc(size == 0 ? 1 : size);
}

void* counted_aligned_allocation(std::size_t size, std::align_val_t alignment) {
  ++allocations;
  std::size_t align = static_cast<std::size_t>(alignment);
  std::size_t rounded = (size + align - 1) / align * align;
  return std::aligned_alloc(align, rounded == 0 ? align : rounded);
}
}  // namespace

// Replacements of the global allocation functions, so that every allocation is seen.
void* operator new(std::size_t size) {
  void* p = counted_allocation(size);
  if (p == nullptr) out_of_memory();
  return p;
}
void* operator new[](std::size_t size) {
  void* p = counted_allocation(size);
  if (p == nullptr) out_of_memory();
  return p;
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return counted_allocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return counted_allocation(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  void* p = counted_aligned_allocation(size, alignment);
  if (p == nullptr) out_of_memory();
  return p;
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  void* p = counted_aligned_allocation(size, alignment);
  if (p == nullptr) out_of_memory();
  return p;
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

const char* const positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
};

long refused_moves = 0;  // generated moves that is_legal_move turned down (should stay 0)

// The search's way of walking the tree: Boards from the board pool, a legality test of each move
// and a transposition-table probe and store at every node.
uint64_t pooled_walk(const Board& parent, const Move_elem& move, int depth) {
  Board* board = new_board();
  Board* link = board->next_free;
  *board = parent;
  board->next_free = link;
  make_move(*board, move);
  uint64_t nodes = 1;
  int32_t value = 0;
  if (!hash_table->hash_probe(board->hash_board, &value, int16_t(depth), 0, 0))
    hash_table->hash_store(board->hash_board, int16_t(depth), int8_t(depth), 0);
  if (depth > 1) {
    Move_elem* moves = generate_moves(*board);
    for (Move_elem* m = moves; m != nullptr; m = m->next) {
      if (!is_legal_move(*board, m->from, m->to)) ++refused_moves;
      nodes += pooled_walk(*board, *m, depth - 1);
    }
    free_move_list(moves);
  }
  free_board(board);
  return nodes;
}

uint64_t pooled_perft(Board& board, int depth) {
  Move_elem* moves = generate_moves(board);
  uint64_t nodes = 0;
  for (Move_elem* m = moves; m != nullptr; m = m->next) nodes += pooled_walk(board, *m, depth);
  free_move_list(moves);
  hash_table->clear_hash_table();
  return nodes;
}

TEST(Allocation, PerftAllocatesNothingAfterAWarmUp) {
  generator_state.killer_ply = 0;
  for (const char* fen : positions) {
    Board board;
    ASSERT_TRUE(read_fen(fen, board));
    uint64_t warm = perft(board, 3);
    long before = allocations;
    uint64_t again = perft(board, 3);
    long during = allocations - before;
    EXPECT_EQ(again, warm) << fen;
    EXPECT_EQ(during, 0) << fen;
  }
}

TEST(Allocation, PooledSearchWalkAllocatesNothingAfterAWarmUp) {
  generator_state.killer_ply = 0;
  ASSERT_NE(hash_table, nullptr);
  for (const char* fen : positions) {
    Board board;
    ASSERT_TRUE(read_fen(fen, board));
    uint64_t warm = pooled_perft(board, 3);
    long before = allocations;
    uint64_t again = pooled_perft(board, 3);
    long during = allocations - before;
    EXPECT_EQ(again, warm) << fen;
    EXPECT_EQ(during, 0) << fen;
  }
  EXPECT_EQ(refused_moves, 0);
}

// The counter sees allocations at all: a pool that is empty has to allocate.
TEST(Allocation, CounterSeesAnAllocation) {
  static int* volatile escaped = nullptr;  // keeps the allocation from being optimised away
  long before = allocations;
  escaped = new (std::nothrow) int(5);
  long during = allocations - before;
  EXPECT_EQ(during, 1);
  delete escaped;
}

}  // namespace
