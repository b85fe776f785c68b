// Speed of the move generator and make_move: perft that makes every move down to the leaves, on
// copies of the parent Board as the search does.  Reports leaves per second (goal: at least 10
// million) and the size of the Board record.
//
// The initial position runs at depth 5 (4.9 million leaves): depth 6 (119 million leaves) would
// take many seconds an iteration, and the leaf rate of depth 5 is the same measure.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "board/make_move.h"
#include "movegen/fen.h"
#include "movegen/generator.h"
#include "movegen/move_list.h"
#include "tools/perft_count.h"

namespace {

struct Bench_position {
  const char* fen;
  uint64_t nodes[7];  // published leaf counts by depth (0 where not needed)
};

const Bench_position initial = {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                                {1, 20, 400, 8902, 197281, 4865609, 119060324}};
const Bench_position kiwipete = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    {1, 48, 2039, 97862, 4074224, 193301718, 0}};
const Bench_position endgame = {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
                                {1, 14, 191, 2812, 43238, 674624, 11024419}};

void run_perft(benchmark::State& state, const Bench_position& position) {
  const int depth = int(state.range(0));
  Board board;
  if (!read_fen(position.fen, board)) {
    state.SkipWithError("bad FEN");
    return;
  }
  generator_state.killer_ply = 0;
  uint64_t leaves = 0;
  for (auto _ : state) {
    uint64_t nodes = perft(board, depth);
    benchmark::DoNotOptimize(nodes);
    if (nodes != position.nodes[depth]) {
      state.SkipWithError("wrong leaf count");
      break;
    }
    leaves += nodes;
  }
  state.counters["leaves/s"] = benchmark::Counter(double(leaves), benchmark::Counter::kIsRate);
  // The record copied at every node (the goal is at most 640 bytes).
  state.counters["board_bytes"] = double(sizeof(Board));
}

void Initial(benchmark::State& state) { run_perft(state, initial); }
void Kiwipete(benchmark::State& state) { run_perft(state, kiwipete); }
void Endgame(benchmark::State& state) { run_perft(state, endgame); }

BENCHMARK(Initial)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(Kiwipete)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(Endgame)->Arg(6)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
