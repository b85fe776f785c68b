// The UCI protocol.  The reading thread answers every command; `go` hands the game Board to a
// search thread, and until that thread has written its `bestmove` the reading thread touches
// nothing of the game (it only answers `isready`, `uci`, `stop`, `ponderhit` and `quit`).  The
// tables are made when `Hash` or `Threads` is set, never inside a search.
#include "uci/engine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "board/make_move.h"
#include "board/platform.h"
#include "board/squares.h"
#include "board/zobrist.h"
#include "eval/evaluate.h"
#include "eval/strong_eval.h"
#include "game/clock.h"
#include "game/computer_turn.h"
#include "game/program.h"
#include "library/library_location.h"
#include "library/opening_library.h"
#include "movegen/fen.h"
#include "movegen/move_list.h"
#include "search/alpha_beta.h"
#include "search/hash_table.h"
#include "search/search.h"
#include "search/transposition.h"
#include "uci/bench.h"
#include "uci/option_table.h"
#include "uci/position.h"
#include "uci/words.h"

#ifndef KESTRAN_VERSION
#define KESTRAN_VERSION "0"
#endif

namespace {

// ---- Output: whole lines, from either thread, never interleaved.

std::mutex output_mutex;  // held while a line is written

std::function<void(const std::string&)> output_reader;  // set_uci_output's reader, if any

void send(const std::string& line) {
  if (output_reader) {
    output_reader(line);
    return;
  }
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
constexpr int64_t MAX_MULTI_PV = 16;           // the most lines MultiPV offers
constexpr int64_t MIN_ELO = 1400;  // UCI_Elo's range: the strengths that games have measured
constexpr int64_t MAX_ELO = 1900;

constexpr const char* DEFAULT_BOOK_FILE = "openlibr.bok";  // BookFile unless set

constexpr int64_t STRONG_SEARCH = 0;   // the Search option's choices, as listed: the strong search
constexpr int64_t CLASSIC_SEARCH = 1;  // and the classic one

// The options in force, each held in the field its row of the table names, which also gives
// its default.
struct Options {
  bool own_book;          // OwnBook: play library moves
  std::string book_file;  // BookFile: the library file, from the working directory
  int64_t move_overhead;  // Move Overhead: milliseconds kept back from every clock
  int64_t seed;           // Seed: of the random choices; 0: seeded from the clock
  int64_t hash_mb;        // Hash: size of the transposition table
  int64_t threads;        // Threads: workers sharing out the root moves
  int64_t search;         // Search: STRONG_SEARCH or CLASSIC_SEARCH
  bool ponder;            // Ponder: the GUI's setting; go ponder is taken anyway
  int64_t multi_pv;       // MultiPV: root moves reported with their lines
  bool limit_strength;    // UCI_LimitStrength: play at UCI_Elo
  int64_t elo;            // UCI_Elo: the strength asked for
};

// The most workers the Threads option takes: one per hardware thread (at least one).
int64_t max_threads() {
  const unsigned count = std::thread::hardware_concurrency();
  return count == 0 ? 1 : int64_t(count);
}

Options options;  // the options in force

bool book_stale = true;    // the library does not yet hold options.book_file
bool book_loaded = false;  // the library holds the file's lines

// Entries of each of `threads` classic workers' tables that share `megabytes` between them (the
// console's 100000 entries per DEFAULT_HASH_MB); one worker has them all.
int32_t hash_entries(int64_t megabytes, int64_t threads) {
  return int32_t(std::max<int64_t>(
      1, int64_t(HASH_ENTRIES) * megabytes / DEFAULT_HASH_MB / std::max<int64_t>(1, threads)));
}

// The tables of the search in use at `megabytes` for `threads` workers: the strong search's one
// shared table, or the classic search's table and one for each further worker, sharing the
// megabytes between them.  Made now, so that no search spends its time on them; memory that
// cannot be had leaves the tables as they were: false.
bool resize_tables(Program& program, bool strong, int64_t megabytes, int64_t threads) {
  if (strong) {
    if (program.strong_table.megabytes() == size_t(megabytes)) return true;
    return program.strong_table.resize(size_t(megabytes));
  }
  const int32_t entries = hash_entries(megabytes, threads);
  if (program.hash_table->entry_count == entries) return make_worker_tables(int(threads), entries);
  Hash_table* table = try_new_hash_table(entries);
  if (table == nullptr) return false;
  if (!make_worker_tables(int(threads), entries)) {
    delete table;
    return false;
  }
  program.hash_table.reset(table);
  return true;
}

// The seed of the random choices: `seed`, or the clock when it is 0.
unsigned choice_seed(int64_t seed) {
  return seed != 0 ? unsigned(seed) : unsigned(wall_clock_seconds());
}

// Seeds the random choices: the Seed option, or the clock when it is 0.
void seed_choices() { seed_random(choice_seed(options.seed)); }

// ---- What a new value of an option does (the actions of the table's rows): each runs before
// the value is stored, and refuses it with one line that says why.

// BookFile: the file is read at the next `isready` or `go`.
bool book_file_set(Program&, const Option_value&) {
  book_stale = true;
  return true;
}

// Seed: the random choices seeded afresh.
bool seed_set(Program&, const Option_value& value) {
  seed_random(choice_seed(value.number));
  return true;
}

// Hash: the tables of the search in use made at the new size now.
bool hash_set(Program& program, const Option_value& value) {
  if (value.number == options.hash_mb) return true;
  if (!resize_tables(program, options.search == STRONG_SEARCH, value.number, options.threads)) {
    info_string("setoption: no memory for tables of " + std::to_string(value.number) +
                " MB; Hash stays " + std::to_string(options.hash_mb));
    return false;
  }
  return true;
}

// Search: the other search's tables made now; the classic search offers one line.
bool search_set(Program& program, const Option_value& value) {
  const bool strong = value.number == STRONG_SEARCH;
  const bool was_strong = options.search == STRONG_SEARCH;
  if (strong != was_strong && !resize_tables(program, strong, options.hash_mb, options.threads)) {
    info_string("setoption: no memory for the tables of that search at Hash " +
                std::to_string(options.hash_mb) + "; Search stays " +
                (was_strong ? "Strong" : "Classic"));
    return false;
  }
  if (!strong && options.multi_pv > 1) {
    info_string("setoption: the classic search gives one line; MultiPV goes back to 1");
    options.multi_pv = 1;
  }
  return true;
}

// Threads: the strong search's workers share its one table; the classic search's each have one,
// their share of Hash, made now.
bool threads_set(Program& program, const Option_value& value) {
  if (options.search == CLASSIC_SEARCH &&
      !resize_tables(program, false, options.hash_mb, value.number)) {
    info_string("setoption: no memory for the tables of " + std::to_string(value.number) +
                " workers; Threads stays " + std::to_string(options.threads));
    return false;
  }
  return true;
}

// MultiPV: the classic search values only the best root move exactly, so one line is all it
// offers.
bool multi_pv_set(Program&, const Option_value& value) {
  if (value.number > 1 && options.search == CLASSIC_SEARCH) {
    info_string(
        "setoption: MultiPV above 1 needs the strong search; the classic search "
        "gives one line");
    return false;
  }
  return true;
}

// Clear Hash: both searches' tables emptied (every search starts with killers of its own).
bool clear_hash_pressed(Program& program, const Option_value&) {
  program.strong_table.clear();
  program.hash_table->clear_hash_table();
  return true;
}

// ---- The table: every option, in the order `uci` lists them.  (Its rows keep their own layout.)
// clang-format off
const Uci_option OPTIONS[] = {
    {.name = "OwnBook", .type = Option_type::check, .default_number = 1,
     .flag = &options.own_book},
    {.name = "BookFile", .type = Option_type::string, .default_text = DEFAULT_BOOK_FILE,
     .text = &options.book_file, .action = book_file_set},
    {.name = "Move Overhead", .type = Option_type::spin, .default_number = DEFAULT_MOVE_OVERHEAD,
     .min = 0, .max = MAX_MOVE_OVERHEAD, .number = &options.move_overhead},
    {.name = "Seed", .type = Option_type::spin, .default_number = 0, .min = 0, .max = MAX_SEED,
     .number = &options.seed, .action = seed_set},
    {.name = "Hash", .type = Option_type::spin, .default_number = DEFAULT_HASH_MB, .min = 1,
     .max = MAX_HASH_MB, .number = &options.hash_mb, .action = hash_set},
    {.name = "Threads", .type = Option_type::spin, .default_number = 1, .min = 1,
     .max_of = max_threads, .number = &options.threads, .action = threads_set},
    {.name = "Search", .type = Option_type::combo, .default_number = STRONG_SEARCH,
     .choices = {"Strong", "Classic"}, .number = &options.search, .action = search_set},
    {.name = "Ponder", .type = Option_type::check, .default_number = 0, .flag = &options.ponder},
    {.name = "MultiPV", .type = Option_type::spin, .default_number = 1, .min = 1,
     .max = MAX_MULTI_PV, .number = &options.multi_pv, .action = multi_pv_set},
    {.name = "Clear Hash", .type = Option_type::button, .action = clear_hash_pressed},
    {.name = "UCI_LimitStrength", .type = Option_type::check, .default_number = 0,
     .flag = &options.limit_strength},
    {.name = "UCI_Elo", .type = Option_type::spin, .default_number = MAX_ELO, .min = MIN_ELO,
     .max = MAX_ELO, .number = &options.elo},
};
// clang-format on
// The options start at their defaults, before anything reads them.
[[maybe_unused]] const bool options_at_defaults = (set_option_defaults(OPTIONS), true);

void print_options() {
  for (const Uci_option& option : OPTIONS) send(option_line(option));
}

// Reads the library file when it is wanted and not yet read; a file that cannot be read gives
// one line and the engine plays on without a library.
void refresh_book(Program& program) {
  if (!options.own_book || !book_stale) return;
  book_stale = false;
  book_loaded = false;
  if (options.book_file.empty()) {
    program.opening_library.load_text("", 0, nullptr);
    return;
  }
  // The file the name stands for: the usual name is looked for where the program is installed
  // too, when the working folder has none.
  const Library_file file = find_library_file(options.book_file);
  const std::string& path = file.path;
  if (path.empty()) {
    info_string("no book: " + options.book_file +
                " is neither in the working folder nor installed");
    return;
  }
  // A folder opens like an empty file: it is no library.
  if (!file.readable) {
    program.opening_library.load_text("", 0, nullptr);
    info_string("no book: cannot open " + path);
    return;
  }
  const Library_result result = program.opening_library.load_file(path.c_str(), nullptr);
  book_loaded = result.outcome == Library_outcome::loaded;
  std::string why;
  if (result.outcome == Library_outcome::no_file) why = "cannot open " + path;
  if (result.outcome == Library_outcome::out_of_memory) why = "out of memory";
  if (result.outcome == Library_outcome::bad_file) {
    why = result.report;
    for (char& c : why)
      if (c == '\n') c = ' ';
    while (!why.empty() && why.back() == ' ') why.pop_back();
    program.opening_library.load_text("", 0, nullptr);  // none of a broken file is used
  }
  if (!book_loaded) info_string("no book: " + why);
}

// `setoption name N [value V]`; `words` are the words of `line`.
void set_option(Program& program, const std::string& line, const std::vector<std::string>& words) {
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

  // 2. The option's row: the value read as its type says, then the row's action and the store.
  const Uci_option* option = find_option(OPTIONS, name);
  if (option == nullptr) {
    info_string("setoption: no such option: " + name);
    return;
  }
  Option_value read;
  std::string why;
  if (!read_option_value(*option, has_value, value, &read, &why)) {
    info_string("setoption: " + why);
    return;
  }
  set_option_value(program, *option, read);
}

// ---- The search thread.

// Milliseconds of a steady clock, for the search's time rules.
int64_t uci_clock() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The search thread of the last `go`; never destroyed, so that a program end from within a
// search (out of memory) ends the program with its message rather than aborting it.
std::thread& searcher = *new std::thread;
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

// A search that had to run on the reading thread (no thread could be had for it) and would have
// waited for `stop` (or `ponderhit`) holds its bestmove back until then.
std::string held_bestmove;    // its move
bool holding = false;         // a bestmove is held back
bool held_pondering = false;  // it was a pondering search: `ponderhit` writes it too

// Writes a held bestmove.
void release_held_bestmove() {
  if (!holding) return;
  holding = false;
  send("bestmove " + held_bestmove);
}

bool searching() { return holding || (searcher.joinable() && !search_done.load()); }

// Joins a search thread that has finished or is told to finish; told to, a bestmove held back
// is written.
void join_search(bool stop) {
  if (stop) release_held_bestmove();
  if (!searcher.joinable()) return;
  if (stop) stop_search.store(true);
  searcher.join();
}

// A root move and the opponent's reply in UCI text: "e2e4", "e2e4 e7e5".
std::string line_text(const Board& game_board, int16_t from, int16_t to, int16_t reply_from,
                      int16_t reply_to) {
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
  Uci_progress(const Board& game_board, const Hash_table& table, int64_t start)
      : game_board_(game_board), table_(table), start_(start) {}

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
         uci_move_text(game_board_, move.from, move.to) + " currmovenumber " +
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
    text += std::to_string(int64_t(table_.hashed_boards) * 1000 / table_.entry_count);
    text += " time ";
    text += std::to_string(time > 0 ? time : 0);
    text += " pv ";
    text += line_text(game_board_, from, to, reply_from, reply_to);
    return text;
  }

  const Board& game_board_;  // the position searched
  const Hash_table& table_;  // the table the search fills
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
  int64_t budget = NO_TIME_LIMIT;    // the most the strong search may take of the clock
};

// The candidates kept to the `searchmoves` list; a move of the list that is not legal here is
// reported, and when none of it is, every move stays.
Move_elem* kept_root_moves(const Board& game_board, Move_elem* root,
                           const std::vector<Uci_move>& wanted) {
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

// The `info` lines of the strong search.  Their `time` and `nps` count on the real clock from
// the go line, as the classic search's do (a pondering search's limits see a clock held still
// until ponderhit).
class Strong_uci_progress final : public Strong_progress {
 public:
  Strong_uci_progress(const Board& game_board, int64_t start)
      : game_board_(game_board), start_(start) {}
  void line_finished(const Strong_report& report) override {
    std::string line = "info depth " + std::to_string(report.depth) + " seldepth " +
                       std::to_string(report.seldepth) + " multipv " +
                       std::to_string(report.multipv) + score_text(report.value);
    const int64_t time = std::max<int64_t>(uci_clock() - start_, 0);
    line += " nodes " + std::to_string(report.nodes) + " nps " +
            std::to_string(report.nodes * 1000 / (time > 0 ? time : 1)) + " hashfull " +
            std::to_string(report.hashfull) + " time " + std::to_string(time) + " pv";
    Board board = game_board_;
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
         uci_move_text(game_board_, move.from, move.to) + " currmovenumber " +
         std::to_string(number));
  }

 private:
  // " score cp V", or " score mate N" with N the moves to mate (negative when being mated).
  static std::string score_text(int value) {
    if (value >= MATE_IN_MAX_PLY) return " score mate " + std::to_string((MATE - value + 1) / 2);
    if (value <= -MATE_IN_MAX_PLY) return " score mate -" + std::to_string((MATE + value) / 2);
    return " score cp " + std::to_string(value);
  }

  const Board& game_board_;  // the position searched
  const int64_t start_;      // the go line's moment, on uci_clock
};

// One line when fewer workers searched than Threads asked for: the system could not start a
// thread for each.
void report_threads(int ran, int asked) {
  if (ran <= 0 || ran >= asked) return;
  info_string("only " + std::to_string(ran) + " of " + std::to_string(asked) +
              " search threads could be started");
}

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
std::string strong_move(Program& program, const Search_request& search) {
  const Turn_request& request = search.turn;
  Move_elem* chosen = nullptr;
  if (request.library != nullptr && lookup_library(*request.library, program.game_board, &chosen) &&
      chosen != nullptr) {
    const std::string text = uci_move_text(program.game_board, chosen->from, chosen->to);
    free_move(chosen);
    info_string("book move");
    return text;
  }
  Strong_limits limits;
  limits.max_depth = request.limits.max_depth;
  limits.clock = request.limits.clock;
  limits.start = request.limits.start;
  const Strong_time move_time = strong_time(request.limits, search.budget);
  limits.optimum = move_time.optimum;
  limits.hard_limit = move_time.hard_limit;
  limits.node_limit = request.limits.node_limit;
  limits.stop = request.limits.stop;
  limits.threads = request.limits.threads;
  limits.game_keys = program.history.position_keys;
  limits.fifty_count = program.history.fifty_move_count;
  limits.multipv = int(options.multi_pv);
  limits.mate = search.mate;
  limits.leave_helpers = &program.strong_helpers;  // waited for once bestmove is out
  const Weakening weakening = weakening_for(options.elo);
  if (options.limit_strength) {
    limits.node_limit = std::min(limits.node_limit, weakening.nodes);
    limits.multipv = std::max(limits.multipv, WEAKENED_LINES);
  }
  if (!search.root_moves.empty()) {
    // The listed moves that are legal here (each one that is not reported), as the classic
    // search keeps them.
    Move_elem* kept = computer_candidates(program.game_board);
    if (kept != nullptr) kept = kept_root_moves(program.game_board, kept, search.root_moves);
    for (const Move_elem* m = kept; m != nullptr; m = m->next)
      limits.search_moves.push_back({m->from, m->to});
    free_root_list(kept);
  }
  Strong_uci_progress progress(program.game_board, search.start);
  const Strong_result result =
      strong_search(program.game_board, limits, program.strong_table, &progress);
  if (result.threads == 0)
    info_string("no memory for the search; the first legal move is played");
  else
    report_threads(result.threads, limits.threads);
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
      const std::string text = uci_move_text(program.game_board, move.from, move.to);
      send("info depth " + std::to_string(result.depth) + " score cp " + std::to_string(value) +
           " nodes " + std::to_string(result.nodes) + " pv " + text);
      return text;
    }
  }
  std::string text = uci_move_text(program.game_board, result.best.from, result.best.to);
  if (result.ponder.from != 0) {
    Board after = program.game_board;
    make_move(after, Move_elem{result.best.from, result.best.to, 0, nullptr, nullptr});
    text += " ponder " + uci_move_text(after, result.ponder.from, result.ponder.to);
  }
  return text;
}

// The move chosen for the request in UCI text, with " ponder Y" when the search expects a reply
// to ponder on; "0000" with no legal move.
std::string chosen_move(Program& program, const Search_request& request) {
  if (options.search == STRONG_SEARCH) return strong_move(program, request);
  std::string best = "0000";
  Move_elem* root = computer_candidates(program.game_board);
  if (root != nullptr) {
    if (!request.root_moves.empty())
      root = kept_root_moves(program.game_board, root, request.root_moves);
    // The table and killers start empty, as for every move of the console's computer.
    program.hash_table->clear_hash_table();
    Uci_progress progress(program.game_board, *program.hash_table, request.start);
    Turn_request turn = request.turn;
    turn.table = program.hash_table.get();
    const Turn_result result = choose_computer_move(program.game_board, root, turn, &progress);
    progress.move_chosen(result);
    report_threads(result.workers_short, turn.limits.threads);
    best = uci_move_text(program.game_board, result.from, result.to);
    if (result.reply_from != 0) {
      Board after = program.game_board;
      make_move(after, Move_elem{result.from, result.to, 0, nullptr, nullptr});
      best += " ponder " + uci_move_text(after, result.reply_from, result.reply_to);
    }
  }
  return best;
}

// The thread's work: the choice and `bestmove` (after `stop` under infinite, after `ponderhit`
// or `stop` while pondering).
void search_thread(Program& program, Search_request request) {
  const std::string best = chosen_move(program, request);
  while (wait_for_stop.load() && !stop_search.load())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  search_done.store(true);
  send("bestmove " + best);
  program.strong_helpers.finish();
}

// When no thread can be had for the search, it runs on the reading thread, which reads nothing
// until it ends: a search that the go line gives no time of its own (infinite, pondering, or a
// depth, nodes or mate alone) stops after READING_THREAD_MS, a pondering one counts its clock
// from now as if ponderhit had come, and a bestmove that waits for `stop` (or `ponderhit`) is held
// back (held_bestmove) until that comes.
constexpr int64_t READING_THREAD_MS = 1000;

void search_on_reading_thread(Program& program, Search_request request, bool ponder) {
  Search_limits& limits = request.turn.limits;
  std::string note = "go: no thread could be started for the search; it runs on the reading thread";
  if (limits.hard_limit == NO_TIME_LIMIT) {
    limits.hard_limit = READING_THREAD_MS;
    limits.allotment = std::min(limits.allotment, READING_THREAD_MS);
    note += " for at most " + std::to_string(READING_THREAD_MS) + " ms";
  }
  info_string(note);
  pondering.store(false);
  const std::string best = chosen_move(program, request);
  search_done.store(true);
  if (wait_for_stop.load() && !stop_search.load()) {
    held_bestmove = best;
    holding = true;
    held_pondering = ponder;
  } else {
    send("bestmove " + best);
  }
  program.strong_helpers.finish();
}

// ---- `go`.

// The words of a `go` line: the limits the game's time rules take, and the root moves.
struct Go_words : Go_limits {
  std::vector<Uci_move> search_moves;  // only these root moves (all when empty)
};

// Reads the words of a go line into *go; false, with *why naming the word, when one cannot be
// read: an unknown word, a number missing or below its least, `searchmoves` without a move.  A
// number above its largest (of any number of digits) is taken as the largest.
bool read_go(const std::vector<std::string>& words, Go_words* go, std::string* why) {
  // The words that take a number, where it goes and its least value.
  struct Numbered {
    const char* word;
    int64_t* target;
    int64_t least;
  };
  const Numbered numbered[] = {
      {"wtime", &go->time[WHITE], INT32_MIN},
      {"btime", &go->time[BLACK], INT32_MIN},
      {"winc", &go->increment[WHITE], 0},
      {"binc", &go->increment[BLACK], 0},
      {"movestogo", &go->moves_to_go, 1},
      {"movetime", &go->move_time, INT32_MIN},
      {"depth", &go->depth, 0},
      {"nodes", &go->nodes, 0},
      {"mate", &go->mate, 1},
  };
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "infinite") {
      go->infinite = true;
      continue;
    }
    if (word == "ponder") {
      go->ponder = true;
      continue;
    }
    if (word == "searchmoves") {
      // The moves run up to the next word that is no move text.
      Uci_move move;
      const size_t before = go->search_moves.size();
      while (i + 1 < words.size() && parse_uci_move(words[i + 1], &move)) {
        go->search_moves.push_back(move);
        ++i;
      }
      if (go->search_moves.size() == before) {
        *why = "searchmoves without moves";
        return false;
      }
      continue;
    }
    const Numbered* entry = nullptr;
    for (const Numbered& candidate : numbered)
      if (word == candidate.word) entry = &candidate;
    if (entry == nullptr) {
      *why = "unknown word " + word;
      return false;
    }
    int64_t value = 0;
    const Bounded_number reading =
        i + 1 < words.size()
            ? read_bounded_number(words[i + 1], entry->least, INT64_MAX / 1000, &value)
            : Bounded_number::none;
    if (reading == Bounded_number::none) {
      *why = word + " needs a number";
      return false;
    }
    if (reading == Bounded_number::below) {
      *why = word + " takes at least " + std::to_string(entry->least) + ", not " + words[i + 1];
      return false;
    }
    *entry->target = value;
    ++i;
  }
  return true;
}

// The game's rules for `go` on the engine's clock (held still while pondering) from `now`, with
// the engine's stop flag and its workers.
Search_limits limits_for(const Go_words& go, int side, int64_t now) {
  const int deepest = options.search == STRONG_SEARCH ? MAX_STRONG_DEPTH : MAX_SEARCH_DEPTH;
  Search_limits limits = go_search_limits(go, side, deepest, options.move_overhead);
  limits.clock = go.ponder ? ponder_clock : uci_clock;
  limits.start = now;
  limits.stop = &stop_search;
  limits.threads = int(options.threads);
  return limits;
}

void go(Program& program, const std::vector<std::string>& words) {
  const int64_t now = uci_clock();
  Go_words parsed;
  std::string why;
  if (!read_go(words, &parsed, &why)) {
    info_string("go refused: " + why);
    return;
  }
  join_search(false);
  refresh_book(program);
  if (options.search == STRONG_SEARCH && program.strong_table.megabytes() == 0 &&
      !program.strong_table.resize(size_t(options.hash_mb)))
    info_string("no memory for a table of " + std::to_string(options.hash_mb) + " MB");
  Search_request request;
  // The library knows nothing of a searchmoves list: with one, the search chooses.
  request.turn.library = options.own_book && book_loaded && parsed.search_moves.empty()
                             ? &program.opening_library
                             : nullptr;
  request.turn.limits = limits_for(parsed, program.game_board.side_to_move, now);
  request.root_moves = parsed.search_moves;
  request.start = now;
  request.mate = parsed.mate != GO_NOT_GIVEN && parsed.mate < 1000 ? int(parsed.mate) : 0;
  request.budget = control_budget(parsed, program.game_board.side_to_move, options.move_overhead);
  ponder_start.store(now);
  ponder_shift.store(0);
  pondering.store(parsed.ponder);
  wait_for_stop.store(parsed.infinite || parsed.ponder);
  infinite_search = parsed.infinite;
  stop_search.store(false);
  search_done.store(false);
  try {
    searcher = std::thread(search_thread, std::ref(program), request);
  } catch (const std::exception&) {
    search_on_reading_thread(program, std::move(request), parsed.ponder);
  }
}

// `ponderhit`: the move pondered on was played; the clock starts now and the search goes on
// under the go line's limits (an infinite one still waits for stop).
void ponder_hit() {
  if (holding && held_pondering && !infinite_search) release_held_bestmove();
  if (!searching() || !pondering.load()) return;
  ponder_shift.store(uci_clock() - ponder_start.load(), std::memory_order_release);
  pondering.store(false, std::memory_order_release);
  if (!infinite_search) wait_for_stop.store(false);
}

// ---- Debugging: the board and the static value.

// `d`: the board drawn rank 8 first, then its FEN.
void show_board(const Program& program) {
  for (int rank = 8; rank >= 1; --rank) {
    std::string row = std::to_string(rank);
    for (int file = 1; file <= 8; ++file) {
      const int16_t cell = program.game_board.squares[make_square(file, rank)];
      row += ' ';
      row += cell == EMPTY ? '.' : piece_letter(cell);
    }
    send(row);
  }
  send("  a b c d e f g h");
  send("Fen: " + write_fen(program.game_board, program.history.fifty_move_count,
                           program.history.move_number));
  char key[32];
  std::snprintf(key, sizeof key, "Key: %016llX",
                static_cast<unsigned long long>(position_key(program.game_board)));
  send(key);
}

// `eval` under the strong search: its evaluation term by term, each as White's and Black's
// middlegame and endgame sums, then the phase and the endgame scale, and the total for the side
// to move; an ending known by rule shows its value alone.
void show_strong_evaluation(const Program& program) {
  const Board& board = program.game_board;
  strong::Trace trace;
  const int total = strong::evaluate(board, trace);
  const std::string mover = board.side_to_move == WHITE ? "White" : "Black";
  char line[160];
  if (trace.known) {
    std::snprintf(line, sizeof line, "Known ending %d (for White)", trace.known_value);
    send(line);
  } else {
    send("Term                    White mg    eg   Black mg    eg");
    for (const strong::Term_info& term : strong::terms) {
      int sum[2][2] = {};
      for (int k = 0; k < term.count; ++k)
        for (int side = 0; side < 2; ++side) {
          const strong::Score s = strong::weight_at(strong::weights, term.first + k);
          sum[side][0] += trace.count[term.first + k][side] * strong::mg_of(s);
          sum[side][1] += trace.count[term.first + k][side] * strong::eg_of(s);
        }
      std::snprintf(line, sizeof line, "%-22s %9d %5d %9d %5d", term.name, sum[WHITE][0],
                    sum[WHITE][1], sum[BLACK][0], sum[BLACK][1]);
      send(line);
    }
    std::snprintf(line, sizeof line, "Phase        %d of %d, endgame scale %d of %d", trace.phase,
                  strong::MAX_PHASE, trace.scale, strong::NORMAL_SCALE);
    send(line);
  }
  send("Total        " + std::to_string(total) + " (points for " + mover + ", to move)");
}

// `eval` under the classic search: the static value for the side to move, with the terms the
// Board holds ready: the material and the pawn files; the other terms (pieces, castling, centre,
// exchanges) together.
void show_evaluation(const Program& program) {
  if (options.search == STRONG_SEARCH) {
    show_strong_evaluation(program);
    return;
  }
  const int side = program.game_board.side_to_move;
  const int32_t total = evaluate_position(program.game_board, side);
  const int32_t material =
      program.game_board.total_piece_value[side] - program.game_board.total_piece_value[1 - side];
  const int32_t pawn_files = side == WHITE ? program.game_board.pawn_structure_value
                                           : -program.game_board.pawn_structure_value;
  const std::string mover = side == WHITE ? "White" : "Black";
  send("Material     " + std::to_string(material));
  send("Pawn files   " + std::to_string(pawn_files));
  send("Other terms  " + std::to_string(total - material - pawn_files));
  send("Total        " + std::to_string(total) + " (points for " + mover + ", to move)");
}

}  // namespace

void set_uci_output(std::function<void(const std::string&)> reader) {
  output_reader = std::move(reader);
}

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
void run_uci(Program& program, std::istream& in) {
  // The classic search's table, of the console's size until Hash says more.
  if (program.hash_table == nullptr) program.hash_table.reset(new_hash_table());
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
        refresh_book(program);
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
      if (!set_uci_position(program, {words.begin() + 1, words.end()}, &why)) info_string(why);
    } else if (command == "go") {
      go(program, words);
    } else if (command == "setoption") {
      set_option(program, line, words);
    } else if (command == "ucinewgame") {
      start_uci_game(program);
      program.strong_table.clear();
      program.hash_table->clear_hash_table();
      seed_choices();
    } else if (command == "d") {
      show_board(program);
    } else if (command == "eval") {
      show_evaluation(program);
    } else if (command == "bench") {
      run_uci_bench();
    } else {
      info_string("unknown command: " + command);
    }
  }
  // The end: a running search is stopped and its bestmove written first.
  join_search(true);
}
