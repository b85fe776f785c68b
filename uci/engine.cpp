// The UCI protocol.  The reading thread answers every command; `go` hands the game Board to a
// search thread, and until that thread has written its `bestmove` the reading thread touches
// nothing of the game (it only answers `isready`, `uci`, `stop` and `quit`).
#include "uci/engine.h"

#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/make_move.h"
#include "board/platform.h"
#include "game/clock.h"
#include "game/computer_turn.h"
#include "game/history.h"
#include "game/settings.h"
#include "library/library_location.h"
#include "library/opening_library.h"
#include "movegen/killers.h"
#include "search/alpha_beta.h"
#include "search/hash_table.h"
#include "search/search.h"
#include "search/transposition.h"
#include "uci/position.h"

namespace {

// ---- Output: whole lines, from either thread, never interleaved.

std::mutex output_mutex;  // held while a line is written

void send(const std::string& line) {
  std::lock_guard<std::mutex> lock(output_mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// One `info string` line; an echo of some very long input is cut short, and of input that is not
// text (control bytes, bytes outside ASCII) shows each such byte as '?', so that the line stays
// one line of plain text for the GUI.
void info_string(const std::string& text) {
  constexpr size_t LONGEST = 200;
  std::string line = text.size() <= LONGEST ? text : text.substr(0, LONGEST) + "...";
  for (char& c : line)
    if (c < ' ' || c > '~') c = '?';
  send("info string " + line);
}

// ---- The options.

constexpr int64_t DEFAULT_HASH_MB = 6;         // megabytes of the console's table (100000 entries)
constexpr int64_t MAX_HASH_MB = 1024;          // the largest table offered
constexpr int64_t DEFAULT_MOVE_OVERHEAD = 50;  // milliseconds kept back from every clock
constexpr int64_t MAX_MOVE_OVERHEAD = 5000;    // the most that can be kept back
constexpr int64_t MAX_SEED = 2147483647;       // the largest seed

constexpr const char* DEFAULT_BOOK_FILE = "openlibr.bok";  // BookFile unless set

struct Options {
  bool own_book = true;                           // play library moves
  std::string book_file = DEFAULT_BOOK_FILE;      // the library file, from the working directory
  int64_t move_overhead = DEFAULT_MOVE_OVERHEAD;  // milliseconds kept back from every clock
  int64_t seed = 0;                               // 0: seeded from the clock
  int64_t hash_mb = DEFAULT_HASH_MB;              // size of the transposition table
  int64_t threads = 1;                            // workers sharing out the root moves
  bool strong = true;                             // Search: the strong search, else the classic
};

// The most workers the Threads option takes: one per hardware thread (at least one).
int64_t max_threads() {
  const unsigned count = std::thread::hardware_concurrency();
  return count == 0 ? 1 : int64_t(count);
}

Options options;           // the options in force
Transposition_table strong_table;  // the strong search's table, sized by Hash

// The strong search's table at the Hash size; false when the memory cannot be had.
bool size_strong_table() {
  if (strong_table.megabytes() == size_t(options.hash_mb)) return true;
  return strong_table.resize(size_t(options.hash_mb));
}
bool book_stale = true;    // the library does not yet hold options.book_file
bool book_loaded = false;  // the library holds the file's lines

void print_options() {
  send("option name OwnBook type check default true");
  send("option name BookFile type string default openlibr.bok");
  send("option name Move Overhead type spin default " + std::to_string(DEFAULT_MOVE_OVERHEAD) +
       " min 0 max " + std::to_string(MAX_MOVE_OVERHEAD));
  send("option name Seed type spin default 0 min 0 max " + std::to_string(MAX_SEED));
  send("option name Hash type spin default " + std::to_string(DEFAULT_HASH_MB) + " min 1 max " +
       std::to_string(MAX_HASH_MB));
  send("option name Threads type spin default 1 min 1 max " + std::to_string(max_threads()));
  send("option name Search type combo default Strong var Strong var Classic");
}

// Seeds the random choices: the Seed option, or the clock when it is 0.
void seed_choices() {
  seed_random(options.seed != 0 ? unsigned(options.seed) : unsigned(wall_clock_seconds()));
}

// Whether `path` is a file (not a folder) that can be opened for reading.
bool file_exists(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

// Reads the library file when it is wanted and not yet read; a file that cannot be read gives
// one line and the engine plays on without a library.
void refresh_book() {
  if (!options.own_book || !book_stale) return;
  book_stale = false;
  book_loaded = false;
  if (options.book_file.empty()) {
    opening_library.load_text("", 0, nullptr);
    return;
  }
  // The default name is looked for in the working folder, then in the installed data folder,
  // then in the data folder of a build tree beside the program.
  std::string path = options.book_file;
  if (path == DEFAULT_BOOK_FILE && !file_exists(path)) {
    path = installed_library_path();
    if (path.empty()) path = build_tree_library_path();
    if (path.empty()) {
      info_string("no book: " + options.book_file +
                  " is neither in the working folder nor installed");
      return;
    }
  }
  // A folder opens like an empty file: it is no library.
  if (!file_exists(path)) {
    opening_library.load_text("", 0, nullptr);
    info_string("no book: cannot open " + path);
    return;
  }
  const Library_result result = opening_library.load_file(path.c_str(), nullptr);
  book_loaded = result.outcome == Library_outcome::loaded;
  std::string why;
  if (result.outcome == Library_outcome::no_file) why = "cannot open " + path;
  if (result.outcome == Library_outcome::out_of_memory) why = "out of memory";
  if (result.outcome == Library_outcome::bad_file) {
    why = result.report;
    for (char& c : why)
      if (c == '\n') c = ' ';
    while (!why.empty() && why.back() == ' ') why.pop_back();
    opening_library.load_text("", 0, nullptr);  // none of a broken file is used
  }
  if (!book_loaded) info_string("no book: " + why);
}

// A whole number in [low, high] from `text`; false when it is none.
bool parse_number(const std::string& text, int64_t low, int64_t high, int64_t* value) {
  if (text.empty() || text.size() > 18) return false;
  size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
  if (i == text.size()) return false;
  int64_t number = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    number = number * 10 + (text[i] - '0');
  }
  if (text[0] == '-') number = -number;
  if (number < low || number > high) return false;
  *value = number;
  return true;
}

// The lower-case form of an option name, for comparisons that ignore case.
std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

// The text of `line` after its first `count` words, without the blanks that surround it: a value
// as it was typed, its inner blanks kept (a file name may hold two spaces in a row).
std::string text_after_words(const std::string& line, size_t count) {
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  size_t at = 0;
  for (size_t n = 0; n < count; ++n) {
    while (at < line.size() && blank(line[at])) ++at;
    while (at < line.size() && !blank(line[at])) ++at;
  }
  while (at < line.size() && blank(line[at])) ++at;
  size_t end = line.size();
  while (end > at && blank(line[end - 1])) --end;
  return line.substr(at, end - at);
}

// `setoption name N [value V]`; `words` are the words of `line`.
void set_option(const std::string& line, const std::vector<std::string>& words) {
  // 1. The name runs from after `name` up to `value`; the value is the rest of the line.
  size_t i = 1;
  if (i >= words.size() || words[i] != "name") {
    info_string("setoption: name expected");
    return;
  }
  std::string name, value;
  bool has_value = false;
  for (++i; i < words.size(); ++i) {
    if (words[i] == "value") {
      has_value = true;
      break;
    }
    name += (name.empty() ? "" : " ") + words[i];
  }
  if (has_value) value = text_after_words(line, i + 1);

  // 2. The option and its value.
  const std::string key = lower(name);
  int64_t number = 0;
  if (key == "ownbook") {
    const std::string answer = lower(value);  // "True" and "FALSE" are meant as well
    if (answer != "true" && answer != "false") {
      info_string("setoption: OwnBook takes true or false, not '" + value + "'");
      return;
    }
    options.own_book = answer == "true";
  } else if (key == "bookfile") {
    if (!has_value) {
      info_string("setoption: BookFile needs a value");
      return;
    }
    options.book_file = value == "<empty>" ? "" : value;
    book_stale = true;
  } else if (key == "move overhead") {
    if (!parse_number(value, 0, MAX_MOVE_OVERHEAD, &number)) {
      info_string("setoption: Move Overhead takes 0 to " + std::to_string(MAX_MOVE_OVERHEAD) +
                  ", not '" + value + "'");
      return;
    }
    options.move_overhead = number;
  } else if (key == "seed") {
    if (!parse_number(value, 0, MAX_SEED, &number)) {
      info_string("setoption: Seed takes 0 to " + std::to_string(MAX_SEED) + ", not '" + value +
                  "'");
      return;
    }
    options.seed = number;
    seed_choices();
  } else if (key == "hash") {
    if (!parse_number(value, 1, MAX_HASH_MB, &number)) {
      info_string("setoption: Hash takes 1 to " + std::to_string(MAX_HASH_MB) + ", not '" + value +
                  "'");
      return;
    }
    if (number != options.hash_mb) {
      options.hash_mb = number;
      rebuild_hash_table(int32_t(int64_t(HASH_ENTRIES) * number / DEFAULT_HASH_MB));
    }
  } else if (key == "search") {
    const std::string answer = lower(value);
    if (answer != "strong" && answer != "classic") {
      info_string("setoption: Search takes Strong or Classic, not '" + value + "'");
      return;
    }
    options.strong = answer == "strong";
  } else if (key == "threads") {
    if (!parse_number(value, 1, max_threads(), &number)) {
      info_string("setoption: Threads takes 1 to " + std::to_string(max_threads()) + ", not '" +
                  value + "'");
      return;
    }
    options.threads = number;
  } else {
    info_string("setoption: no such option: " + name);
  }
}

// ---- The search thread.

// Milliseconds of a steady clock, for the search's time rules.
int64_t uci_clock() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::thread searcher;                  // the search thread of the last `go`
std::atomic<bool> stop_search{false};  // set by `stop` and `quit`: the search ends at once
std::atomic<bool> search_done{true};   // the search thread has finished with the game Board
bool wait_for_stop = false;            // `go infinite`: bestmove only after `stop`
bool strong_depth_given = false;       // the last `go` gave a depth

bool searching() { return searcher.joinable() && !search_done.load(); }

// Joins a search thread that has finished or is told to finish.
void join_search(bool stop) {
  if (!searcher.joinable()) return;
  if (stop) stop_search.store(true);
  searcher.join();
}

// The `info` lines of a search.
class Uci_progress final : public Search_progress {
 public:
  void library_move_chosen() override { info_string("book move"); }
  void iteration_finished(const Iteration_report& report) override {
    const Move_elem& best = *report.root;
    const int64_t time = report.elapsed > 0 ? report.elapsed : 0;
    std::string line = "info depth ";
    line += std::to_string(report.depth);
    // A forced result is a mate: its distance in moves follows from the depth it was found at.
    constexpr int32_t FORCED = 31966;
    if (best.value >= FORCED) {
      line += " score mate ";
      line += std::to_string((report.depth + 1) / 2);
    } else if (best.value <= -FORCED) {
      line += " score mate -";
      line += std::to_string(report.depth / 2 > 0 ? report.depth / 2 : 1);
    } else {
      line += " score cp ";
      line += std::to_string(best.value);
    }
    line += " nodes ";
    line += std::to_string(report.positions);
    line += " nps ";
    line += std::to_string(report.positions * 1000 / (time > 0 ? time : 1));
    line += " time ";
    line += std::to_string(time);
    line += " pv ";
    line += uci_move_text(game_board, best.from, best.to);
    if (best.replies != nullptr) {
      Board after = game_board;
      make_move(after, best);
      line += ' ';
      line += uci_move_text(after, best.replies->from, best.replies->to);
    }
    send(line);
  }
};

// The `info` lines of the strong search.
class Strong_uci_progress final : public Strong_progress {
 public:
  void line_finished(const Strong_report& report) override {
    std::string line = "info depth " + std::to_string(report.depth) + " seldepth " +
                       std::to_string(report.seldepth) + " multipv " +
                       std::to_string(report.multipv) + score_text(report.value);
    const int64_t time = report.elapsed > 0 ? report.elapsed : 0;
    line += " nodes " + std::to_string(report.nodes) + " nps " +
            std::to_string(report.nodes * 1000 / (time > 0 ? time : 1)) + " hashfull " +
            std::to_string(report.hashfull) + " time " + std::to_string(time) + " pv";
    Board board = game_board;
    for (int i = 0; i < report.pv_length; ++i) {
      line += ' ';
      line += uci_move_text(board, report.pv[i].from, report.pv[i].to);
      make_move(board, Move_elem{report.pv[i].from, report.pv[i].to, 0, nullptr, nullptr});
    }
    send(line);
  }
  void root_move_started(int depth, Strong_move move, int number, int64_t elapsed) override {
    if (elapsed < 1000) return;
    send("info depth " + std::to_string(depth) + " currmove " +
         uci_move_text(game_board, move.from, move.to) + " currmovenumber " +
         std::to_string(number));
  }

 private:
  // " score cp V", or " score mate N" with N the moves to mate (negative when being mated).
  static std::string score_text(int value) {
    if (value >= MATE_IN_MAX_PLY) return " score mate " + std::to_string((MATE - value + 1) / 2);
    if (value <= -MATE_IN_MAX_PLY) return " score mate -" + std::to_string((MATE + value) / 2);
    return " score cp " + std::to_string(value);
  }
};

// The strong search's move: the library first, then the search; "0000" with no legal move.
std::string strong_move(const Turn_request& request) {
  Move_elem* chosen = nullptr;
  if (request.library != nullptr && lookup_library(*request.library, game_board, &chosen) &&
      chosen != nullptr) {
    const std::string text = uci_move_text(game_board, chosen->from, chosen->to);
    free_move(chosen);
    info_string("book move");
    return text;
  }
  Strong_limits limits;
  limits.max_depth = request.limits.max_depth == MAX_SEARCH_DEPTH && !strong_depth_given
                         ? MAX_STRONG_DEPTH
                         : request.limits.max_depth;
  limits.clock = request.limits.clock;
  limits.start = request.limits.start;
  limits.optimum = request.limits.limit;
  limits.hard_limit = request.limits.hard_limit;
  limits.node_limit = request.limits.node_limit;
  limits.stop = request.limits.stop;
  limits.threads = request.limits.threads;
  limits.game_keys = uci_game_keys();
  limits.fifty_count = fifty_move_count;
  Strong_uci_progress progress;
  const Strong_result result = strong_search(game_board, limits, strong_table, &progress);
  if (result.best.from == 0) return "0000";
  std::string text = uci_move_text(game_board, result.best.from, result.best.to);
  return text;
}

// The thread's work: the candidates, the choice and `bestmove` (after `stop` under infinite).
void search_thread(Turn_request request) {
  std::string best = "0000";
  if (options.strong) {
    best = strong_move(request);
    while (wait_for_stop && !stop_search.load())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    search_done.store(true);
    send("bestmove " + best);
    return;
  }
  Move_elem* root = computer_candidates(game_board);
  if (root != nullptr) {
    // The table and killers start empty, as for every move of the console's computer.
    hash_table->clear_hash_table();
    clear_killers();
    Uci_progress progress;
    const Turn_result result = choose_computer_move(game_board, root, request, &progress);
    best = uci_move_text(game_board, result.from, result.to);
  }
  while (wait_for_stop && !stop_search.load())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  search_done.store(true);
  send("bestmove " + best);
}

// ---- `go`.

// The words of a `go` line turned into the search's limits.
constexpr int64_t NOT_GIVEN = INT64_MIN;  // a number the go line did not give
struct Go_words {
  int64_t time[2] = {NOT_GIVEN, NOT_GIVEN};  // wtime, btime (negative once a clock has run out)
  int64_t increment[2] = {0, 0};             // winc, binc
  int64_t moves_to_go = 0;                   // 0: not given
  int64_t move_time = NOT_GIVEN;             // milliseconds; 0 or less: answer at once
  int64_t depth = NOT_GIVEN;                 // 0 searches as 1, the least search there is
  int64_t nodes = NOT_GIVEN;                 // 0 stops as 1 does, after the least search
  bool infinite = false;
};

// Reads the words; a bad one is reported and skipped, and the search goes ahead with the rest.
Go_words read_go(const std::vector<std::string>& words) {
  Go_words go;
  // The words that take a number, where it goes and its least value.
  struct Numbered {
    const char* word;
    int64_t* target;
    int64_t least;
  };
  const Numbered numbered[] = {
      {"wtime", &go.time[WHITE], INT32_MIN},
      {"btime", &go.time[BLACK], INT32_MIN},
      {"winc", &go.increment[WHITE], 0},
      {"binc", &go.increment[BLACK], 0},
      {"movestogo", &go.moves_to_go, 1},
      {"movetime", &go.move_time, INT32_MIN},
      {"depth", &go.depth, 0},
      {"nodes", &go.nodes, 0},
  };
  auto find = [&](const std::string& word) -> const Numbered* {
    for (const Numbered& entry : numbered)
      if (word == entry.word) return &entry;
    return nullptr;
  };
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "infinite") {
      go.infinite = true;
      continue;
    }
    const Numbered* entry = find(word);
    if (entry == nullptr) {
      info_string("go: unknown word " + word);
      continue;
    }
    // A missing number is reported; the next word is read as a word of its own if it is one.
    int64_t value = 0;
    const bool has_next = i + 1 < words.size();
    if (!has_next || !parse_number(words[i + 1], entry->least, INT64_MAX / 1000, &value)) {
      info_string("go: bad value for " + word);
      if (has_next && find(words[i + 1]) == nullptr && words[i + 1] != "infinite") ++i;
      continue;
    }
    *entry->target = value;
    ++i;
  }
  return go;
}

// The time rules of the console's computer in milliseconds, less the overhead, with a hard
// limit that the clock can always pay: at most four times T, and never more than nine tenths of
// what the clock holds.
Search_limits limits_for(const Go_words& go, int side, int64_t now) {
  Search_limits limits{};
  strong_depth_given = go.depth != NOT_GIVEN;
  if (options.strong && strong_depth_given) {
    limits.max_depth = go.depth >= MAX_STRONG_DEPTH ? MAX_STRONG_DEPTH : go.depth < 1 ? 1 : int(go.depth);
  } else
  limits.max_depth = go.depth == NOT_GIVEN || go.depth >= MAX_SEARCH_DEPTH ? MAX_SEARCH_DEPTH
                     : go.depth < 1                                        ? 1
                                                                           : int(go.depth);
  limits.clock = uci_clock;
  limits.start = now;
  limits.allotment = limits.limit = limits.hard_limit = NO_TIME_LIMIT;
  limits.node_limit = go.nodes == NOT_GIVEN ? INT64_MAX : go.nodes < 1 ? 1 : go.nodes;
  limits.stop = &stop_search;
  limits.threads = int(options.threads);
  if (go.infinite) return limits;
  if (go.time[side] != NOT_GIVEN) {
    int64_t clock = go.time[side] - options.move_overhead;
    if (clock < 0) clock = 0;
    const int64_t increment = go.increment[side];
    const Time_shares shares = go.moves_to_go > 0 ? period_shares(clock, go.moves_to_go)
                               : increment > 0    ? fischer_shares(clock + increment, increment)
                                                  : period_shares(clock, 30);
    int64_t hard = 4 * shares.limit;
    if (hard > clock - clock / 10) hard = clock - clock / 10;
    limits.hard_limit = hard;
    limits.limit = shares.limit < hard ? shares.limit : hard;
    limits.allotment = shares.allotment < hard ? shares.allotment : hard;
  }
  if (go.move_time != NOT_GIVEN) {
    int64_t budget = go.move_time - options.move_overhead;
    if (budget < 0) budget = 0;
    if (budget < limits.hard_limit) limits.hard_limit = budget;
    if (budget < limits.allotment) limits.allotment = budget;
  }
  return limits;
}

void go(const std::vector<std::string>& words) {
  const int64_t now = uci_clock();
  const Go_words parsed = read_go(words);
  join_search(false);
  refresh_book();
  if (options.strong && !size_strong_table())
    info_string("Hash: no memory for a table of " + std::to_string(options.hash_mb) + " MB");
  Turn_request request{};
  request.library = options.own_book && book_loaded ? &opening_library : nullptr;
  request.limits = limits_for(parsed, game_board.side_to_move, now);
  wait_for_stop = parsed.infinite;
  stop_search.store(false);
  search_done.store(false);
  searcher = std::thread(search_thread, request);
}

// ---- Commands.

std::vector<std::string> split_words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

}  // namespace

// Each line: 1. its words; 2. the commands that may come at any time; 3. while a search runs,
// anything that would touch the game is refused; 4. the commands of the game.
void run_uci(std::istream& in) {
  seed_choices();
  std::string line;
  while (std::getline(in, line)) {
    // 1. Words.
    const std::vector<std::string> words = split_words(line);
    if (words.empty()) continue;
    const std::string& command = words[0];

    // 2. At any time.
    if (command == "quit") break;
    if (command == "isready") {
      if (!searching()) {
        join_search(false);
        refresh_book();
      }
      send("readyok");
      continue;
    }
    if (command == "uci") {
      send("id name Kestran");
      send("id author the Kestran developers");
      print_options();
      send("uciok");
      continue;
    }
    if (command == "stop") {
      join_search(true);
      continue;
    }
    if (command == "debug" || command == "register") continue;  // nothing to debug or register

    // 3. Not during a search.
    if (command == "position" || command == "go" || command == "setoption" ||
        command == "ucinewgame") {
      if (searching()) {
        info_string(command + " refused: a search is running");
        continue;
      }
      join_search(false);
    }

    // 4. The game.
    if (command == "position") {
      std::string why;
      if (!set_uci_position({words.begin() + 1, words.end()}, &why)) info_string(why);
    } else if (command == "go") {
      go(words);
    } else if (command == "setoption") {
      set_option(line, words);
    } else if (command == "ucinewgame") {
      start_uci_game();
      strong_table.clear();
      hash_table->clear_hash_table();
      clear_killers();
      seed_choices();
    } else {
      info_string("unknown command: " + command);
    }
  }
  // The end: a running search is stopped and its bestmove written first.
  join_search(true);
}
