// The search shared out among several workers: the chosen move is legal, its value at a fixed
// depth is the lone search's where the best value is unique, the stop flag, the node limit, the
// hard limit and the allotment end the search as they do for one worker, and the pool records of
// a thread that ended serve the next thread that needs them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "board/board.h"
#include "eval/evaluate.h"
#include "game/computer_turn.h"
#include "movegen/generator.h"
#include "movegen/move_list.h"
#include "search/deepen.h"
#include "search/hash_table.h"
#include "search/search.h"
#include "tests/support/counting_new.h"
#include "tests/support/test_support.h"

namespace {

// The classic search's table of this file, of the console's size.
const std::unique_ptr<Hash_table> hash_table(new_hash_table());

using test_support::from_fen;

constexpr int kWorkers = 4;

const char* const MIDDLEGAME = "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2N2Q2/PPP1B1PP/R4R1K w - - 0 13";
const char* const KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// The search's clock for the tests: milliseconds that only the test moves on.
std::atomic<int64_t> test_now{0};
int64_t test_time() { return test_now.load(); }

// Real milliseconds since the first call.
int64_t real_time() {
  static const auto start = std::chrono::steady_clock::now();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

Search_limits fixed_depth(int depth, int threads) {
  return Search_limits{depth,         test_time, 0,       NO_TIME_LIMIT, NO_TIME_LIMIT,
                       NO_TIME_LIMIT, INT64_MAX, nullptr, threads};
}

// What a search left: its root list (best first) and its outcome.
struct Root_entry {
  int16_t from, to;
  int32_t value;
};
struct Search_result {
  Search_outcome outcome;
  std::vector<Root_entry> root;
  int64_t positions;
};

// Deepens from `fen` as the computer's turn does, from a cleared table and fresh counters.
Search_result search(const char* fen, const Search_limits& limits,
                     Search_progress* progress = nullptr) {
  Board board = from_fen(fen);
  hash_table->clear_hash_table();
  positions_evaluated = 0;
  Move_elem* candidates = computer_candidates(board);
  Search_result result{deepen(board, candidates, limits, *hash_table, progress), {}, 0};
  for (const Move_elem* move = result.outcome.root; move != nullptr; move = move->next)
    result.root.push_back({move->from, move->to, move->value});
  result.positions = positions_evaluated;
  free_root_list(result.outcome.root);
  return result;
}

// True when the move is one of the legal moves of the position.
bool is_legal(const char* fen, int16_t from, int16_t to) {
  Board board = from_fen(fen);
  Move_elem* moves = computer_candidates(board);
  bool found = false;
  for (const Move_elem* move = moves; move != nullptr; move = move->next)
    found = found || (move->from == from && move->to == to);
  free_move_list(moves);
  return found;
}

}  // namespace

// ---- Values at a fixed depth.

// Positions whose best value at the depth is held by one move only: a mate in two, a knight
// fork that wins the queen, a rich and a quieter middlegame.  Several workers search the other
// candidates against weaker bounds, which may change their values, but never the best one's.
TEST(ParallelSearch, BestValueAtAFixedDepthIsTheLoneSearchs) {
  struct Case {
    const char* fen;
    int depth;
  };
  const Case cases[] = {
      {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", 3},
      {"3q3k/pp4pp/8/4N3/8/8/PP4PP/6K1 w - - 0 1", 5},
      {KIWIPETE, 4},
      {MIDDLEGAME, 5},
  };
  for (const Case& c : cases) {
    const Search_result alone = search(c.fen, fixed_depth(c.depth, 1));
    ASSERT_GE(alone.root.size(), 2u) << c.fen;
    ASSERT_GT(alone.root[0].value, alone.root[1].value) << c.fen << ": the best is not unique";
    for (int run = 0; run < 3; ++run) {
      const Search_result shared = search(c.fen, fixed_depth(c.depth, kWorkers));
      EXPECT_EQ(shared.outcome.depth, alone.outcome.depth) << c.fen;
      EXPECT_FALSE(shared.outcome.cut_short) << c.fen;
      EXPECT_EQ(shared.root.size(), alone.root.size()) << c.fen;
      EXPECT_EQ(shared.root[0].from, alone.root[0].from) << c.fen;
      EXPECT_EQ(shared.root[0].to, alone.root[0].to) << c.fen;
      EXPECT_EQ(shared.root[0].value, alone.root[0].value) << c.fen;
      for (const Root_entry& entry : shared.root) EXPECT_LE(entry.value, shared.root[0].value);
    }
  }
}

// The mate in two ends the deepening at the iteration that finds it, with any number of workers.
TEST(ParallelSearch, ForcedMateEndsTheDeepening) {
  const char* fen = "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1";
  for (int threads : {1, 2, kWorkers, 8}) {
    const Search_result result = search(fen, fixed_depth(10, threads));
    EXPECT_EQ(result.outcome.depth, 3) << threads;
    EXPECT_EQ(result.root[0].value, MATE_VALUE) << threads;
    EXPECT_FALSE(result.outcome.stopped) << threads;
  }
}

// Through the computer's turn, with the draw among the best: a legal move.
TEST(ParallelSearch, ChosenMoveIsLegal) {
  const char* const fens[] = {
      KIWIPETE,
      MIDDLEGAME,
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",  // promotions
      "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",     // en passant
  };
  for (const char* fen : fens) {
    Board board = from_fen(fen);
    hash_table->clear_hash_table();
    Turn_request request{nullptr, fixed_depth(4, kWorkers), hash_table.get()};
    const Turn_result result =
        choose_computer_move(board, computer_candidates(board), request, nullptr);
    EXPECT_TRUE(result.searched) << fen;
    EXPECT_TRUE(is_legal(fen, result.from, result.to)) << fen;
    EXPECT_GT(result.positions_evaluated, 0) << fen;
    EXPECT_GT(result.positions_stored, 0) << fen;
  }
}

// ---- Stopping.

// The stop flag set before the search: the first candidate of the first iteration still
// finishes, then the search stops soon and only searched moves remain.
TEST(ParallelSearchStop, StopFlagSetBeforeTheSearch) {
  for (int threads : {1, kWorkers}) {
    std::atomic<bool> stop{true};
    Search_limits limits = fixed_depth(MAX_SEARCH_DEPTH, threads);
    limits.stop = &stop;
    const Search_result result = search(KIWIPETE, limits);
    EXPECT_TRUE(result.outcome.stopped) << threads;
    EXPECT_TRUE(result.outcome.cut_short) << threads;
    EXPECT_LT(result.outcome.depth, MAX_SEARCH_DEPTH) << threads;
    ASSERT_FALSE(result.root.empty()) << threads;
    EXPECT_TRUE(is_legal(KIWIPETE, result.root[0].from, result.root[0].to)) << threads;
  }
}

// The stop flag set by another thread during a deep search ends it, as for one worker.
TEST(ParallelSearchStop, StopFlagDuringTheSearch) {
  for (int threads : {1, kWorkers}) {
    std::atomic<bool> stop{false};
    Search_limits limits = fixed_depth(MAX_SEARCH_DEPTH, threads);
    limits.stop = &stop;
    std::thread stopper([&stop] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      stop = true;
    });
    const Search_result result = search(MIDDLEGAME, limits);
    stopper.join();
    EXPECT_TRUE(result.outcome.stopped) << threads;
    EXPECT_LT(result.outcome.depth, MAX_SEARCH_DEPTH) << threads;
    ASSERT_FALSE(result.root.empty()) << threads;
    EXPECT_TRUE(is_legal(MIDDLEGAME, result.root[0].from, result.root[0].to)) << threads;
  }
}

// The hard limit on the real clock abandons the candidates under search.
TEST(ParallelSearchStop, HardLimit) {
  for (int threads : {1, kWorkers}) {
    Search_limits limits = fixed_depth(MAX_SEARCH_DEPTH, threads);
    limits.clock = real_time;
    limits.start = real_time();
    limits.hard_limit = 200;
    const Search_result result = search(MIDDLEGAME, limits);
    EXPECT_TRUE(result.outcome.stopped) << threads;
    EXPECT_LT(result.outcome.depth, MAX_SEARCH_DEPTH) << threads;
    ASSERT_FALSE(result.root.empty()) << threads;
    EXPECT_TRUE(is_legal(MIDDLEGAME, result.root[0].from, result.root[0].to)) << threads;
  }
}

// The node limit counts every worker's positions: the search ends once their sum passes it,
// each worker overshooting by at most the nodes between two of its stop tests.
TEST(ParallelSearchStop, NodeLimitCountsEveryWorker) {
  const int64_t node_limit = 200000;
  for (int threads : {1, kWorkers}) {
    Search_limits limits = fixed_depth(MAX_SEARCH_DEPTH, threads);
    limits.node_limit = node_limit;
    const Search_result result = search(MIDDLEGAME, limits);
    EXPECT_TRUE(result.outcome.stopped) << threads;
    EXPECT_GE(result.positions, node_limit) << threads;
    EXPECT_LT(result.positions, node_limit + 2 * threads * STOP_INTERVAL) << threads;
  }
}

// Out of time after a candidate of the second iteration: no further candidate is handed out,
// those under search finish, and only searched moves remain, the previous best among them.
TEST(ParallelSearchStop, AllotmentPassedKeepsOnlySearchedCandidates) {
  // The clock jumps past the allotment once the first iteration is done.
  class Jump final : public Search_progress {
   public:
    void iteration_finished(const Iteration_report& report) override {
      if (report.depth == 1) {
        first_best = {report.root->from, report.root->to, report.root->value};
        test_now = 1000;
      }
    }
    Root_entry first_best{};
  };
  for (int threads : {1, kWorkers}) {
    Jump jump;
    test_now = 0;
    Search_limits limits = fixed_depth(MAX_SEARCH_DEPTH, threads);
    limits.allotment = 500;
    limits.limit = 10000;
    const Search_result result = search(KIWIPETE, limits, &jump);
    test_now = 0;
    EXPECT_FALSE(result.outcome.stopped) << threads;
    EXPECT_TRUE(result.outcome.cut_short) << threads;
    EXPECT_EQ(result.outcome.depth, 2) << threads;
    // Each worker finishes the candidate it holds: one alone keeps only the first.
    EXPECT_GE(result.root.size(), 1u) << threads;
    EXPECT_LE(result.root.size(), size_t(threads)) << threads;
    bool previous_best_kept = false;
    for (const Root_entry& entry : result.root)
      previous_best_kept = previous_best_kept ||
                           (entry.from == jump.first_best.from && entry.to == jump.first_best.to);
    EXPECT_TRUE(previous_best_kept) << threads;
  }
}

// ---- Pools.

// Records of a thread that ended go to the shared reserve, where the next thread whose pool is
// empty finds them: no new allocation.
TEST(ParallelSearchPools, RecordsOfAnEndedThreadAreUsedAgain) {
  release_move_pool();
  release_board_pool();
  std::thread worker([] {
    Move_elem* moves = nullptr;
    for (int i = 0; i < 200; ++i) moves = create_move(0, 0, 0, moves);
    free_move_list(moves);
    Board* boards[20];
    for (Board*& board : boards) board = new_board();
    for (Board* board : boards) free_board(board);
  });
  worker.join();
  const long before = allocations.load();
  Move_elem* moves = nullptr;
  for (int i = 0; i < 200; ++i) moves = create_move(0, 0, 0, moves);
  Board* boards[20];
  for (Board*& board : boards) board = new_board();
  EXPECT_EQ(allocations.load() - before, 0);
  for (Board* board : boards) free_board(board);
  free_move_list(moves);
}

// Parallel searches one after another take their records from the pools and the reserve once
// warm, the kept replies that every worker made included.  What a warm search still allocates is
// the threads' own bookkeeping (a few dozen blocks) and, depending on how the work fell among the
// workers, a few batches for a worker that needed more records than before (up to a couple of
// hundred blocks on a loaded machine).  Records that were never handed back would cost about a
// thousand blocks every time.
TEST(ParallelSearchPools, RepeatedSearchesReuseTheRecords) {
  for (int warm = 0; warm < 3; ++warm) search(KIWIPETE, fixed_depth(4, kWorkers));
  for (int run = 0; run < 6; ++run) {
    const long before = allocations.load();
    search(KIWIPETE, fixed_depth(4, kWorkers));
    EXPECT_LT(allocations.load() - before, 500) << "run " << run;
  }
}
