// The UCI protocol.  The reading thread answers every command; `go` hands the game Board to a
// search thread, and until that thread has written its `bestmove` the reading thread touches
// nothing of the game (it only answers `isready`, `uci`, `stop`, `ponderhit` and `quit`).  The
// tables are made when `Hash` or `Threads` is set, never inside a search.  Everything the engine
// keeps between commands is in its session record (uci/session.h).
#include "uci/engine.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <span>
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
#include "game/engine_turn.h"
#include "game/program.h"
#include "library/library_location.h"
#include "library/opening_library.h"
#include "movegen/fen.h"
#include "movegen/move_list.h"
#include "search/alpha_beta.h"
#include "search/hash_table.h"
#include "search/parameters.h"
#include "search/search.h"
#include "search/transposition.h"
#include "uci/bench.h"
#include "uci/option_table.h"
#include "uci/position.h"
#include "uci/session.h"
#include "uci/words.h"

#ifndef KESTRAN_VERSION
#define KESTRAN_VERSION "0"
#endif

namespace {

// ---- Output: whole lines, through the session's output.

// One `info string` line; an echo of some very long input is cut short, and of input that is not
// text (control bytes, bytes outside ASCII) shows each such byte as '?', so that the line stays
// one line of plain text for the GUI.
void info_string(Uci_session& session, const std::string& text) {
  constexpr size_t LONGEST = 200;
  std::string line = text.size() <= LONGEST ? text : text.substr(0, LONGEST) + "...";
  for (char& c : line)
    if (c < ' ' || c > '~') c = '?';
  session.send("info string " + line);
}

// ---- The options.

constexpr int64_t DEFAULT_HASH_MB = CONSOLE_TABLE_MB;  // the console's table
constexpr int64_t MAX_HASH_MB = 1024;                  // the largest table offered
constexpr int64_t DEFAULT_MOVE_OVERHEAD = 50;          // milliseconds kept back from every clock
constexpr int64_t MAX_MOVE_OVERHEAD = 5000;            // the most that can be kept back
constexpr int64_t MAX_SEED = 2147483647;               // the largest seed
constexpr int64_t MAX_MULTI_PV = 16;                   // the most lines MultiPV offers

constexpr const char* DEFAULT_BOOK_FILE = "openlibr.bok";  // BookFile unless set

constexpr int64_t STRONG_SEARCH = 0;   // the Search option's choices, as listed: the strong search
constexpr int64_t CLASSIC_SEARCH = 1;  // and the classic one

// The most workers the Threads option takes: one per hardware thread (at least one).
int64_t max_threads() {
  const unsigned count = std::thread::hardware_concurrency();
  return count == 0 ? 1 : int64_t(count);
}

// The seed of the random choices: `seed`, or the clock when it is 0.
unsigned choice_seed(int64_t seed) {
  return seed != 0 ? unsigned(seed) : unsigned(wall_clock_seconds());
}

// Seeds the random choices: the Seed option, or the clock when it is 0.
void seed_choices(const Uci_session& session) { seed_random(choice_seed(session.options.seed)); }

// ---- What a new value of an option does (the actions of the table's rows): each runs before
// the value is stored, and refuses it with one line that says why.

// BookFile: the file is read at the next `isready` or `go`.
bool book_file_set(Uci_session& session, const Option_value&) {
  session.book_stale = true;
  return true;
}

// Seed: the random choices seeded afresh.
bool seed_set(Uci_session&, const Option_value& value) {
  seed_random(choice_seed(value.number));
  return true;
}

// Hash: the tables of the search in use made at the new size now.
bool hash_set(Uci_session& session, const Option_value& value) {
  const Uci_options& options = session.options;
  if (value.number == options.hash_mb) return true;
  if (!resize_engine_tables(session.program, options.search == STRONG_SEARCH, value.number,
                            options.threads)) {
    info_string(session, "setoption: no memory for tables of " + std::to_string(value.number) +
                             " MB; Hash stays " + std::to_string(options.hash_mb));
    return false;
  }
  return true;
}

// Search: the other search's tables made now; the classic search offers one line.
bool search_set(Uci_session& session, const Option_value& value) {
  Uci_options& options = session.options;
  const bool strong = value.number == STRONG_SEARCH;
  const bool was_strong = options.search == STRONG_SEARCH;
  if (strong != was_strong &&
      !resize_engine_tables(session.program, strong, options.hash_mb, options.threads)) {
    info_string(session, "setoption: no memory for the tables of that search at Hash " +
                             std::to_string(options.hash_mb) + "; Search stays " +
                             (was_strong ? "Strong" : "Classic"));
    return false;
  }
  if (!strong && options.multi_pv > 1) {
    info_string(session, "setoption: the classic search gives one line; MultiPV goes back to 1");
    options.multi_pv = 1;
  }
  return true;
}

// Threads: the strong search's workers share its one table; the classic search's each have one,
// their share of Hash, made now.
bool threads_set(Uci_session& session, const Option_value& value) {
  const Uci_options& options = session.options;
  if (options.search == CLASSIC_SEARCH &&
      !resize_engine_tables(session.program, false, options.hash_mb, value.number)) {
    info_string(session, "setoption: no memory for the tables of " + std::to_string(value.number) +
                             " workers; Threads stays " + std::to_string(options.threads));
    return false;
  }
  return true;
}

// MultiPV: the classic search values only the best root move exactly, so one line is all it
// offers.
bool multi_pv_set(Uci_session& session, const Option_value& value) {
  if (value.number > 1 && session.options.search == CLASSIC_SEARCH) {
    info_string(session,
                "setoption: MultiPV above 1 needs the strong search; the classic search "
                "gives one line");
    return false;
  }
  return true;
}

// Clear Hash: both searches' tables emptied and what the strong search learnt of the game
// forgotten (every search starts with killers of its own).
bool clear_hash_pressed(Uci_session& session, const Option_value&) {
  forget_game(session.program);
  return true;
}

// ---- The table: every option, in the order `uci` lists them.  (Its rows keep their own layout.)
// clang-format off
constexpr Uci_option ENGINE_OPTIONS[] = {
    {.name = "OwnBook", .type = Option_type::check, .default_number = 1,
     .flag = &Uci_options::own_book},
    {.name = "BookFile", .type = Option_type::string, .default_text = DEFAULT_BOOK_FILE,
     .text = &Uci_options::book_file, .action = book_file_set},
    {.name = "Move Overhead", .type = Option_type::spin, .default_number = DEFAULT_MOVE_OVERHEAD,
     .min = 0, .max = MAX_MOVE_OVERHEAD, .number = &Uci_options::move_overhead},
    {.name = "Seed", .type = Option_type::spin, .default_number = 0, .min = 0, .max = MAX_SEED,
     .number = &Uci_options::seed, .action = seed_set},
    {.name = "Hash", .type = Option_type::spin, .default_number = DEFAULT_HASH_MB, .min = 1,
     .max = MAX_HASH_MB, .number = &Uci_options::hash_mb, .action = hash_set},
    {.name = "Threads", .type = Option_type::spin, .default_number = 1, .min = 1,
     .max_of = max_threads, .number = &Uci_options::threads, .action = threads_set},
    {.name = "Search", .type = Option_type::combo, .default_number = STRONG_SEARCH,
     .choices = {"Strong", "Classic"}, .number = &Uci_options::search, .action = search_set},
    {.name = "Ponder", .type = Option_type::check, .default_number = 0, .flag = &Uci_options::ponder},
    {.name = "MultiPV", .type = Option_type::spin, .default_number = 1, .min = 1,
     .max = MAX_MULTI_PV, .number = &Uci_options::multi_pv, .action = multi_pv_set},
    {.name = "Clear Hash", .type = Option_type::button, .action = clear_hash_pressed},
    {.name = "UCI_LimitStrength", .type = Option_type::check, .default_number = 0,
     .flag = &Uci_options::limit_strength},
    {.name = "UCI_Elo", .type = Option_type::spin, .default_number = MAX_ELO, .min = MIN_ELO,
     .max = MAX_ELO, .number = &Uci_options::elo},
};
// clang-format on

// Built for tuning, the engine offers the strong search's parameters after its own options.
#ifdef KESTRAN_TUNE
constexpr int OFFERED_PARAMETERS = strong::PARAMETER_COUNT;
#else
constexpr int OFFERED_PARAMETERS = 0;
#endif
constexpr size_t OPTION_COUNT = std::size(ENGINE_OPTIONS) + size_t(OFFERED_PARAMETERS);

constexpr std::array<Uci_option, OPTION_COUNT> listed_options() {
  std::array<Uci_option, OPTION_COUNT> table{};
  size_t n = 0;
  for (const Uci_option& option : ENGINE_OPTIONS) table[n++] = option;
  for (int i = 0; i < OFFERED_PARAMETERS; ++i) table[n++] = parameter_option(i);
  return table;
}
constexpr std::array<Uci_option, OPTION_COUNT> OPTIONS = listed_options();

void print_options(Uci_session& session) {
  for (const Uci_option& option : OPTIONS) session.send(option_line(option));
}

// Reads the library file when it is wanted and not yet read; a file that cannot be read gives
// one line and the engine plays on without a library.
void refresh_book(Uci_session& session) {
  const Uci_options& options = session.options;
  Program& program = session.program;
  if (!options.own_book || !session.book_stale) return;
  session.book_stale = false;
  session.book_loaded = false;
  if (options.book_file.empty()) {
    program.opening_library.load_text("", 0, nullptr);
    return;
  }
  // The file the name stands for: the usual name is looked for where the program is installed
  // too, when the working folder has none.
  const Library_file file = find_library_file(options.book_file);
  const std::string& path = file.path;
  if (path.empty()) {
    info_string(session, "no book: " + options.book_file +
                             " is neither in the working folder nor installed");
    return;
  }
  // A folder opens like an empty file: it is no library.
  if (!file.readable) {
    program.opening_library.load_text("", 0, nullptr);
    info_string(session, "no book: cannot open " + path);
    return;
  }
  const Library_result result = program.opening_library.load_file(path.c_str(), nullptr);
  session.book_loaded = result.outcome == Library_outcome::loaded;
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
  if (!session.book_loaded) info_string(session, "no book: " + why);
}

// `setoption name N [value V]`; `words` are the words of `line`.
void set_option(Uci_session& session, const std::string& line,
                const std::vector<std::string>& words) {
  // 1. The name runs from after `name` up to `value`; the value is the rest of the line.
  size_t i = 1;
  if (i >= words.size() || words[i] != "name") {
    info_string(session, "setoption: name expected");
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
    info_string(session, "setoption: no such option: " + name);
    return;
  }
  Option_value read;
  std::string why;
  if (!read_option_value(*option, has_value, value, &read, &why)) {
    info_string(session, "setoption: " + why);
    return;
  }
  set_option_value(session, *option, read);
}

// ---- The search thread.

// Writes a held bestmove.
void release_held_bestmove(Uci_session& session) {
  if (!session.holding) return;
  session.holding = false;
  session.send("bestmove " + session.held_bestmove);
}

bool searching(const Uci_session& session) {
  return session.holding || (session.searcher.joinable() && !session.search_done.load());
}

// Joins a search thread that has finished or is told to finish; told to, a bestmove held back
// is written.
void join_search(Uci_session& session, bool stop) {
  if (stop) release_held_bestmove(session);
  if (!session.searcher.joinable()) return;
  if (stop) session.stop();
  session.searcher.join();
}

// A root move and the opponent's reply in UCI text, `between` them: "e2e4", "e2e4 e7e5".
std::string line_text(const Board& game_board, int16_t from, int16_t to, int16_t reply_from,
                      int16_t reply_to, const char* between = " ") {
  std::string text = uci_move_text(game_board, from, to);
  if (reply_from != 0) {
    Board after = game_board;
    make_move(after, Move_elem{from, to, 0, nullptr, nullptr});
    text += between;
    text += uci_move_text(after, reply_from, reply_to);
  }
  return text;
}

// The `info` lines of a search: one per iteration, and once the search has run a second the
// root move each worker takes up.  Its clock for `time` and `nps` is the real one from the go
// line (a pondering search's limits see a clock held still).
class Uci_progress final : public Search_progress {
 public:
  Uci_progress(Uci_session& session, const Board& game_board, const Hash_table& table,
               int64_t start)
      : session_(session), game_board_(game_board), table_(table), start_(start) {}

  void library_move_chosen() override { info_string(session_, "book move"); }

  void iteration_finished(const Iteration_report& report) override {
    const Move_elem& best = *report.root;
    depth_ = report.depth;
    selective_depth_ = report.selective_depth;
    positions_ = report.positions;
    from_ = best.from;
    to_ = best.to;
    session_.send(line(best.value, best.from, best.to, best.replies ? best.replies->from : 0,
                       best.replies ? best.replies->to : 0));
  }

  void candidate_started(int depth, const Move_elem& move, int number) override {
    if (uci_clock() - start_ < 1000) return;
    session_.send("info depth " + std::to_string(depth) + " currmove " +
                  uci_move_text(game_board_, move.from, move.to) + " currmovenumber " +
                  std::to_string(number));
  }

  // After the draw among equal moves: when it picked another than the last line's first move,
  // that move's own line, so that the last line before bestmove begins with the move played.
  void move_chosen(const Turn_result& result) {
    if (!result.searched || depth_ == 0 || (result.from == from_ && result.to == to_)) return;
    session_.send(line(result.value, result.from, result.to, result.reply_from, result.reply_to));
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

  Uci_session& session_;     // where the lines go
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
Move_elem* kept_root_moves(Uci_session& session, const Board& game_board, Move_elem* root,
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
      info_string(session, "go searchmoves: " + text + " is not a move here");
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
    info_string(session, "go searchmoves: none of the moves is legal; every move is searched");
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
class Strong_uci_progress final : public strong::Progress {
 public:
  Strong_uci_progress(Uci_session& session, const Board& game_board, int64_t start)
      : session_(session), game_board_(game_board), start_(start) {}
  void line_finished(const strong::Report& report) override {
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
    session_.send(line);
  }
  void root_move_started(int depth, strong::Move move, int number, int64_t elapsed) override {
    if (elapsed < 1000) return;
    session_.send("info depth " + std::to_string(depth) + " currmove " +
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

  Uci_session& session_;     // where the lines go
  const Board& game_board_;  // the position searched
  const int64_t start_;      // the go line's moment, on uci_clock
};

// One line when fewer workers searched than Threads asked for: the system could not start a
// thread for each.
void report_threads(Uci_session& session, int ran, int asked) {
  if (ran <= 0 || ran >= asked) return;
  info_string(session, "only " + std::to_string(ran) + " of " + std::to_string(asked) +
                           " search threads could be started");
}

// The move in UCI text, with " ponder Y" when a reply is expected.
std::string move_text(const Board& game_board, int16_t from, int16_t to, int16_t reply_from,
                      int16_t reply_to) {
  return line_text(game_board, from, to, reply_from, reply_to, " ponder ");
}

// The strong search's move: the library first, then the search; "0000" with no legal move.
// The expected reply follows as " ponder Y" when the line has one.
std::string strong_move(Uci_session& session, const Search_request& search) {
  Program& program = session.program;
  const Uci_options& options = session.options;
  Strong_turn_request request;
  request.library = search.turn.library;
  request.limits = search.turn.limits;
  request.multipv = int(options.multi_pv);
  request.mate = search.mate;
  request.budget = search.budget;
  request.limit_strength = options.limit_strength;
  request.elo = options.elo;
  request.parameters = &options.parameters;
  if (!search.root_moves.empty()) {
    // The listed moves that are legal here (each one that is not reported), as the classic
    // search keeps them.  (The library is not asked with a list.)
    Move_elem* kept = computer_candidates(program.game_board);
    if (kept != nullptr)
      kept = kept_root_moves(session, program.game_board, kept, search.root_moves);
    for (const Move_elem* m = kept; m != nullptr; m = m->next)
      request.search_moves.push_back({m->from, m->to});
    free_root_list(kept);
  }
  Strong_uci_progress progress(session, program.game_board, search.start);
  const Strong_turn turn = play_strong_turn(program, request, &progress);
  if (turn.from_library) {
    info_string(session, "book move");
    return uci_move_text(program.game_board, turn.move.from, turn.move.to);
  }
  if (turn.threads == 0)
    info_string(session, "no memory for the search; the first legal move is played");
  else
    report_threads(session, turn.threads, turn.threads_asked);
  if (turn.move.from == 0) return "0000";
  if (turn.weakened) {
    // A line near the best, drawn at limited strength: its line is the last one reported.
    const std::string text = uci_move_text(program.game_board, turn.move.from, turn.move.to);
    session.send("info depth " + std::to_string(turn.depth) + " score cp " +
                 std::to_string(turn.value) + " nodes " + std::to_string(turn.nodes) + " pv " +
                 text);
    return text;
  }
  return move_text(program.game_board, turn.move.from, turn.move.to, turn.ponder.from,
                   turn.ponder.to);
}

// The move chosen for the request in UCI text, with " ponder Y" when the search expects a reply
// to ponder on; "0000" with no legal move.
std::string chosen_move(Uci_session& session, const Search_request& request) {
  if (session.options.search == STRONG_SEARCH) return strong_move(session, request);
  Program& program = session.program;
  Move_elem* root = computer_candidates(program.game_board);
  if (root == nullptr) return "0000";
  if (!request.root_moves.empty())
    root = kept_root_moves(session, program.game_board, root, request.root_moves);
  Uci_progress progress(session, program.game_board, *program.hash_table, request.start);
  const Turn_result result = play_classic_turn(program, root, request.turn, &progress);
  progress.move_chosen(result);
  report_threads(session, result.workers_short, request.turn.limits.threads);
  return move_text(program.game_board, result.from, result.to, result.reply_from, result.reply_to);
}

// The thread's work: the choice and `bestmove` (after `stop` under infinite, after `ponderhit`
// or `stop` while pondering).
void search_thread(Uci_session& session, Search_request request) {
  const std::string best = chosen_move(session, request);
  session.wait_for_release();
  session.search_done.store(true);
  session.send("bestmove " + best);
  session.program.strong_helpers.finish();
}

// When no thread can be had for the search, it runs on the reading thread, which reads nothing
// until it ends: a search that the go line gives no time of its own (infinite, pondering, or a
// depth, nodes or mate alone) stops after READING_THREAD_MS, a pondering one counts its clock
// from now as if ponderhit had come, and a bestmove that waits for `stop` (or `ponderhit`) is held
// back (held_bestmove) until that comes.
constexpr int64_t READING_THREAD_MS = 1000;

void search_on_reading_thread(Uci_session& session, Search_request request, bool ponder) {
  Search_limits& limits = request.turn.limits;
  std::string note = "go: no thread could be started for the search; it runs on the reading thread";
  if (limits.hard_limit == NO_TIME_LIMIT) {
    limits.hard_limit = READING_THREAD_MS;
    limits.allotment = std::min(limits.allotment, READING_THREAD_MS);
    note += " for at most " + std::to_string(READING_THREAD_MS) + " ms";
  }
  info_string(session, note);
  session.pondering.store(false);
  const std::string best = chosen_move(session, request);
  session.search_done.store(true);
  if (session.wait_for_stop.load() && !session.stop_search.load()) {
    session.held_bestmove = best;
    session.holding = true;
    session.held_pondering = ponder;
  } else {
    session.send("bestmove " + best);
  }
  session.program.strong_helpers.finish();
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
Search_limits limits_for(const Uci_session& session, const Go_words& go, int side, int64_t now) {
  const Uci_options& options = session.options;
  const int deepest = options.search == STRONG_SEARCH ? MAX_STRONG_DEPTH : MAX_SEARCH_DEPTH;
  Search_limits limits = go_search_limits(go, side, deepest, options.move_overhead);
  limits.clock = go.ponder ? session.ponder_clock() : Time_source(uci_clock);
  limits.start = now;
  limits.stop = &session.stop_search;
  limits.threads = int(options.threads);
  return limits;
}

void go(Uci_session& session, const std::vector<std::string>& words) {
  const int64_t now = uci_clock();
  Go_words parsed;
  std::string why;
  if (!read_go(words, &parsed, &why)) {
    info_string(session, "go refused: " + why);
    return;
  }
  join_search(session, false);
  refresh_book(session);
  const Uci_options& options = session.options;
  Program& program = session.program;
  if (options.search == STRONG_SEARCH && program.strong_table.megabytes() == 0 &&
      !program.strong_table.resize(size_t(options.hash_mb)))
    info_string(session, "no memory for a table of " + std::to_string(options.hash_mb) + " MB");
  Search_request request;
  // The library knows nothing of a searchmoves list: with one, the search chooses.
  request.turn.library = options.own_book && session.book_loaded && parsed.search_moves.empty()
                             ? &program.opening_library
                             : nullptr;
  request.turn.limits = limits_for(session, parsed, program.game_board.side_to_move, now);
  request.root_moves = parsed.search_moves;
  request.start = now;
  request.mate = parsed.mate != GO_NOT_GIVEN && parsed.mate < 1000 ? int(parsed.mate) : 0;
  request.budget =
      control_budget(parsed, program.game_board.side_to_move, session.options.move_overhead);
  // No search thread runs now: the flags are set before the next one starts.
  session.ponder_start.store(now);
  session.ponder_shift.store(0);
  session.pondering.store(parsed.ponder);
  session.wait_for_stop.store(parsed.infinite || parsed.ponder);
  session.infinite_search = parsed.infinite;
  session.stop_search.store(false);
  session.search_done.store(false);
  try {
    session.searcher = std::thread(search_thread, std::ref(session), request);
  } catch (const std::exception&) {
    search_on_reading_thread(session, std::move(request), parsed.ponder);
  }
}

// `ponderhit`: the move pondered on was played; the clock starts now and the search goes on
// under the go line's limits (an infinite one still waits for stop).
void ponder_hit(Uci_session& session) {
  if (session.holding && session.held_pondering && !session.infinite_search)
    release_held_bestmove(session);
  if (!searching(session) || !session.pondering.load()) return;
  session.ponder_shift.store(uci_clock() - session.ponder_start.load(), std::memory_order_release);
  session.pondering.store(false, std::memory_order_release);
  if (!session.infinite_search) session.release();
}

// ---- Debugging: the board and the static value.

// `d`: the board drawn rank 8 first, then its FEN.
void show_board(Uci_session& session) {
  const Program& program = session.program;
  for (int rank = 8; rank >= 1; --rank) {
    std::string row = std::to_string(rank);
    for (int file = 1; file <= 8; ++file) {
      const int16_t cell = program.game_board.squares[make_square(file, rank)];
      row += ' ';
      row += cell == EMPTY ? '.' : piece_letter(cell);
    }
    session.send(row);
  }
  session.send("  a b c d e f g h");
  session.send("Fen: " + write_fen(program.game_board, program.history.fifty_move_count,
                                   program.history.move_number));
  char key[32];
  std::snprintf(key, sizeof key, "Key: %016llX",
                static_cast<unsigned long long>(position_key(program.game_board)));
  session.send(key);
}

// `eval` under the strong search: its evaluation term by term, each as White's and Black's
// middlegame and endgame sums, then the phase and the endgame scale, and the total for the side
// to move; an ending known by rule shows its value alone.
void show_strong_evaluation(Uci_session& session) {
  const Board& board = session.program.game_board;
  strong::Trace trace;
  const int total = strong::evaluate(board, trace);
  const std::string mover = board.side_to_move == WHITE ? "White" : "Black";
  char line[160];
  if (trace.known) {
    std::snprintf(line, sizeof line, "Known ending %d (for White)", trace.known_value);
    session.send(line);
  } else {
    session.send("Term                    White mg    eg   Black mg    eg");
    for (int term = 0; term < strong::TERM_COUNT; ++term) {
      int sum[2][2];
      strong::term_sums(trace, strong::weights, term, sum);
      std::snprintf(line, sizeof line, "%-22s %9d %5d %9d %5d", strong::terms[term].name,
                    sum[WHITE][0], sum[WHITE][1], sum[BLACK][0], sum[BLACK][1]);
      session.send(line);
    }
    std::snprintf(line, sizeof line, "Phase        %d of %d, endgame scale %d of %d", trace.phase,
                  strong::MAX_PHASE, trace.scale, strong::NORMAL_SCALE);
    session.send(line);
  }
  session.send("Total        " + std::to_string(total) + " (points for " + mover + ", to move)");
}

// `eval` under the classic search: the static value for the side to move, with the terms the
// Board holds ready: the material and the pawn files; the other terms (pieces, castling, centre,
// exchanges) together.
void show_evaluation(Uci_session& session) {
  if (session.options.search == STRONG_SEARCH) {
    show_strong_evaluation(session);
    return;
  }
  const Program& program = session.program;
  const int side = program.game_board.side_to_move;
  const int32_t total = evaluate_position(program.game_board, side);
  const int32_t material =
      program.game_board.total_piece_value[side] - program.game_board.total_piece_value[1 - side];
  const int32_t pawn_files = side == WHITE ? program.game_board.pawn_structure_value
                                           : -program.game_board.pawn_structure_value;
  const std::string mover = side == WHITE ? "White" : "Black";
  session.send("Material     " + std::to_string(material));
  session.send("Pawn files   " + std::to_string(pawn_files));
  session.send("Other terms  " + std::to_string(total - material - pawn_files));
  session.send("Total        " + std::to_string(total) + " (points for " + mover + ", to move)");
}

}  // namespace

std::span<const Uci_option> uci_options() { return OPTIONS; }

void run_uci_bench(Uci_session& session) {
  const Bench_result result = run_bench();
  if (!result.ran) {
    info_string(session, "bench: no memory for its table");
    return;
  }
  const int64_t time = result.milliseconds > 0 ? result.milliseconds : 1;
  session.send("Total time (ms): " + std::to_string(result.milliseconds));
  session.send("Nodes searched: " + std::to_string(result.nodes));
  session.send("Nodes/second: " + std::to_string(result.nodes * 1000 / time));
}

// Each line: 1. its words; 2. the commands that may come at any time; 3. while a search runs,
// anything that would touch the game is refused; 4. the commands of the game.
void run_uci(Uci_session& session, std::istream& in) {
  Program& program = session.program;
  // The classic search's table, of the console's size until Hash says more.
  if (program.hash_table == nullptr) program.hash_table.reset(new_hash_table());
  seed_choices(session);
  std::string line;
  while (std::getline(in, line)) {
    // 1. Words.
    const std::vector<std::string> words = split_words(line);
    if (words.empty()) continue;
    const std::string& command = words[0];

    // 2. At any time.
    if (command == "quit") break;
    if (command == "isready") {
      if (!searching(session)) {
        join_search(session, false);
        refresh_book(session);
      }
      session.send("readyok");
      continue;
    }
    if (command == "uci") {
      session.send("id name Kestran " KESTRAN_VERSION);
      session.send("id author the Kestran developers");
      print_options(session);
      session.send("uciok");
      continue;
    }
    if (command == "stop") {
      join_search(session, true);
      continue;
    }
    if (command == "ponderhit") {
      ponder_hit(session);
      continue;
    }
    if (command == "debug" || command == "register") continue;  // nothing to debug or register

    // 3. Not during a search.
    if (command == "position" || command == "go" || command == "setoption" ||
        command == "ucinewgame" || command == "d" || command == "eval" || command == "bench") {
      if (searching(session)) {
        info_string(session, command + " refused: a search is running");
        continue;
      }
      join_search(session, false);
    }

    // 4. The game.
    if (command == "position") {
      std::string why;
      if (!set_uci_position(program, {words.begin() + 1, words.end()}, &why))
        info_string(session, why);
    } else if (command == "go") {
      go(session, words);
    } else if (command == "setoption") {
      set_option(session, line, words);
    } else if (command == "ucinewgame") {
      start_uci_game(program);
      forget_game(program);
      seed_choices(session);
    } else if (command == "d") {
      show_board(session);
    } else if (command == "eval") {
      show_evaluation(session);
    } else if (command == "bench") {
      run_uci_bench(session);
    } else {
      info_string(session, "unknown command: " + command);
    }
  }
  // The end: a running search is stopped and its bestmove written first.
  join_search(session, true);
}
