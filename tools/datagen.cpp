// The tuning-data generator: self-play games of the strong search at a fixed number of nodes a
// move, on every core, whose quiet positions are appended to a data file with the game's result
// and the search's value.
//
//   kestran-datagen --out FILE --games N [--nodes N] [--threads T] [--random-plies K]
//                   [--seed S] [--book FILE]
//
// Each line is `FEN;RESULT;SCORE` (RESULT 1, 0.5 or 0 and SCORE in centipawns, both from White's
// view); a line `# game INDEX` follows each game's positions, which are written together when the
// game ends.  A file that already holds games is continued up to N games in all, with new
// openings.  SIGINT and SIGTERM stop the run once the finished games are written.  Status 0 when
// the run ended or was stopped, 1 when the file could not be written, 2 for bad arguments.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "library/opening_library.h"
#include "tools/datagen_game.h"

static const std::new_handler previous_new_handler = std::set_new_handler(out_of_memory);

namespace {

std::atomic<bool> stop_requested{false};  // set by SIGINT or SIGTERM, or on a write error
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void on_signal(int) { stop_requested.store(true); }

int usage() {
  std::fprintf(stderr,
               "usage: kestran-datagen --out FILE --games N [--nodes N] [--threads T] "
               "[--random-plies K] [--seed S] [--book FILE]\n");
  return 2;
}

int bad_argument(const std::string& message) {
  std::fprintf(stderr, "kestran-datagen: %s\n", message.c_str());
  return 2;
}

// A whole decimal number within [low, high]; false for anything else.
bool read_number(const char* text, uint64_t low, uint64_t high, uint64_t* value) {
  if (*text < '0' || *text > '9') return false;  // no sign, no space
  errno = 0;
  char* end = nullptr;
  const unsigned long long n = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0' || n < low || n > high) return false;
  *value = n;
  return true;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What the run has done so far, shared by the game threads and the progress line.
struct Run {
  std::FILE* file = nullptr;
  std::mutex write_lock;                  // one game's lines at a time
  std::atomic<int64_t> games_left{0};     // games still to begin
  std::atomic<uint64_t> next_index{0};    // index of the next game begun
  std::atomic<int64_t> games_written{0};  // this run's
  std::atomic<int64_t> positions_written{0};
  std::atomic<int64_t> plies_played{0};                // in the games written
  std::atomic<int64_t> endings[DATAGEN_ENDINGS] = {};  // this run's games by how they ended
  std::atomic<bool> write_failed{false};
  int write_errno = 0;
};

void play_games(Run& run, const Datagen_settings& settings, uint64_t seed) {
  Datagen_player player;
  if (!player.init(settings)) out_of_memory();
  Datagen_game game;
  while (!stop_requested.load() && run.games_left.fetch_sub(1) > 0) {
    const uint64_t index = run.next_index.fetch_add(1);
    if (!player.play(datagen_game_seed(seed, index), &stop_requested, &game)) break;
    const std::string text = datagen_lines(game, index);
    std::lock_guard<std::mutex> lock(run.write_lock);
    if (run.write_failed.load()) break;
    if (std::fwrite(text.data(), 1, text.size(), run.file) != text.size() ||
        std::fflush(run.file) != 0) {
      run.write_errno = errno;
      run.write_failed.store(true);
      stop_requested.store(true);
      break;
    }
    run.games_written.fetch_add(1);
    run.positions_written.fetch_add(int64_t(game.positions.size()));
    run.plies_played.fetch_add(game.plies);
    run.endings[int(game.ending)].fetch_add(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // 1. Arguments.
  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  std::string out_path, book_path;
  uint64_t games = 0, nodes = 5000, threads = hardware, random_plies = 8, seed = 1;
  bool games_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      usage();
      return 0;
    }
    if (option.rfind("--", 0) != 0) return bad_argument("unexpected argument: " + option);
    if (option != "--out" && option != "--games" && option != "--nodes" && option != "--threads" &&
        option != "--random-plies" && option != "--seed" && option != "--book")
      return bad_argument("unknown option: " + option);
    if (i + 1 >= argc) return bad_argument(option + " needs a value");
    const char* value = argv[++i];
    struct Range {
      const char* name;
      uint64_t* target;
      uint64_t low, high;
    };
    const Range ranges[] = {{"--games", &games, 1, 1000000000000ULL},
                            {"--nodes", &nodes, 1, 1000000000ULL},
                            {"--threads", &threads, 1, hardware},
                            {"--random-plies", &random_plies, 0, 200},
                            {"--seed", &seed, 0, UINT64_MAX}};
    if (option == "--out") {
      out_path = value;
      if (out_path.empty()) return bad_argument("--out needs a file name");
      continue;
    }
    if (option == "--book") {
      book_path = value;
      continue;
    }
    for (const Range& r : ranges) {
      if (option != r.name) continue;
      if (!read_number(value, r.low, r.high, r.target))
        return bad_argument("bad " + option.substr(2) + ": " + value + " (" +
                            std::to_string(r.low) + " to " + std::to_string(r.high) + ")");
    }
    if (option == "--games") games_given = true;
  }
  if (out_path.empty()) return bad_argument("missing --out FILE");
  if (!games_given) return bad_argument("missing --games N");

  Datagen_settings settings;
  settings.nodes = int64_t(nodes);
  settings.random_plies = int(random_plies);
  Opening_library book;
  if (!book_path.empty()) {
    const Library_result loaded = book.load_file(book_path.c_str(), nullptr);
    if (loaded.outcome == Library_outcome::no_file)
      return bad_argument("cannot read " + book_path + ": " + std::strerror(errno));
    if (loaded.outcome != Library_outcome::loaded) {
      const std::string why = loaded.report.substr(0, loaded.report.find('\n'));
      return bad_argument("bad book " + book_path + (why.empty() ? "" : ": " + why));
    }
    settings.book = &book;
  }

  // 2. The file: the games it already holds, and what follows its last game, which only a run
  // that ended without its clean stop leaves (an unfinished game), dropped.
  struct stat status {};
  if (stat(out_path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
    return bad_argument("cannot write " + out_path + ": " + std::strerror(EISDIR));
  Datagen_file_state state;
  bool end_line = false;  // the last marker lacks its line break
  {
    std::ifstream in(out_path, std::ios::binary);
    const std::string text = in ? std::string(std::istreambuf_iterator<char>(in), {}) : "";
    if (!text.empty()) {
      const size_t marker = text.rfind("\n# game");
      const size_t begin = marker != std::string::npos    ? marker + 1
                           : text.rfind("# game", 0) == 0 ? 0
                                                          : marker;
      if (begin == std::string::npos)
        return bad_argument(out_path + " holds no game of kestran-datagen (no '# game' line)");
      const size_t line_end = text.find('\n', begin);
      end_line = line_end == std::string::npos;
      const size_t keep = end_line ? text.size() : line_end + 1;
      if (keep < text.size()) {
        if (truncate(out_path.c_str(), off_t(keep)) != 0)
          return bad_argument("cannot write " + out_path + ": " + std::strerror(errno));
        std::fprintf(stderr, "kestran-datagen: dropped %zu bytes of an unfinished game\n",
                     text.size() - keep);
      }
      std::istringstream lines(text.substr(0, keep));
      state = read_datagen_state(lines);
    }
  }
  Run run;
  run.file = std::fopen(out_path.c_str(), "a");
  if (run.file == nullptr)
    return bad_argument("cannot write " + out_path + ": " + std::strerror(errno));
  if (end_line) std::fputc('\n', run.file);
  if (state.games >= int64_t(games)) {
    std::fprintf(stderr, "kestran-datagen: %s already holds %lld games\n", out_path.c_str(),
                 static_cast<long long>(state.games));
    std::fclose(run.file);
    return 0;
  }
  run.games_left = int64_t(games) - state.games;
  run.next_index = state.next_index;

  // 3. The games, and a progress line about once a second until they are over.
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  const auto start = std::chrono::steady_clock::now();
  std::atomic<int> running{int(threads)};
  std::vector<std::thread> workers;
  for (uint64_t t = 0; t < threads; ++t)
    workers.emplace_back([&] {
      play_games(run, settings, seed);
      running.fetch_sub(1);
    });
  auto last_report = start;
  auto progress = [&](const char* end) {
    const double seconds = seconds_since(start);
    const int64_t positions = run.positions_written.load();
    std::fprintf(stderr, "\rgames %lld of %lld, positions %lld, %.0f positions/s%s",
                 static_cast<long long>(state.games + run.games_written.load()),
                 static_cast<long long>(games), static_cast<long long>(positions),
                 seconds > 0 ? double(positions) / seconds : 0.0, end);
    std::fflush(stderr);
  };
  while (running.load() > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (seconds_since(last_report) >= 1) {
      last_report = std::chrono::steady_clock::now();
      progress("   ");
    }
  }
  for (std::thread& w : workers) w.join();
  const bool failed = run.write_failed.load();
  const bool stopped = stop_requested.load() && !failed;
  if (std::fclose(run.file) != 0 && !failed) {
    std::fprintf(stderr, "\nkestran-datagen: cannot write %s: %s\n", out_path.c_str(),
                 std::strerror(errno));
    return 1;
  }

  // 4. The summary.
  progress("\n");
  const double seconds = seconds_since(start);
  const int64_t played = run.games_written.load(), positions = run.positions_written.load();
  const auto per_game = [&](int64_t n) { return played > 0 ? double(n) / double(played) : 0.0; };
  std::string endings;
  for (int e = 0; e < DATAGEN_ENDINGS; ++e)
    if (run.endings[e].load() > 0)
      endings += std::string(endings.empty() ? "" : ", ") + datagen_ending_name(Datagen_ending(e)) +
                 " " + std::to_string(run.endings[e].load());
  std::fprintf(stderr,
               "kestran-datagen: %s%lld games, %lld positions in %.1f s (%.1f positions/s, %.1f "
               "games/min, %.1f positions and %.1f half-moves a game; ended by %s); %s holds "
               "%lld games\n",
               stopped ? "stopped after " : "", static_cast<long long>(played),
               static_cast<long long>(positions), seconds,
               seconds > 0 ? double(positions) / seconds : 0.0,
               seconds > 0 ? double(played) * 60 / seconds : 0.0, per_game(positions),
               per_game(run.plies_played.load()), endings.empty() ? "-" : endings.c_str(),
               out_path.c_str(), static_cast<long long>(state.games + played));
  if (failed) {
    std::fprintf(stderr, "kestran-datagen: cannot write %s: %s\n", out_path.c_str(),
                 std::strerror(run.write_errno));
    return 1;
  }
  return 0;
}
