// The search shared out among workers: wall time to depth 8 from the search benchmark's four
// middlegames with 1, 2, 4 and 8 workers, in one run, and at the end each count's time as a ratio
// to one worker's (machines differ, and other programs may share this one: compare the ratios).
// Also per count: positions evaluated, and per position the time, so that a position whose time
// does not come down (one candidate taking most of an iteration) shows, and the processor time
// of all threads over the wall time: below the number of workers, they did not all have a core
// to themselves (other programs on the machine) or waited for the others at an iteration's end.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "eval/evaluate.h"
#include "game/computer_turn.h"
#include "movegen/fen.h"
#include "search/hash_table.h"

namespace {

// The classic search's table of this file, of the console's size.
const std::unique_ptr<Hash_table> hash_table(new_hash_table());

constexpr int kDepth = 8;

// The middlegames of the search benchmark.
constexpr const char* kMiddlegames[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 4",
    "r2q1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2N2Q2/PPP1B1PP/R4R1K w - - 0 13",
};
constexpr int kPositions = int(std::size(kMiddlegames));

int64_t no_time_passes() { return 0; }

// Processor seconds of every thread of the process so far.
double processor_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Figures {
  double seconds = 0;  // all positions
  double position_seconds[kPositions] = {};
  int64_t evaluated = 0;  // positions evaluated, every worker
  double processor = 0;   // processor seconds, every thread
};
std::map<int, Figures> figures;  // by number of workers

// One search to the depth, from a cleared table; returns the positions evaluated.
int64_t search_to_depth(const char* fen, int threads) {
  Board board;
  if (!read_fen(fen, board)) {
    std::fprintf(stderr, "bad position: %s\n", fen);
    std::exit(1);
  }
  hash_table->clear_hash_table();
  Turn_request request{};
  request.limits = {kDepth,        no_time_passes, 0,       NO_TIME_LIMIT, NO_TIME_LIMIT,
                    NO_TIME_LIMIT, INT64_MAX,      nullptr, threads};
  request.table = hash_table.get();
  return choose_computer_move(board, computer_candidates(board), request, nullptr)
      .positions_evaluated;
}

void BM_TimeToDepthEight(benchmark::State& state) {
  const int threads = int(state.range(0));
  Figures& f = figures[threads];
  for (auto _ : state) {
    for (int p = 0; p < kPositions; ++p) {
      const auto start = std::chrono::steady_clock::now();
      const double processor_start = processor_seconds();
      f.evaluated += search_to_depth(kMiddlegames[p], threads);
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      f.position_seconds[p] += seconds;
      f.processor += processor_seconds() - processor_start;
      f.seconds += seconds;
    }
  }
  state.counters["positions"] = double(f.evaluated);
}
BENCHMARK(BM_TimeToDepthEight)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// The ratios of one worker's time to each count's, all positions and each on its own.
void print_ratios() {
  if (figures.count(1) == 0) return;
  const Figures& one = figures[1];
  std::printf("\nTime to depth %d, one worker's time over each count's (higher is faster)\n",
              kDepth);
  std::printf("workers  seconds  speed-up  evaluated/1-worker  processor/wall   per position\n");
  for (const auto& [threads, f] : figures) {
    std::printf("%7d  %7.2f  %8.2f  %18.2f  %14.2f  ", threads, f.seconds, one.seconds / f.seconds,
                double(f.evaluated) / double(one.evaluated), f.processor / f.seconds);
    for (int p = 0; p < kPositions; ++p)
      std::printf(" %5.2f", one.position_seconds[p] / f.position_seconds[p]);
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_ratios();
  return 0;
}
