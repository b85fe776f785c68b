// Speed of the strong search: the same eight positions as the console's search benchmark, each
// searched with a fresh table to a fixed depth on one thread.  Reports the nodes searched (every
// node, quiescence included: a signature that changes when the search does) and nodes per second
// (items_per_second); a second benchmark runs four threads for a fixed time and reports their
// nodes per second together; a third measures how far past its hard limit a search returns.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "movegen/fen.h"
#include "search/alpha_beta.h"
#include "search/transposition.h"

namespace {

struct Search_case {
  const char* fen;
  int depth;
};

constexpr Search_case kCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 13},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 10},
    {"r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 4", 12},
    {"r2q1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9", 12},
    {"r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2N2Q2/PPP1B1PP/R4R1K w - - 0 13", 11},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 16},
    {"8/8/4k3/3p4/3P4/4K3/8/8 w - - 0 1", 20},
    {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 12},
};

int64_t milliseconds() {
  using namespace std::chrono;
  return duration_cast<std::chrono::milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Board board_of(const char* fen) {
  Board board;
  if (!read_fen(fen, board)) {
    std::fprintf(stderr, "bad position: %s\n", fen);
    std::exit(1);
  }
  return board;
}

void BM_StrongSearchFixedDepth(benchmark::State& state) {
  Transposition_table table;
  if (!table.resize(16)) std::exit(1);
  int64_t nodes = 0, signature = 0;
  for (auto _ : state) {
    signature = 0;
    for (const Search_case& c : kCases) {
      table.clear();
      strong::Limits limits;
      limits.max_depth = c.depth;
      limits.clock = milliseconds;
      limits.start = milliseconds();
      signature += strong::search(board_of(c.fen), limits, table, nullptr).nodes;
    }
    nodes += signature;
  }
  state.counters["signature"] = double(signature);
  std::fprintf(stderr, "Strong bench: %lld\n", static_cast<long long>(signature));
  state.SetItemsProcessed(nodes);
}

void BM_StrongSearchFourThreads(benchmark::State& state) {
  Transposition_table table;
  if (!table.resize(64)) std::exit(1);
  int64_t nodes = 0;
  for (auto _ : state) {
    for (const Search_case& c : kCases) {
      table.clear();
      strong::Limits limits;
      limits.clock = milliseconds;
      limits.start = milliseconds();
      limits.hard_limit = 500;
      limits.threads = 4;
      nodes += strong::search(board_of(c.fen), limits, table, nullptr).nodes;
    }
  }
  state.SetItemsProcessed(nodes);
}

// How far past its hard limit of 50 ms a search returns, by `state.range(0)` workers, over the
// eight positions searched in turn: the most, in milliseconds (negative: every search returned
// before the limit), and how many searches returned past it.  The helpers are left to end by
// themselves, as the UCI engine does.
void BM_StrongSearchHardLimitOverrun(benchmark::State& state) {
  constexpr int64_t HARD_LIMIT = 50;
  Transposition_table table;
  if (!table.resize(64)) std::exit(1);
  int64_t most = INT64_MIN, late = 0;
  strong::Helpers helpers;  // the helpers each search leaves to end
  for (auto _ : state) {
    for (const Search_case& c : kCases) {
      const Board board = board_of(c.fen);
      strong::Limits limits;
      limits.clock = milliseconds;
      limits.start = milliseconds();
      limits.hard_limit = HARD_LIMIT;
      limits.threads = int(state.range(0));
      limits.leave_helpers = &helpers;
      strong::search(board, limits, table, nullptr);
      const int64_t overrun = milliseconds() - limits.start - HARD_LIMIT;
      helpers.finish();
      most = std::max(most, overrun);
      if (overrun > 0) ++late;
    }
  }
  state.counters["overrun_max_ms"] = double(most);
  state.counters["late"] = double(late);
}

}  // namespace

BENCHMARK(BM_StrongSearchFixedDepth)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StrongSearchFourThreads)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_StrongSearchHardLimitOverrun)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->UseRealTime();
BENCHMARK_MAIN();
