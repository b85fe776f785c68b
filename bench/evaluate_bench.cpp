// Speed of the static evaluations (the console's and the strong search's) over a fixed set of
// middlegame positions, reported as calls per second (items_per_second).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "board/board.h"
#include "eval/evaluate.h"
#include "eval/strong_eval.h"
#include "movegen/fen.h"

namespace {

// Middlegame positions with both sides' pieces well mixed, so that every term has work to do.
constexpr const char* kPositions[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 4",
    "r2q1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9",
    "r1bq1rk1/ppp1npbp/3p2p1/3Pp3/2P1P3/2N2N2/PP2BPPP/R1BQ1RK1 w - - 1 9",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/3P4/1P1BPN2/PB1N1PPP/R2Q1RK1 w - - 0 11",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "3r1rk1/5ppp/1b6/P5B1/3N4/2P5/8/4K2R b K - 0 1",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2N2Q2/PPP1B1PP/R4R1K w - - 0 13",
};
constexpr int kCount = int(std::size(kPositions));

// The positions as Boards, read once.
const Board* boards() {
  static Board read[kCount];
  static bool done = false;
  for (int i = 0; i < kCount && !done; ++i)
    if (!read_fen(kPositions[i], read[i])) {
      std::fprintf(stderr, "bad position: %s\n", kPositions[i]);
      std::exit(1);
    }
  done = true;
  return read;
}

void BM_EvaluatePosition(benchmark::State& state) {
  const Board* boards = ::boards();

  int64_t calls = 0;
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) {
      int32_t value = evaluate_position(boards[i], boards[i].side_to_move);
      benchmark::DoNotOptimize(value);
    }
    calls += kCount;
  }
  state.SetItemsProcessed(calls);
}
BENCHMARK(BM_EvaluatePosition);

void BM_StrongEvaluate(benchmark::State& state) {
  const Board* boards = ::boards();
  int64_t calls = 0;
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) {
      int value = strong::evaluate(boards[i]);
      benchmark::DoNotOptimize(value);
    }
    calls += kCount;
  }
  state.SetItemsProcessed(calls);
}
BENCHMARK(BM_StrongEvaluate);

// The same with a pawn table, as a search thread evaluates: the pawns' terms are looked up.
void BM_StrongEvaluateWithPawnTable(benchmark::State& state) {
  const Board* boards = ::boards();
  static strong::Pawn_table pawns;
  int64_t calls = 0;
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) {
      int value = strong::evaluate(boards[i], &pawns);
      benchmark::DoNotOptimize(value);
    }
    calls += kCount;
  }
  state.SetItemsProcessed(calls);
}
BENCHMARK(BM_StrongEvaluateWithPawnTable);

}  // namespace

BENCHMARK_MAIN();
