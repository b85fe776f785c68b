// Speed of the computer's search: a fixed set of positions, each searched by computer_move to a
// fixed depth with the library off and the clock out of the way.  Reports the total number of
// positions evaluated (a signature that changes when the search does) and positions evaluated
// per second (items_per_second).  A second benchmark makes one move under the default time
// control on the real clock and reports the peak resident memory of the process.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <sstream>

#include "board/platform.h"
#include "console/computer_move.h"
#include "eval/evaluate.h"
#include "game/program.h"
#include "movegen/fen.h"
#include "search/hash_table.h"

namespace {

Program program;                         // the game of the benchmarks
Board& game_board = program.game_board;  // its Board
Settings& settings = program.settings;   // and its settings

struct Search_case {
  const char* fen;
  int depth;
};

// The start, a rich middlegame, quieter middlegames and endgames, at depths that take a
// fraction of a second each.
constexpr Search_case kCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5},
    {"r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 4", 5},
    {"r2q1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9", 5},
    {"r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2N2Q2/PPP1B1PP/R4R1K w - - 0 13", 5},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 8},
    {"8/8/4k3/3p4/3P4/4K3/8/8 w - - 0 1", 10},
    {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 7},
};

// Plays the computer's move in `fen` with everything but the search switched off; output goes
// nowhere.  Returns the positions it evaluated.
int64_t search_case(const Search_case& c, std::ostream& sink) {
  reset_game(program);
  settings.use_library = false;
  settings.print_board_before_move = false;
  if (!read_fen(c.fen, game_board)) {
    std::fprintf(stderr, "bad position: %s\n", c.fen);
    std::exit(1);
  }
  settings.time_left[game_board.side_to_move] = 1000000000;
  program.hash_table->clear_hash_table();
  std::streambuf* saved = std::cout.rdbuf(sink.rdbuf());
  int32_t game_over = 0;
  computer_move(program, c.depth, &game_over);
  std::cout.rdbuf(saved);
  program.hash_table->clear_hash_table();
  return positions_evaluated;
}

void BM_SearchFixedDepth(benchmark::State& state) {
  set_test_clock(1000);  // no time passes: every search runs to its depth
  std::ostringstream sink;
  int64_t evaluated = 0;
  int64_t signature = 0;
  for (auto _ : state) {
    signature = 0;
    for (const Search_case& c : kCases) {
      signature += search_case(c, sink);
      sink.str("");
    }
    evaluated += signature;
  }
  set_test_clock(-1);
  state.counters["signature"] = double(signature);
  // The counter is shown rounded; the signature is printed whole so that it can be compared.
  std::fprintf(stderr, "Bench: %lld\n", static_cast<long long>(signature));
  state.SetItemsProcessed(evaluated);
}
BENCHMARK(BM_SearchFixedDepth)->Unit(benchmark::kMillisecond);

// One move from the start under the default control (600 seconds for 30 moves: about 19 seconds
// for the move) on the real clock; the peak resident memory covers the whole search.
void BM_DefaultControlMove(benchmark::State& state) {
  std::ostringstream sink;
  for (auto _ : state) {
    reset_game(program);
    settings.use_library = false;
    settings.print_board_before_move = false;
    program.hash_table->clear_hash_table();
    std::streambuf* saved = std::cout.rdbuf(sink.rdbuf());
    int32_t game_over = 0;
    computer_move(program, 20, &game_over);
    std::cout.rdbuf(saved);
    program.hash_table->clear_hash_table();
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_kb"] = double(usage.ru_maxrss);
  state.counters["depth"] = double(settings.move_depth);
  state.counters["move_seconds"] = double(settings.move_time);
}
BENCHMARK(BM_DefaultControlMove)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
