// The UCI protocol.  The reading thread answers every command; `go` hands the game Board to a
// search thread, and until that thread has written its `bestmove` the reading thread touches
// nothing of the game (it only answers `isready`, `uci`, `stop`, `ponderhit` and `quit`).  The
// tables are made when `Hash` or `Threads` is set, never inside a search.
#include "uci/engine.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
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
#include "board/zobrist.h"
#include "board/squares.h"
#include "eval/evaluate.h"
#include "game/clock.h"
#include "game/computer_turn.h"
#include "game/history.h"
#include "game/settings.h"
#include "library/library_location.h"
#include "library/opening_library.h"
#include "movegen/fen.h"
#include "movegen/move_list.h"
#include "search/alpha_beta.h"
#include "search/hash_table.h"
#include "search/search.h"
#include "search/transposition.h"
#include "uci/bench.h"
#include "uci/position.h"

#ifndef KESTRAN_VERSION
#define KESTRAN_VERSION "0"
#endif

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
constexpr int64_t MAX_MULTI_PV = 16;
constexpr int64_t MIN_ELO = 1400;  // UCI_Elo's range: the strengths that games have measured
constexpr int64_t MAX_ELO = 1900;           // the most lines MultiPV offers

constexpr const char* DEFAULT_BOOK_FILE = "openlibr.bok";  // BookFile unless set

struct Options {
  bool own_book = true;                           // play library moves
  std::string book_file = DEFAULT_BOOK_FILE;      // the library file, from the working directory
  int64_t move_overhead = DEFAULT_MOVE_OVERHEAD;  // milliseconds kept back from every clock
  int64_t seed = 0;                               // 0: seeded from the clock
  int64_t hash_mb = DEFAULT_HASH_MB;              // size of the transposition table
  int64_t threads = 1;                            // workers sharing out the root moves
  bool strong = true;                             // Search: the strong search, else the classic
  bool ponder = false;                            // the GUI's setting; go ponder is taken anyway
  int64_t multi_pv = 1;                           // root moves reported with their lines
  bool limit_strength = false;                    // UCI_LimitStrength: play at UCI_Elo
  int64_t elo = MAX_ELO;                          // UCI_Elo: the strength asked for
};

// The most workers the Threads option takes: one per hardware thread (at least one).
int64_t max_threads() {
  const unsigned count = std::thread::hardware_concurrency();
  return count == 0 ? 1 : int64_t(count);
}

Options options;           // the options in force
Transposition_table strong_table;  // the strong search's table, sized by Hash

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
  send("option name Ponder type check default false");
  send("option name MultiPV type spin default 1 min 1 max " + std::to_string(MAX_MULTI_PV));
  send("option name Clear Hash type button");
  send("option name UCI_LimitStrength type check default false");
  send("option name UCI_Elo type spin default " + std::to_string(MAX_ELO) + " min " +
       std::to_string(MIN_ELO) + " max " + std::to_string(MAX_ELO));
}

// Entries of a table of `megabytes` (the console's 100000 entries per DEFAULT_HASH_MB).
int32_t hash_entries(int64_t megabytes) {
  return int32_t(int64_t(HASH_ENTRIES) * megabytes / DEFAULT_HASH_MB);
}

// A table of `megabytes` for the search and for each further worker, made now so that no search
// spends its time on them.  Memory that cannot be had leaves the tables as they were: false.
bool resize_classic_tables(int64_t megabytes) {
  Hash_table* table = try_new_hash_table(hash_entries(megabytes));
  if (table == nullptr) return false;
  if (!make_worker_tables(int(options.threads), table->entry_count)) {
    delete table;
    return false;
  }
  delete hash_table;
  hash_table = table;
  return true;
}

// The tables of the search in use at `megabytes` (the classic search's for each of `threads`
// workers), made now; false, with the tables as they were, when memory cannot hold them.
bool resize_tables(bool strong, int64_t megabytes) {
  if (strong) {
    if (strong_table.megabytes() == size_t(megabytes)) return true;
    return strong_table.resize(size_t(megabytes));
  }
  if (hash_table->entry_count == hash_entries(megabytes))
    return make_worker_tables(int(options.threads), hash_table->entry_count);
  return resize_classic_tables(megabytes);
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
      if (!resize_tables(options.strong, number)) {
        info_string("setoption: no memory for tables of " + std::to_string(number) +
                    " MB; Hash stays " + std::to_string(options.hash_mb));
        return;
      }
      options.hash_mb = number;
    }
  } else if (key == "search") {
    const std::string answer = lower(value);
    if (answer != "strong" && answer != "classic") {
      info_string("setoption: Search takes Strong or Classic, not '" + value + "'");
      return;
    }
    const bool strong = answer == "strong";
    if (strong != options.strong && !resize_tables(strong, options.hash_mb)) {
      info_string("setoption: no memory for the tables of that search at Hash " +
                  std::to_string(options.hash_mb) + "; Search stays " +
                  (options.strong ? "Strong" : "Classic"));
      return;
    }
    if (!strong && options.multi_pv > 1) {
      info_string("setoption: the classic search gives one line; MultiPV goes back to 1");
      options.multi_pv = 1;
    }
    options.strong = strong;
  } else if (key == "threads") {
    if (!parse_number(value, 1, max_threads(), &number)) {
      info_string("setoption: Threads takes 1 to " + std::to_string(max_threads()) + ", not '" +
                  value + "'");
      return;
    }
    // The strong search's workers share its one table; the classic search's each have one.
    if (!options.strong && !make_worker_tables(int(number), hash_table->entry_count)) {
      info_string("setoption: no memory for the tables of " + std::to_string(number) +
                  " workers; Threads stays " + std::to_string(options.threads));
      return;
    }
    options.threads = number;
  } else if (key == "ponder") {
    const std::string answer = lower(value);
    if (answer != "true" && answer != "false") {
      info_string("setoption: Ponder takes true or false, not '" + value + "'");
      return;
    }
    options.ponder = answer == "true";
  } else if (key == "multipv") {
    if (!parse_number(value, 1, MAX_MULTI_PV, &number)) {
      info_string("setoption: MultiPV takes 1 to " + std::to_string(MAX_MULTI_PV) + ", not '" +
                  value + "'");
      return;
    }
    // The classic search values only the best root move exactly: one line is all it offers.
    if (number > 1 && !options.strong) {
      info_string(
          "setoption: MultiPV above 1 needs the strong search; the classic search "
          "gives one line");
      return;
    }
    options.multi_pv = number;
  } else if (key == "uci_limitstrength") {
    const std::string answer = lower(value);
    if (answer != "true" && answer != "false") {
      info_string("setoption: UCI_LimitStrength takes true or false, not '" + value + "'");
      return;
    }
    options.limit_strength = answer == "true";
  } else if (key == "uci_elo") {
    if (!parse_number(value, MIN_ELO, MAX_ELO, &number)) {
      info_string("setoption: UCI_Elo takes " + std::to_string(MIN_ELO) + " to " +
                  std::to_string(MAX_ELO) + ", not '" + value + "'");
      return;
    }
    options.elo = number;
  } else if (key == "clear hash") {
    strong_table.clear();
    hash_table->clear_hash_table();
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

std::thread searcher;                    // the search thread of the last `go`
std::atomic<bool> stop_search{false};    // set by `stop` and `quit`: the search ends at once
std::atomic<bool> search_done{true};     // the search thread has finished with the game Board
std::atomic<bool> wait_for_stop{false};  // `go infinite` or pondering: bestmove only after
                                         // `stop` (or `ponderhit` when only pondering)

// Pondering: the search's clock stands at the start of the `go` until `ponderhit`, and from
// then on runs on from that start, so that the limits the go line gave count from ponderhit.
std::atomic<bool> pondering{false};    // `go ponder` and no `ponderhit` yet
std::atomic<int64_t> ponder_start{0};  // the go line's moment, the limits' start
std::atomic<int64_t> ponder_shift{0};  // ponderhit's moment less ponder_start

int64_t ponder_clock() {
  if (pondering.load(std::memory_order_acquire)) return ponder_start.load();
  return uci_clock() - ponder_shift.load(std::memory_order_acquire);
}

bool infinite_search = false;  // the running search is `go infinite`

bool searching() { return searcher.joinable() && !search_done.load(); }

// Joins a search thread that has finished or is told to finish.
void join_search(bool stop) {
  if (!searcher.joinable()) return;
  if (stop) stop_search.store(true);
  searcher.join();
}

// A root move and the opponent's reply in UCI text: "e2e4", "e2e4 e7e5".
std::string line_text(int16_t from, int16_t to, int16_t reply_from, int16_t reply_to) {
  std::string text = uci_move_text(game_board, from, to);
  if (reply_from != 0) {
    Board after = game_board;
    make_move(after, Move_elem{from, to, 0, nullptr, nullptr});
    text += ' ';
    text += uci_move_text(after, reply_from, reply_to);
  }
  return text;
}

// The `info` lines of a search: one per iteration, and once the search has run a second the
// root move each worker takes up.  Its clock for `time` and `nps` is the real one from the go
// line (a pondering search's limits see a clock held still).
class Uci_progress final : public Search_progress {
 public:
  explicit Uci_progress(int64_t start) : start_(start) {}

  void library_move_chosen() override { info_string("book move"); }

  void iteration_finished(const Iteration_report& report) override {
    const Move_elem& best = *report.root;
    depth_ = report.depth;
    selective_depth_ = report.selective_depth;
    positions_ = report.positions;
    from_ = best.from;
    to_ = best.to;
    send(line(best.value, best.from, best.to, best.replies ? best.replies->from : 0,
              best.replies ? best.replies->to : 0));
  }

  void candidate_started(int depth, const Move_elem& move, int number) override {
    if (uci_clock() - start_ < 1000) return;
    send("info depth " + std::to_string(depth) + " currmove " +
         uci_move_text(game_board, move.from, move.to) + " currmovenumber " +
         std::to_string(number));
  }

  // After the draw among equal moves: when it picked another than the last line's first move,
  // that move's own line, so that the last line before bestmove begins with the move played.
  void move_chosen(const Turn_result& result) {
    if (!result.searched || depth_ == 0 || (result.from == from_ && result.to == to_)) return;
    send(line(result.value, result.from, result.to, result.reply_from, result.reply_to));
  }

 private:
  // One line of the last iteration's figures for a root move of `value`.
  std::string line(int32_t value, int16_t from, int16_t to, int16_t reply_from,
                   int16_t reply_to) const {
    const int64_t time = uci_clock() - start_;
    std::string text = "info depth ";
    text += std::to_string(depth_);
    // A forced result is a mate: its distance in moves follows from the depth it was found at.
    if (value >= FORCED_VALUE) {
      text += " score mate ";
      text += std::to_string((depth_ + 1) / 2);
    } else if (value <= -FORCED_VALUE) {
      text += " score mate -";
      text += std::to_string(depth_ / 2 > 0 ? depth_ / 2 : 1);
    } else {
      text += " score cp ";
      text += std::to_string(value);
    }
    text += " seldepth ";
    text += std::to_string(selective_depth_ > depth_ ? selective_depth_ : depth_);
    text += " nodes ";
    text += std::to_string(positions_);
    text += " nps ";
    text += std::to_string(positions_ * 1000 / (time > 0 ? time : 1));
    // The search thread's table: its entries stored since it was last cleared.
    text += " hashfull ";
    text += std::to_string(int64_t(hash_table->hashed_boards) * 1000 / hash_table->entry_count);
    text += " time ";
    text += std::to_string(time > 0 ? time : 0);
    text += " pv ";
    text += line_text(from, to, reply_from, reply_to);
    return text;
  }

  const int64_t start_;      // the go line's moment
  int depth_ = 0;            // the last iteration's depth,
  int selective_depth_ = 0;  // the deepest level reached,
  int64_t positions_ = 0;    // the positions evaluated,
  int16_t from_ = 0;         // and the first move of its line
  int16_t to_ = 0;
};

// What a search thread is asked for.
struct Search_request {
  Turn_request turn;                 // library, limits
  std::vector<Uci_move> root_moves;  // `searchmoves`: only these (all when empty)
  int64_t start;                     // the go line's moment
  int mate = 0;                      // `go mate N`: stop at a mate in N (0: not asked)
};

// The candidates kept to the `searchmoves` list; a move of the list that is not legal here is
// reported, and when none of it is, every move stays.
Move_elem* kept_root_moves(Move_elem* root, const std::vector<Uci_move>& wanted) {
  auto listed = [&](const Move_elem& move) {
    for (const Uci_move& m : wanted)
      if (m.from == move.from && m.to == move.to && (m.promotion == 0 || m.promotion == 'q'))
        return true;
    return false;
  };
  for (const Uci_move& m : wanted) {
    bool found = false;
    for (const Move_elem* move = root; move != nullptr && !found; move = move->next)
      found = m.from == move->from && m.to == move->to && (m.promotion == 0 || m.promotion == 'q');
    if (!found) {
      std::string text = uci_move_text(game_board, m.from, m.to);
      if (m.promotion != 0) text = text.substr(0, 4) + m.promotion;
      info_string("go searchmoves: " + text + " is not a move here");
    }
  }
  Move_elem* head = nullptr;
  Move_elem** tail = &head;
  Move_elem* dropped = nullptr;
  for (Move_elem* move = root; move != nullptr;) {
    Move_elem* next = move->next;
    if (listed(*move)) {
      *tail = move;
      tail = &move->next;
    } else {
      move->next = dropped;
      dropped = move;
    }
    move = next;
  }
  *tail = nullptr;
  if (head == nullptr) {
    info_string("go searchmoves: none of the moves is legal; every move is searched");
    // Back in their order: the dropped list is reversed.
    for (Move_elem* move = dropped; move != nullptr;) {
      Move_elem* next = move->next;
      move->next = head;
      head = move;
      move = next;
    }
    return head;
  }
  free_move_list(dropped);
  return head;
}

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

// Limited strength: the strong search on a budget of nodes, four lines, and a random choice
// among those within a margin of the best.  A level from 0 (the weakest) to 800 sets both: the
// budget doubles with every 100 (a thousand nodes at 0) and the margin narrows from 200
// centipawns to none.  Games against an engine at a set strength placed level 200 at about 1520
// and level 800 at about 1910, so the Elo asked for picks the level on that line.
struct Weakening {
  int64_t nodes;   // the budget of one move
  int32_t margin;  // centipawns below the best line that a line may be to be played
};
Weakening weakening_for(int64_t elo) {
  const int64_t level = (elo - MIN_ELO) * 8 / 5;  // 0 at MIN_ELO, 800 at MAX_ELO
  return {int64_t(1000.0 * std::pow(2.0, double(level) / 100.0)), int32_t((800 - level) / 4)};
}
constexpr int WEAKENED_LINES = 4;

// The strong search's move: the library first, then the search; "0000" with no legal move.
// The expected reply follows as " ponder Y" when the line has one.
std::string strong_move(const Search_request& search) {
  const Turn_request& request = search.turn;
  Move_elem* chosen = nullptr;
  if (request.library != nullptr && lookup_library(*request.library, game_board, &chosen) &&
      chosen != nullptr) {
    const std::string text = uci_move_text(game_board, chosen->from, chosen->to);
    free_move(chosen);
    info_string("book move");
    return text;
  }
  Strong_limits limits;
  limits.max_depth = request.limits.max_depth;
  limits.clock = request.limits.clock;
  limits.start = request.limits.start;
  limits.optimum = request.limits.limit;
  limits.hard_limit = request.limits.hard_limit;
  // Within the hard limit, a move of the strong search takes at most two and a half shares, so
  // that the moves before a time control keep some of the clock.
  if (limits.optimum != NO_TIME_LIMIT && limits.optimum < limits.hard_limit / 2)
    limits.hard_limit = std::min(limits.hard_limit, limits.optimum * 5 / 2);
  limits.node_limit = request.limits.node_limit;
  limits.stop = request.limits.stop;
  limits.threads = request.limits.threads;
  limits.game_keys = uci_game_keys();
  limits.fifty_count = fifty_move_count;
  limits.multipv = int(options.multi_pv);
  limits.mate = search.mate;
  const Weakening weakening = weakening_for(options.elo);
  if (options.limit_strength) {
    limits.node_limit = std::min(limits.node_limit, weakening.nodes);
    limits.multipv = std::max(limits.multipv, WEAKENED_LINES);
  }
  if (!search.root_moves.empty()) {
    // The listed moves that are legal here (each one that is not reported), as the classic
    // search keeps them.
    Move_elem* kept = computer_candidates(game_board);
    if (kept != nullptr) kept = kept_root_moves(kept, search.root_moves);
    for (const Move_elem* m = kept; m != nullptr; m = m->next)
      limits.search_moves.push_back({m->from, m->to});
    free_root_list(kept);
  }
  Strong_uci_progress progress;
  const Strong_result result = strong_search(game_board, limits, strong_table, &progress);
  if (result.best.from == 0) return "0000";
  if (options.limit_strength && weakening.margin > 0 && result.lines.size() > 1) {
    // One of the lines near the best, drawn at random; its line is the last one reported.
    size_t near = 1;
    while (near < result.lines.size() &&
           result.lines[near].second >= result.lines[0].second - weakening.margin &&
           std::abs(result.lines[near].second) < MATE_IN_MAX_PLY)
      ++near;
    const auto& [move, value] = result.lines[size_t(random_number()) % near];
    if (!(move == result.best)) {
      const std::string text = uci_move_text(game_board, move.from, move.to);
      send("info depth " + std::to_string(result.depth) + " score cp " + std::to_string(value) +
           " nodes " + std::to_string(result.nodes) + " pv " + text);
      return text;
    }
  }
  std::string text = uci_move_text(game_board, result.best.from, result.best.to);
  if (result.ponder.from != 0) {
    Board after = game_board;
    make_move(after, Move_elem{result.best.from, result.best.to, 0, nullptr, nullptr});
    text += " ponder " + uci_move_text(after, result.ponder.from, result.ponder.to);
  }
  return text;
}

// The thread's work: the candidates, the choice and `bestmove` (after `stop` under infinite,
// after `ponderhit` or `stop` while pondering), with the reply the search expects as the move to
// ponder on.
void search_thread(Search_request request) {
  std::string best = "0000";
  if (options.strong) {
    best = strong_move(request);
    while (wait_for_stop.load() && !stop_search.load())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    search_done.store(true);
    send("bestmove " + best);
    return;
  }
  Move_elem* root = computer_candidates(game_board);
  if (root != nullptr) {
    if (!request.root_moves.empty()) root = kept_root_moves(root, request.root_moves);
    // The table and killers start empty, as for every move of the console's computer.
    hash_table->clear_hash_table();
    Uci_progress progress(request.start);
    Turn_request turn = request.turn;
    turn.table = hash_table;
    const Turn_result result = choose_computer_move(game_board, root, turn, &progress);
    progress.move_chosen(result);
    best = uci_move_text(game_board, result.from, result.to);
    if (result.reply_from != 0) {
      Board after = game_board;
      make_move(after, Move_elem{result.from, result.to, 0, nullptr, nullptr});
      best += " ponder " + uci_move_text(after, result.reply_from, result.reply_to);
    }
  }
  while (wait_for_stop.load() && !stop_search.load())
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
  int64_t mate = NOT_GIVEN;                  // mate in this many moves: 2 * mate - 1 plies
  bool infinite = false;
  bool ponder = false;                 // search as infinite until ponderhit
  std::vector<Uci_move> search_moves;  // only these root moves (all when empty)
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
      {"mate", &go.mate, 1},
  };
  auto find = [&](const std::string& word) -> const Numbered* {
    for (const Numbered& entry : numbered)
      if (word == entry.word) return &entry;
    return nullptr;
  };
  auto flag = [](const std::string& word) {
    return word == "infinite" || word == "ponder" || word == "searchmoves";
  };
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "infinite") {
      go.infinite = true;
      continue;
    }
    if (word == "ponder") {
      go.ponder = true;
      continue;
    }
    if (word == "searchmoves") {
      // The moves run up to the next word that is no move text.
      Uci_move move;
      while (i + 1 < words.size() && parse_uci_move(words[i + 1], &move)) {
        go.search_moves.push_back(move);
        ++i;
      }
      if (go.search_moves.empty()) info_string("go: searchmoves without moves");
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
      if (has_next && find(words[i + 1]) == nullptr && !flag(words[i + 1])) ++i;
      continue;
    }
    *entry->target = value;
    ++i;
  }
  return go;
}

// The time rules of the console's computer in milliseconds, less the overhead, with a hard
// limit that the clock can always pay: at most four times T, and never more than nine tenths of
// what the clock holds.  `go mate N` searches at most 2N - 1 plies, where a mate in N shows; the
// deepening stops at the first forced result.
Search_limits limits_for(const Go_words& go, int side, int64_t now) {
  Search_limits limits{};
  const int64_t deepest = options.strong ? MAX_STRONG_DEPTH : MAX_SEARCH_DEPTH;
  int64_t depth = go.depth == NOT_GIVEN ? deepest : go.depth;
  // A mate in N shows within 2N - 1 plies; each search stops at a mate it finds.
  if (go.mate != NOT_GIVEN && 2 * go.mate - 1 < depth) depth = 2 * go.mate - 1;
  limits.max_depth = depth >= deepest ? int(deepest) : depth < 1 ? 1 : int(depth);
  limits.clock = go.ponder ? ponder_clock : uci_clock;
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
  if (options.strong && strong_table.megabytes() == 0 && !strong_table.resize(size_t(options.hash_mb)))
    info_string("no memory for a table of " + std::to_string(options.hash_mb) + " MB");
  Search_request request;
  // The library knows nothing of a searchmoves list: with one, the search chooses.
  request.turn.library =
      options.own_book && book_loaded && parsed.search_moves.empty() ? &opening_library : nullptr;
  request.turn.limits = limits_for(parsed, game_board.side_to_move, now);
  request.root_moves = parsed.search_moves;
  request.start = now;
  request.mate = parsed.mate != NOT_GIVEN && parsed.mate < 1000 ? int(parsed.mate) : 0;
  ponder_start.store(now);
  ponder_shift.store(0);
  pondering.store(parsed.ponder);
  wait_for_stop.store(parsed.infinite || parsed.ponder);
  infinite_search = parsed.infinite;
  stop_search.store(false);
  search_done.store(false);
  searcher = std::thread(search_thread, std::move(request));
}

// `ponderhit`: the move pondered on was played; the clock starts now and the search goes on
// under the go line's limits (an infinite one still waits for stop).
void ponder_hit() {
  if (!searching() || !pondering.load()) return;
  ponder_shift.store(uci_clock() - ponder_start.load(), std::memory_order_release);
  pondering.store(false, std::memory_order_release);
  if (!infinite_search) wait_for_stop.store(false);
}

// ---- Debugging: the board and the static value.

// `d`: the board drawn rank 8 first, then its FEN.
void show_board() {
  for (int rank = 8; rank >= 1; --rank) {
    std::string row = std::to_string(rank);
    for (int file = 1; file <= 8; ++file) {
      const int16_t cell = game_board.squares[make_square(file, rank)];
      row += ' ';
      row += cell == EMPTY ? '.' : piece_letter(cell);
    }
    send(row);
  }
  send("  a b c d e f g h");
  send("Fen: " + write_fen(game_board, fifty_move_count, move_number));
  char key[32];
  std::snprintf(key, sizeof key, "Key: %016llX",
                static_cast<unsigned long long>(position_key(game_board)));
  send(key);
}

// `eval`: the static value for the side to move, with the terms the Board holds ready: the
// material and the pawn files; the other terms (pieces, castling, centre, exchanges) together.
void show_evaluation() {
  const int side = game_board.side_to_move;
  const int32_t total = evaluate_position(game_board, side);
  const int32_t material =
      game_board.total_piece_value[side] - game_board.total_piece_value[1 - side];
  const int32_t pawn_files =
      side == WHITE ? game_board.pawn_structure_value : -game_board.pawn_structure_value;
  const std::string mover = side == WHITE ? "White" : "Black";
  send("Material     " + std::to_string(material));
  send("Pawn files   " + std::to_string(pawn_files));
  send("Other terms  " + std::to_string(total - material - pawn_files));
  send("Total        " + std::to_string(total) + " (points for " + mover + ", to move)");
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

void run_uci_bench() {
  const Bench_result result = run_bench();
  if (!result.ran) {
    info_string("bench: no memory for its table");
    return;
  }
  const int64_t time = result.milliseconds > 0 ? result.milliseconds : 1;
  send("Total time (ms): " + std::to_string(result.milliseconds));
  send("Nodes searched: " + std::to_string(result.nodes));
  send("Nodes/second: " + std::to_string(result.nodes * 1000 / time));
}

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
      send("id name Kestran " KESTRAN_VERSION);
      send("id author the Kestran developers");
      print_options();
      send("uciok");
      continue;
    }
    if (command == "stop") {
      join_search(true);
      continue;
    }
    if (command == "ponderhit") {
      ponder_hit();
      continue;
    }
    if (command == "debug" || command == "register") continue;  // nothing to debug or register

    // 3. Not during a search.
    if (command == "position" || command == "go" || command == "setoption" ||
        command == "ucinewgame" || command == "d" || command == "eval" || command == "bench") {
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
      seed_choices();
    } else if (command == "d") {
      show_board();
    } else if (command == "eval") {
      show_evaluation();
    } else if (command == "bench") {
      run_uci_bench();
    } else {
      info_string("unknown command: " + command);
    }
  }
  // The end: a running search is stopped and its bestmove written first.
  join_search(true);
}
