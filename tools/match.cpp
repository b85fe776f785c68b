// The match tool: games between two UCI engines, several at once (each game's engines on one
// processor when asked), with the clocks, rules and adjudications kept here; PGN, the score,
// the Elo difference and a sequential test that can end the match early.
//
//   kestran-match [options] COMMAND_A COMMAND_B
#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/match_engine.h"
#include "tools/match_game.h"
#include "tools/match_openings.h"
#include "tools/match_stats.h"

namespace {

// Runs a match as one reporting thread in main and one run_slot thread per slot. parse_options
// turns the command line into an Options that the threads then only read; main starts the first
// slot's two engines and launches the threads. Each slot claims game indices from the shared
// Match_queue, plays them and pushes the finished records back. Main alone takes those records and
// keeps the tally, the pair scores and the PGN, so these need no lock. An interrupt or a decided
// test sets the queue's stop flag and wakes the engine waits; main leaves its loop only when every
// slot has signed off, then joins the threads and prints the summary.
const char* const USAGE =
    "usage: kestran-match [options] COMMAND_A COMMAND_B\n"
    "  Each command is one word: the engine's program and its arguments, split as a shell does.\n"
    "  --games N              games to play (default 2); openings are played twice, colours\n"
    "                         swapped\n"
    "  --concurrency J        games at once (default 1, or the number of --cores)\n"
    "  --tc TC                MOVES/SECONDS, SECONDS+INCREMENT or MOVES/SECONDS+INCREMENT\n"
    "                         (default 10+0.1; seconds may have a fraction)\n"
    "  --openings FILE        EPD or PGN openings, taken in order and cycled\n"
    "  --seed N               shuffle the openings with this seed\n"
    "  --option-a NAME=VALUE  UCI option of engine A (repeatable); --option-b for B\n"
    "  --name-a NAME          engine A's name (default: its id name); --name-b for B\n"
    "  --dir-a DIR            engine A's working folder (default: ours); --dir-b for B\n"
    "  --pgn FILE             append every game to FILE\n"
    "  --event TEXT           the PGN Event tag (default kestran-match)\n"
    "  --sprt ELO0 ELO1       sequential test, alpha = beta = 0.05; stops when it decides\n"
    "  --cores LIST           processors such as 0-7,9: each running game's engines on one\n"
    "  --margin MS            time an engine may overrun its clock (default 100)\n"
    "  --start-timeout S      seconds for uciok and readyok (default 10)\n"
    "  --draw MOVE N CP       draw when from move MOVE both engines' last N scores are within\n"
    "                         CP centipawns of 0 (default 40 8 10; --draw off)\n"
    "  --resign N CP          win when the last N scores of both engines are CP or more for\n"
    "                         the same side (default 5 1000; --resign off)\n"
    "  --max-moves N          draw after N full moves (default 0: no limit)\n";

// Set by the signal handler: the match was interrupted.
volatile sig_atomic_t interrupted = 0;

// Only stores the flag and wakes the waits. Notifying the queue's condition variable is not
// allowed in a signal handler, so main finds the flag through its timed wait instead.
void on_signal(int) {
  interrupted = 1;
  wake_all_waits();
}

// Called only while the options are parsed, before an engine, a thread or the PGN file exists, so
// exiting on the spot leaves nothing to clean up.
[[noreturn]] void usage_error(const std::string& message) {
  std::fprintf(stderr, "kestran-match: %s\n%s", message.c_str(), USAGE);
  std::exit(2);
}

// Reads a whole decimal number within low..high. An empty text fails because strtol consumes
// nothing, and "8x" fails because something is left over; `*value` is written only on success.
bool parse_count(const char* text, long low, long high, long* value) {
  char* end = nullptr;
  const long parsed = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}

// Unlike parse_count this writes `*value` even when it fails, and it has no range check. strtod
// also accepts "nan" and "inf", so a caller has to test the number itself.
bool parse_double(const char* text, double* value) {
  char* end = nullptr;
  *value = std::strtod(text, &end);
  return end != text && *end == '\0';
}

// "0-7,9" as a list of processor numbers, each once, in the order given.
bool parse_cores(const std::string& text, std::vector<int>* cores) {
  // For "0-7,9" the first item is "0-7", giving low 0 and high 7, and the second is "9", which has
  // no dash and so keeps high equal to low.
  size_t start = 0;
  // With `<=` a trailing comma still yields one last, empty item, which parse_count refuses; with
  // `<` the text "0," would pass as "0".
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    const std::string item =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const size_t dash = item.find('-');
    long low = 0, high = 0;
    if (!parse_count(item.substr(0, dash).c_str(), 0, CPU_SETSIZE - 1, &low)) return false;
    high = low;
    // Taking `low` as the lower bound of the second number refuses a backward range such as "7-3".
    if (dash != std::string::npos &&
        (!parse_count(item.substr(dash + 1).c_str(), low, CPU_SETSIZE - 1, &high)))
      return false;
    for (long core = low; core <= high; ++core) {
      // A processor named twice is an error, not merged: each slot takes one entry of the list, so
      // a repeat would put two slots' games on the same processor.
      for (int seen : *cores)
        if (seen == core) return false;
      cores->push_back(int(core));
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return !cores->empty();
}

// The initial values are the defaults for options not given. In the arrays index 0 is engine A and
// 1 is engine B, whatever colour they play. Engine slots keep pointers into `engines`, so the
// object must stay in place while the match runs.
struct Options {
  int games = 2;
  int concurrency = 0;  // 0: one, or the number of cores
  Match_settings settings;
  std::string openings_path;
  bool shuffle = false;
  uint64_t seed = 0;
  Engine_config engines[2];
  std::string commands[2];
  std::string names[2];
  std::string pgn_path;
  std::string event = "kestran-match";
  bool sprt = false;
  Sprt test;
  std::vector<int> cores;
};

Options parse_options(int argc, char** argv) {
  Options options;
  std::vector<std::string> commands;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](int count = 1) -> const char* {
      // Each call moves `i` on by one word and returns that word, so an option with several
      // operands calls it once for each, in order. A missing word ends the program here, so the
      // result is never null.
      if (i + count >= argc) usage_error(arg + " needs " + std::to_string(count) + " value(s)");
      return argv[++i];
    };
    long n = 0;
    if (arg == "--help" || arg == "-h") {
      std::fputs(USAGE, stdout);
      std::exit(0);
    } else if (arg == "--games") {
      if (!parse_count(value(), 1, 100000000, &n)) usage_error("bad --games");
      options.games = int(n);
    } else if (arg == "--concurrency") {
      if (!parse_count(value(), 1, 4096, &n)) usage_error("bad --concurrency");
      options.concurrency = int(n);
    } else if (arg == "--tc") {
      const char* text = value();
      if (!parse_time_control(text, &options.settings.control))
        usage_error(std::string("bad --tc ") + text);
    } else if (arg == "--openings") {
      options.openings_path = value();
    } else if (arg == "--seed") {
      if (!parse_count(value(), 0, 0x7fffffffL, &n)) usage_error("bad --seed");
      // A separate flag is needed because 0 is a valid seed: `--seed 0` shuffles too.
      options.shuffle = true;
      options.seed = uint64_t(n);
    } else if (arg == "--option-a" || arg == "--option-b") {
      const std::string setting = value();
      // Splits at the first '=', so the value may itself contain '=' or be empty; only an empty
      // name is refused.
      const size_t equals = setting.find('=');
      if (equals == std::string::npos || equals == 0)
        usage_error(arg + " wants NAME=VALUE, not " + setting);
      options.engines[arg == "--option-a" ? 0 : 1].options.emplace_back(setting.substr(0, equals),
                                                                        setting.substr(equals + 1));
    } else if (arg == "--name-a" || arg == "--name-b") {
      options.names[arg == "--name-a" ? 0 : 1] = value();
    } else if (arg == "--dir-a" || arg == "--dir-b") {
      options.engines[arg == "--dir-a" ? 0 : 1].directory = value();
    } else if (arg == "--pgn") {
      options.pgn_path = value();
    } else if (arg == "--event") {
      options.event = value();
    } else if (arg == "--sprt") {
      const char* elo0 = value();
      const char* elo1 = value();
      // The negated comparison also refuses NaN, which parse_double lets through: any comparison
      // with NaN is false, while `elo0 >= elo1` would accept it.
      if (!parse_double(elo0, &options.test.elo0) || !parse_double(elo1, &options.test.elo1) ||
          !(options.test.elo0 < options.test.elo1))
        usage_error("bad --sprt: ELO0 ELO1 with ELO0 < ELO1");
      options.sprt = true;
    } else if (arg == "--cores") {
      if (!parse_cores(value(), &options.cores)) usage_error("bad --cores");
    } else if (arg == "--margin") {
      if (!parse_count(value(), 0, 3600000, &n)) usage_error("bad --margin");
      options.settings.margin_ms = n;
    } else if (arg == "--start-timeout") {
      if (!parse_count(value(), 1, 3600, &n)) usage_error("bad --start-timeout");
      options.settings.start_timeout_ms = n * 1000;
    } else if (arg == "--draw") {
      // value() has already stepped onto the operand, so when it is not "off" the same word is
      // read again below as argv[i], and value() fetches only the words after it. --resign works
      // the same way.
      if (std::strcmp(value(), "off") == 0) {
        options.settings.draw_moves = 0;
        continue;
      }
      long move = 0, moves = 0, cp = 0;
      if (!parse_count(argv[i], 0, 100000, &move) || !parse_count(value(), 1, 100000, &moves) ||
          !parse_count(value(), 0, 100000, &cp))
        usage_error("bad --draw: MOVE N CP, or off");
      options.settings.draw_move_number = int(move);
      options.settings.draw_moves = int(moves);
      options.settings.draw_cp = int(cp);
    } else if (arg == "--resign") {
      if (std::strcmp(value(), "off") == 0) {
        options.settings.resign_moves = 0;
        continue;
      }
      long moves = 0, cp = 0;
      if (!parse_count(argv[i], 1, 100000, &moves) || !parse_count(value(), 1, 1000000, &cp))
        usage_error("bad --resign: N CP, or off");
      options.settings.resign_moves = int(moves);
      options.settings.resign_cp = int(cp);
    } else if (arg == "--max-moves") {
      if (!parse_count(value(), 0, 100000, &n)) usage_error("bad --max-moves");
      options.settings.max_moves = int(n);
    } else if (arg.rfind("--", 0) == 0) {
      usage_error("unknown option " + arg);
    } else {
      commands.push_back(arg);
    }
  }
  if (commands.size() != 2) usage_error("two engine commands are needed");
  for (int e = 0; e < 2; ++e) {
    std::string why;
    options.commands[e] = commands[size_t(e)];
    if (!split_command(commands[size_t(e)], &options.engines[e].command, &why)) usage_error(why);
  }
  // Settled after the loop so that --concurrency and --cores may come in either order.
  if (options.concurrency == 0)
    options.concurrency = options.cores.empty() ? 1 : int(options.cores.size());
  // Slot s takes cores[s] in main, so this check also keeps that index within the list. Having
  // more processors than slots is allowed; the extra ones stay unused.
  if (!options.cores.empty() && options.concurrency > int(options.cores.size()))
    usage_error("--concurrency " + std::to_string(options.concurrency) +
                " needs as many --cores (" + std::to_string(options.cores.size()) + " given)");
  return options;
}

// Local date in the PGN form, such as "2024.03.09": ten characters and the terminator fit the
// buffer. Main calls it once, so all games of a match carry the same date even past midnight.
std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y.%m.%d", &local);
  return text;
}

// What the games share: the next game to hand out, the finished games to report.
struct Match_queue {
  // Guards all the other fields. A slot changes them under it and then notifies `changed`, on
  // which main waits.
  std::mutex mutex;
  std::condition_variable changed;
  int next_game = 0;             // index of the next game to start
  bool stop = false;             // start no more games
  std::deque<Game_record> done;  // finished games not yet reported
  int running_slots = 0;         // slot threads still at work
};

// A slot: one game at a time, its two engines kept from game to game, on its processor.
void run_slot(Engine_slot* slots, const Options* options, const std::vector<Opening>* openings,
              const std::string* names, Match_queue* queue) {
  for (;;) {
    int index;
    {
      // The test and the increment share one lock, so no index is handed to two slots.
      std::lock_guard<std::mutex> lock(queue->mutex);
      if (queue->stop || queue->next_game >= options->games) break;
      index = queue->next_game++;
    }
    // Two consecutive indices share an opening with colours swapped: games 4 and 5 both take
    // opening 2, A being White in game 4 and B in game 5. The modulo starts the list again when it
    // runs out.
    const Opening& opening = (*openings)[size_t(index / 2) % openings->size()];
    const bool first_white = index % 2 == 0;
    const int white = first_white ? 0 : 1;
    Game_record game = play_game(&slots[white], &slots[1 - white], names[white], names[1 - white],
                                 opening, options->settings);
    game.round = index + 1;
    game.first_is_white = first_white;
    // Copied before the record is moved into the queue, after which `game` must not be relied on.
    const bool stopped = game.stopped;
    {
      std::lock_guard<std::mutex> lock(queue->mutex);
      queue->done.push_back(std::move(game));
    }
    queue->changed.notify_all();
    if (stopped) break;
  }
  // The engines quit before the slot signs off, so once main sees running_slots at 0 no slot still
  // has engines to shut down or a record to deliver.
  for (int e = 0; e < 2; ++e) slots[e].process.quit(1000);
  {
    std::lock_guard<std::mutex> lock(queue->mutex);
    --queue->running_slots;
  }
  queue->changed.notify_all();
}

// Wins and losses are the first engine's. Only the figures go through the fixed buffer; the names
// are joined as strings, so a long name is not cut.
std::string score_line(const std::string names[2], const Match_tally& tally) {
  char text[64];
  std::snprintf(text, sizeof text, ": %d - %d - %d [%.3f] %d", tally.wins, tally.losses,
                tally.draws, tally.score(), tally.games());
  return "Score of " + names[0] + " vs " + names[1] + text;
}

std::string sprt_line(const Sprt& test, const Match_tally& tally) {
  char text[160];
  const double llr = test.llr(tally);
  std::snprintf(text, sizeof text, "SPRT (%g, %g): llr %.2f (%.1f%%), lbound %.2f, ubound %.2f",
                test.elo0, test.elo1, llr, 100 * llr / test.upper_bound(), test.lower_bound(),
                test.upper_bound());
  return text;
}

}  // namespace

// 1. Options, openings and the signals; 2. each engine started once, for its name and to know
// that it runs (those two stay with the first slot); 3. the slots' threads; 4. each finished game
// reported as it comes, the test deciding; 5. the summary, the score line last.
int main(int argc, char** argv) {
  // 1. Options and openings.
  Options options = parse_options(argc, argv);
  std::vector<Opening> openings;
  if (!options.openings_path.empty()) {
    std::string why;
    if (!read_openings(options.openings_path, &openings, &why)) {
      std::fprintf(stderr, "kestran-match: %s\n", why.c_str());
      return 1;
    }
    if (options.shuffle) shuffle_openings(&openings, options.seed);
  } else {
    // One default Opening keeps the list from being empty, since run_slot takes a remainder by its
    // size.
    openings.emplace_back();
  }
  std::FILE* pgn = nullptr;
  if (!options.pgn_path.empty()) {
    // Append mode keeps the games already in the file, and opening it here reports an unwritable
    // path before any engine starts.
    pgn = std::fopen(options.pgn_path.c_str(), "a");
    if (pgn == nullptr) {
      std::fprintf(stderr, "kestran-match: cannot write %s: %s\n", options.pgn_path.c_str(),
                   std::strerror(errno));
      return 1;
    }
  }
  wake_fd();  // the wake-up pipe, before any thread or handler needs it
  // Otherwise writing to a pipe whose reader has exited would kill the whole match; ignored, the
  // write fails with an error instead.
  signal(SIGPIPE, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &action, nullptr);

  // 2. The engines once each, on the first slot's processor.
  const int slot_count = options.concurrency;
  // Each pair of slots is its own heap array, so its address stays the same when the vector grows;
  // the threads are given these addresses.
  std::vector<std::unique_ptr<Engine_slot[]>> slots;
  for (int s = 0; s < slot_count; ++s) {
    slots.emplace_back(new Engine_slot[2]);
    for (int e = 0; e < 2; ++e) {
      slots.back()[e].config = &options.engines[e];
      slots.back()[e].core = options.cores.empty() ? -1 : options.cores[size_t(s)];
    }
  }
  std::string names[2];
  for (int e = 0; e < 2; ++e) {
    std::string why;
    if (!prepare_engine(&slots[0][e], options.settings, &why)) {
      std::fprintf(stderr, "kestran-match: engine %c (%s) did not start: %s\n", 'A' + e,
                   options.commands[e].c_str(), why.c_str());
      // Both are killed because when B fails to start, A is already running.
      for (int other = 0; other < 2; ++other) slots[0][other].process.kill_now();
      return 1;
    }
    names[e] = !options.names[e].empty() ? options.names[e] : slots[0][e].id_name;
    if (names[e].empty()) names[e] = options.engines[e].command[0];
  }
  // Happens when one engine plays itself, say with different options; without the suffixes the
  // score line and the PGN could not tell the sides apart.
  if (names[0] == names[1]) {
    names[0] += " (1)";
    names[1] += " (2)";
  }

  // 3. The slots.
  Match_queue queue;
  queue.running_slots = slot_count;
  std::vector<std::thread> threads;
  for (int s = 0; s < slot_count; ++s)
    threads.emplace_back(run_slot, slots[size_t(s)].get(), &options, &openings, names, &queue);

  // 4. The games as they finish.
  Match_tally tally;
  std::map<int, int> pair_points;  // first game's points (half points) of each pair half done
  const std::string date = today();
  int decision = 0;
  {
    std::unique_lock<std::mutex> lock(queue.mutex);
    for (;;) {
      // An interrupt has woken every wait already; here it only stops the handing out.
      queue.changed.wait_for(lock, std::chrono::milliseconds(200), [&queue] {
        return !queue.done.empty() || queue.running_slots == 0 || (interrupted && !queue.stop);
      });
      if (interrupted) queue.stop = true;
      while (!queue.done.empty()) {
        Game_record game = std::move(queue.done.front());
        queue.done.pop_front();
        // A game cut off by a stop has no result to count, so it reaches neither the tally nor the
        // PGN.
        if (game.stopped) continue;
        // Reporting writes to files and the terminal; with the lock released, slots can deliver
        // results and claim games meanwhile.
        lock.unlock();
        // The first engine's points, in half points.
        int points = game.result == "1/2-1/2"                        ? 1
                     : (game.result == "1-0") == game.first_is_white ? 2
                                                                     : 0;
        // With A as Black, "0-1" makes both sides of the comparison above false, hence equal, and
        // gives 2 points; "1-0" gives 0.
        if (points == 2)
          ++tally.wins;
        else if (points == 0)
          ++tally.losses;
        else
          ++tally.draws;
        const int pair = (game.round - 1) / 2;
        // The two games of a pair may finish in either order, with other pairs in between, so the
        // first waits in the map. Rounds 5 and 6 both give pair 2; a win (2) and a draw (1) add to
        // pairs[3]. A half whose partner never finishes counts in the tally but not in the pairs.
        const auto half = pair_points.find(pair);
        if (half == pair_points.end()) {
          pair_points[pair] = points;
        } else {
          ++tally.pairs[half->second + points];
          pair_points.erase(half);
        }
        if (pgn != nullptr) {
          const std::string text = pgn_text(game, options.event, date, options.settings.control);
          if (std::fputs(text.c_str(), pgn) < 0 || std::fflush(pgn) != 0)
            std::fprintf(stderr, "kestran-match: cannot write %s: %s\n", options.pgn_path.c_str(),
                         std::strerror(errno));
        }
        std::printf("Finished game %d (%s vs %s): %s {%s}\n", game.round, game.white.c_str(),
                    game.black.c_str(), game.result.c_str(), game.reason.c_str());
        std::printf("%s\n", score_line(names, tally).c_str());
        if (options.sprt) std::printf("%s\n", sprt_line(options.test, tally).c_str());
        std::fflush(stdout);
        lock.lock();
        // The first decision stands. Games that had already finished are still reported and
        // tallied afterwards, so the final llr may differ from the one that decided.
        if (options.sprt && decision == 0) {
          decision = options.test.decision(tally);
          if (decision != 0) {
            queue.stop = true;
            wake_all_waits();  // the games still running end at once and do not count
          }
        }
      }
      // Tested after the queue is drained and under the same hold of the lock. Slots deliver their
      // last record before lowering the count, so zero here means that no finished game is left
      // unreported.
      if (queue.running_slots == 0) break;
    }
  }
  // A slot's last notify may come after main has seen the count reach zero; joining keeps the
  // queue and the other shared locals alive until then.
  for (std::thread& thread : threads) thread.join();
  if (pgn != nullptr) std::fclose(pgn);

  // 5. The summary.
  std::printf("%s\n", elo_text(tally).c_str());
  std::printf("Pairs by points of %s (0, 1/2, 1, 3/2, 2): %d, %d, %d, %d, %d\n", names[0].c_str(),
              tally.pairs[0], tally.pairs[1], tally.pairs[2], tally.pairs[3], tally.pairs[4]);
  if (options.sprt)
    std::printf("%s: %s\n", sprt_line(options.test, tally).c_str(),
                decision > 0   ? "H1 accepted"
                : decision < 0 ? "H0 accepted"
                               : "no decision");
  if (interrupted) std::printf("Match interrupted after %d games\n", tally.games());
  std::printf("%s\n", score_line(names, tally).c_str());
  std::fflush(stdout);
  // 130 is the shell's usual status for a program ended by SIGINT; here SIGTERM and SIGHUP return
  // it as well.
  return interrupted ? 130 : 0;
}
