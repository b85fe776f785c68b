// The benchmark: the positions, each search's share, and the sum over the searches.
#include "uci/bench.h"

#include <chrono>
#include <memory>

#include "eval/evaluate.h"
#include "game/computer_turn.h"
#include "movegen/fen.h"
#include "search/alpha_beta.h"
#include "search/deepen.h"
#include "search/hash_table.h"
#include "search/transposition.h"

namespace {

// The start, open and closed middle games, a tactical one, and endings of every kind.
const char* const BENCH_POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "8/5pk1/6p1/8/3R4/6P1/5PK1/3r4 w - - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/3k4/3p4/3P4/3K4/8/8 w - - 0 1",
};

// The searches whose shares make up the count.
const Bench_search BENCH_SEARCHES[] = {classic_bench_search, strong_bench_search};

int64_t bench_clock() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int64_t classic_bench_search(Board& board, Hash_table& table) {
  table.clear_hash_table();
  Move_elem* root = computer_candidates(board);
  if (root == nullptr) return 0;
  Search_limits limits{};
  limits.max_depth = BENCH_DEPTH;
  limits.clock = bench_clock;
  limits.start = bench_clock();
  limits.allotment = limits.limit = limits.hard_limit = NO_TIME_LIMIT;
  limits.node_limit = INT64_MAX;
  limits.stop = nullptr;
  limits.threads = 1;
  positions_evaluated = 0;
  const Search_outcome outcome = deepen(board, root, limits, table, nullptr);
  free_root_list(outcome.root);
  return positions_evaluated;
}

int64_t strong_bench_search(Board& board, Hash_table&) {
  Transposition_table table;
  if (!table.resize(16)) return 0;
  strong::Limits limits;
  limits.max_depth = STRONG_BENCH_DEPTH;
  limits.clock = bench_clock;
  limits.start = bench_clock();
  return strong::search(board, limits, table, nullptr).nodes;
}

// The classic search runs on a table of the console's size of its own, whatever the engine's
// Hash, since a table's size changes what a search stores and so what it evaluates.
Bench_result run_bench() {
  Bench_result result{0, 0, false};
  const std::unique_ptr<Hash_table> table(try_new_hash_table(HASH_ENTRIES));
  if (table == nullptr) return result;
  const int64_t start = bench_clock();
  for (const char* fen : BENCH_POSITIONS) {
    for (Bench_search search : BENCH_SEARCHES) {
      Board board;
      if (!read_fen(fen, board)) continue;
      result.nodes += search(board, *table);
    }
  }
  result.milliseconds = bench_clock() - start;
  result.ran = true;
  return result;
}
