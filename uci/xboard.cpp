// The xboard protocol.  Three threads take part: this one reads xboard's commands, keeps the game
// and writes the UCI engine's input; the UCI engine's reading thread (run_uci) answers those
// lines; its search thread writes the search's lines.  Every line the engine writes (through its
// session record's output, uci/session.h) comes to
// Session::reply, which holds the session's lock, as every command does, while it reads or changes
// the game and writes to xboard.  Nothing waits for the engine while it holds the lock, but on the
// condition variable, which lets the lock go meanwhile.
//
// The engine keeps no game between searches: each search is sent the game's start and every move
// since (`position ... moves ...`), so that its repetitions and fifty-move count are the game's.
// A search stopped because the game went on without it (a new position, `force`, an unexpected
// move) is counted, and its lines and move are dropped when they come.
#include "uci/xboard.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <streambuf>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "board/attacks.h"
#include "board/board.h"
#include "board/make_move.h"
#include "board/material.h"
#include "board/zobrist.h"
#include "game/clock.h"
#include "game/program.h"
#include "movegen/generator.h"
#include "movegen/move_list.h"
#include "movegen/san.h"
#include "search/alpha_beta.h"
#include "uci/engine.h"
#include "uci/position.h"
#include "uci/words.h"

#ifndef KESTRAN_VERSION
#define KESTRAN_VERSION "0"
#endif

namespace {

// ---- Streams.

// The UCI engine's input: lines handed over by one thread, read by the engine's; after close()
// the reader meets the end of the input once every line is read.
class Line_queue final : public std::streambuf {
 public:
  void push(const std::string& line) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(line + '\n');
    }
    ready_.notify_one();
  }
  void close() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
    }
    ready_.notify_one();
  }

 protected:
  int_type underflow() override {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [this] { return !lines_.empty() || closed_; });
    if (lines_.empty()) return traits_type::eof();
    current_ = std::move(lines_.front());
    lines_.pop_front();
    setg(current_.data(), current_.data(), current_.data() + current_.size());
    return traits_type::to_int_type(current_[0]);
  }

 private:
  std::mutex mutex_;               // held while the lines change
  std::condition_variable ready_;  // a line was pushed, or the queue closed
  std::deque<std::string> lines_;  // pushed and not yet read, each with its newline
  std::string current_;            // the line being read
  bool closed_ = false;            // no line follows those queued
};

// A line already read, then the rest of another stream, one character at a time so that the
// reader never waits for more than the next line.
class Replayed_input final : public std::streambuf {
 public:
  Replayed_input(std::string first, std::streambuf* rest) : first_(std::move(first)), rest_(rest) {
    setg(first_.data(), first_.data(), first_.data() + first_.size());
  }

 protected:
  int_type underflow() override {
    const int_type c = rest_->sbumpc();
    if (traits_type::eq_int_type(c, traits_type::eof())) return c;
    next_ = traits_type::to_char_type(c);
    setg(&next_, &next_, &next_ + 1);
    return c;
  }

 private:
  std::string first_;     // the line read first, with its newline
  std::streambuf* rest_;  // everything after it
  char next_ = 0;         // the character last taken from rest_
};

// ---- Small helpers.

int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Writes one line to standard output at once.
void print(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// An echo of some input: cut short when very long, each byte that is not plain text shown as '?'.
std::string echo(const std::string& text) {
  constexpr size_t LONGEST = 200;
  std::string shown = text.size() <= LONGEST ? text : text.substr(0, LONGEST) + "...";
  for (char& c : shown)
    if (c < ' ' || c > '~') c = '?';
  return shown;
}

// A number of seconds or minutes as xboard writes them ("5", "0.5"), at least 0, at most a year.
bool read_decimal(const std::string& text, double* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const double number = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !(number >= 0 && number <= 366.0 * 24 * 3600))
    return false;
  *value = number;
  return true;
}

// The legal moves of the side to move, a list for the caller to free.  The generator's killer row
// is kept as it was, since the caller may be the search thread between two of its generations.
Move_elem* legal_moves(const Board& position) {
  Board board = position;
  const int32_t saved_killer_ply = generator_state.killer_ply;
  generator_state.killer_ply = 0;
  Move_elem* moves = generate_moves(board);
  generator_state.killer_ply = saved_killer_ply;
  return moves;
}

bool has_legal_move(const Board& position) {
  Move_elem* moves = legal_moves(position);
  const bool any = moves != nullptr;
  free_move_list(moves);
  return any;
}

int legal_move_count(const Board& position) {
  Move_elem* moves = legal_moves(position);
  int count = 0;
  for (const Move_elem* m = moves; m != nullptr; m = m->next) ++count;
  free_move_list(moves);
  return count;
}

// The legal moves of the side to move in UCI text, separated by blanks.
std::string legal_move_words(const Board& position) {
  Move_elem* moves = legal_moves(position);
  std::string words;
  for (const Move_elem* m = moves; m != nullptr; m = m->next) {
    if (!words.empty()) words += ' ';
    words += uci_move_text(position, m->from, m->to);
  }
  free_move_list(moves);
  return words;
}

// Whether `move` is a legal move of the side to move (a promotion to the queen, as the engine
// plays them).
bool legal_here(const Board& position, const Uci_move& move) {
  Move_elem* moves = legal_moves(position);
  bool found = false;
  for (const Move_elem* m = moves; m != nullptr && !found; m = m->next)
    found = m->from == move.from && m->to == move.to;
  free_move_list(moves);
  return found;
}

// The moves of a line in standard notation from `position`, as far as they are legal moves.
std::string san_line(const Board& position, const std::vector<std::string>& moves, size_t first) {
  Board board = position;
  std::string text;
  for (size_t i = first; i < moves.size(); ++i) {
    Uci_move move;
    if (!parse_uci_move(moves[i], &move) || !legal_here(board, move)) break;
    if (!text.empty()) text += ' ';
    text += write_san(board, move.from, move.to);
    make_move(board, Move_elem{move.from, move.to, 0, nullptr, nullptr});
  }
  return text;
}

// The result xboard is to be told when the game Board's position ends the game by the rules, as
// "1-0 {White mates}"; empty while the game goes on.
std::string game_end_claim(const Program& record) {
  const Board& board = record.game_board;
  if (!has_legal_move(board)) {
    if (!in_check(board)) return "1/2-1/2 {Stalemate}";
    return board.side_to_move == WHITE ? "0-1 {Black mates}" : "1-0 {White mates}";
  }
  const std::vector<uint64_t>& keys = record.history.position_keys;
  if (std::count(keys.begin(), keys.end(), position_key(board)) >= 2)
    return "1/2-1/2 {Draw by repetition}";
  if (record.history.fifty_move_count >= 100) return "1/2-1/2 {Draw by fifty move rule}";
  if (dead_position(board)) return "1/2-1/2 {Insufficient material}";
  return "";
}

// ---- The engine's options, as its `uci` answer lists them.

struct Engine_option {
  std::string name;                  // as listed
  std::string type;                  // check, spin, combo, button or string
  std::string value;                 // the default ("<empty>" read as the empty text)
  std::string min;                   // spin: the least value
  std::string max;                   // spin: the largest
  std::vector<std::string> choices;  // combo: the choices, in order
};

// Reads "option name N type T [default D] [min A] [max B] [var V]..."; false for another line.
bool read_option_line(const std::string& line, Engine_option* option) {
  const std::vector<std::string> words = split_words(line);
  if (words.size() < 4 || words[0] != "option" || words[1] != "name") return false;
  std::string* field = &option->name;
  for (size_t i = 2; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "type") {
      field = &option->type;
    } else if (word == "default") {
      field = &option->value;
    } else if (word == "min") {
      field = &option->min;
    } else if (word == "max") {
      field = &option->max;
    } else if (word == "var") {
      option->choices.emplace_back();
      field = &option->choices.back();
    } else {
      *field += (field->empty() ? "" : " ") + word;
    }
  }
  if (option->value == "<empty>") option->value.clear();
  return !option->name.empty() && !option->type.empty();
}

// The options xboard's own commands set: `memory`, `cores`, and `hard` and `easy`.
bool set_by_command(const Engine_option& option) {
  return option.name == "Hash" || option.name == "Threads" || option.name == "Ponder";
}

// The option as xboard's feature lists it: `feature option="Search -combo *Strong /// Classic"`.
std::string option_feature(const Engine_option& option) {
  std::string text = option.name + " -" + option.type;
  if (option.type == "check") {
    text += option.value == "true" ? " 1" : " 0";
  } else if (option.type == "spin") {
    text += " " + option.value + " " + option.min + " " + option.max;
  } else if (option.type == "combo") {
    for (size_t i = 0; i < option.choices.size(); ++i)
      text += std::string(i > 0 ? " ///" : "") + " " +
              (option.choices[i] == option.value ? "*" : "") + option.choices[i];
  } else if (option.type == "string") {
    text += " " + option.value;
  }
  return "feature option=\"" + text + "\"";
}

// ---- What a search line of the engine says.

// The figures of the last `info` line of the running search.
struct Search_figures {
  int depth = 0;           // the iteration
  int64_t nodes = 0;       // nodes searched (positions evaluated under the classic search)
  std::string current;     // the root move under search, when the engine has named it
  int current_number = 0;  // its number among the root moves (0: not named)
};

// The value of an `info` line for xboard: centipawns, or 100000 + N for a mate in N moves (and
// -100000 - N when mated in N); false when the line gives none.
bool read_score(const std::vector<std::string>& words, size_t at, int64_t* score) {
  if (at + 1 >= words.size()) return false;
  int64_t number = 0;
  if (!parse_number(words[at + 1], -1000000, 1000000, &number)) return false;
  if (words[at] == "cp") {
    *score = number;
    return true;
  }
  if (words[at] == "mate") {
    *score = number >= 0 ? 100000 + number : -100000 + number;
    return true;
  }
  return false;
}

// ---- The session.

enum class Task { idle, thinking, pondering, analysing };  // what the running search is for

class Session {
 public:
  explicit Session(Uci_session& engine) : engine_(engine) {}
  void run(std::istream& in);

 private:
  // ---- The engine's side.
  void to_engine(const std::string& line) { queue_.push(line); }
  void reply(const std::string& line);
  void engine_move(const std::vector<std::string>& words);
  void search_line(const std::vector<std::string>& words);
  void message(const std::string& text);
  void wait_ready(std::unique_lock<std::mutex>& lock);
  void set_engine_option(const std::string& name, const std::string& value);
  const Engine_option* find_engine_option(const std::string& name) const;

  // ---- The game.
  bool command(const std::string& line, std::unique_lock<std::mutex>& lock);
  bool playing() const { return !force_ && !analysing_ && !game_over_; }
  std::string position_line(const std::string& extra_move) const;
  void restart_game(const std::string& fen);
  void rebuild_record();
  void user_move(const std::string& text);
  void take_back(size_t half_moves, const std::string& line);
  void set_board(const std::string& line);
  void set_level(const std::vector<std::string>& words, const std::string& line);
  void option_command(const std::string& line);
  void status();

  // ---- Searches.
  void stop_search();
  void start_thinking();
  void start_pondering(const Uci_move& reply, const std::string& text);
  void start_analysing();
  std::string go_line(bool ponder) const;
  int64_t engine_moves_made() const;

  Uci_session& engine_;                 // the UCI engine's session, for its thread
  Line_queue queue_;                    // the UCI engine's input
  std::istream engine_input_{&queue_};  // the same, as run_uci reads it
  std::thread engine_thread_;           // runs run_uci
  std::mutex mutex_;                    // held while the session is read or changed
  std::condition_variable answered_;    // readyok or uciok came
  int64_t ready_asked_ = 0;             // isready lines sent
  int64_t ready_answered_ = 0;          // readyok lines read
  bool options_listed_ = false;         // uciok came
  bool quitting_ = false;               // the session ends: the engine's lines are dropped
  std::vector<Engine_option> options_;  // the engine's options, as listed
  int64_t move_overhead_ = 0;           // milliseconds the engine keeps back (for nps)

  // The game.
  std::string start_fen_;           // the FEN of its start; empty for the initial position
  int start_side_ = WHITE;          // the side to move there
  std::vector<std::string> moves_;  // every half-move since, in UCI text
  Program record_;                  // the position after them, with its history

  // The modes.
  bool force_ = false;       // the engine plays neither side
  bool analysing_ = false;   // analyze mode (force mode as well)
  bool post_ = false;        // thinking output while playing
  bool ponder_ = false;      // pondering on the expected reply (hard)
  bool game_over_ = false;   // a result was claimed or given: no more moves of the engine
  int engine_side_ = BLACK;  // the side the engine plays when it plays

  // The time control, in milliseconds.
  int64_t moves_per_period_ = 40;  // 0: the whole game is one period
  int64_t base_ms_ = 300000;       // each period's time
  int64_t increment_ms_ = 0;       // added after each move
  int64_t move_time_ms_ = 0;       // `st`: the time of every move (0: not set)
  int64_t depth_ = 0;              // `sd`: the deepest iteration (0: not set)
  int64_t nps_ = 0;                // `nps`: nodes stand for time, this many a second (0: off)
  int64_t engine_ms_ = 300000;     // the engine's clock as xboard last gave it
  int64_t opponent_ms_ = 300000;   // the opponent's

  // The running search.
  Task task_ = Task::idle;    // what the running search is for (idle: none runs)
  int discards_ = 0;          // stopped searches whose lines and move are still to come
  Uci_move ponder_move_{};    // the reply pondered on
  int64_t search_start_ = 0;  // when the search (or the last thinking) began
  Board search_root_;         // the position it searches, for the lines' moves
  Search_figures figures_;    // its last line's
};

// ---- The engine's lines.

// A line of the engine, from its reading thread or its search thread: an answer to the session's
// own questions (readyok, the options and uciok), a move, a search line or a message.
void Session::reply(const std::string& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (quitting_) return;
  const std::vector<std::string> words = split_words(line);
  if (words.empty()) return;
  const std::string& kind = words[0];
  if (kind == "readyok") {
    ++ready_answered_;
    answered_.notify_all();
  } else if (kind == "uciok") {
    options_listed_ = true;
    answered_.notify_all();
  } else if (kind == "option") {
    Engine_option option;
    if (read_option_line(line, &option)) {
      if (option.name == "Move Overhead") parse_number(option.value, 0, 1000000, &move_overhead_);
      options_.push_back(option);
    }
  } else if (kind == "id") {
    // The name is in the features.
  } else if (kind == "bestmove") {
    engine_move(words);
  } else if (kind == "info" && words.size() > 1 && words[1] == "string") {
    message(text_after_words(line, 2));
  } else if (kind == "info") {
    search_line(words);
  } else {
    print("# " + line);
  }
}

// A line of the engine for the user: a library move is only noted; anything else (a library or
// an option refused, say) is shown.
void Session::message(const std::string& text) {
  if (text == "book move") {
    if (discards_ == 0) print("# book move");
    return;
  }
  print("telluser " + text);
}

// `bestmove M [ponder R]`: the move is played and sent (unless the search was stopped for good),
// the end of the game claimed, and the reply pondered on.
void Session::engine_move(const std::vector<std::string>& words) {
  if (discards_ > 0) {
    --discards_;
    return;
  }
  if (task_ != Task::thinking) return;
  task_ = Task::idle;
  Uci_move move;
  std::string why;
  if (words.size() < 2 || !parse_uci_move(words[1], &move) || !play_uci_move(record_, move, &why))
    return;  // "0000": no legal move, and the game's end was claimed before
  moves_.push_back(words[1]);
  print("move " + words[1]);
  const std::string claim = game_end_claim(record_);
  if (!claim.empty()) {
    print(claim);
    game_over_ = true;
    return;
  }
  Uci_move reply;
  if (ponder_ && words.size() >= 4 && words[2] == "ponder" && parse_uci_move(words[3], &reply))
    start_pondering(reply, words[3]);
}

// An `info` line: its figures kept for `.`, and thinking output "ply score time nodes pv" (time in
// centiseconds, the line in standard notation) when the user asked for it.
void Session::search_line(const std::vector<std::string>& words) {
  if (discards_ > 0 || task_ == Task::idle) return;
  int64_t depth = -1, time = 0, score = 0;
  bool scored = false;
  size_t pv = 0;
  for (size_t i = 1; i + 1 < words.size(); ++i) {
    const std::string& key = words[i];
    if (key == "depth") {
      parse_number(words[i + 1], 0, 10000, &depth);
    } else if (key == "nodes") {
      parse_number(words[i + 1], 0, INT64_MAX / 10, &figures_.nodes);
    } else if (key == "time") {
      parse_number(words[i + 1], 0, INT64_MAX / 10, &time);
    } else if (key == "score") {
      scored = read_score(words, i + 1, &score);
    } else if (key == "currmove") {
      figures_.current = words[i + 1];
    } else if (key == "currmovenumber") {
      int64_t number = 0;
      if (parse_number(words[i + 1], 0, 1000, &number)) figures_.current_number = int(number);
    } else if (key == "pv") {
      pv = i + 1;
      break;
    }
  }
  if (depth >= 0) figures_.depth = int(depth);
  if (pv == 0 || !scored) return;
  figures_.current.clear();
  figures_.current_number = 0;
  if (!post_ && task_ != Task::analysing) return;
  print(std::to_string(figures_.depth) + " " + std::to_string(score) + " " +
        std::to_string(time / 10) + " " + std::to_string(figures_.nodes) + " " +
        san_line(search_root_, words, pv));
}

// Waits until the engine has read every line sent so far (`isready`, `readyok`).
void Session::wait_ready(std::unique_lock<std::mutex>& lock) {
  const int64_t wanted = ++ready_asked_;
  to_engine("isready");
  answered_.wait(lock, [&] { return ready_answered_ >= wanted; });
}

const Engine_option* Session::find_engine_option(const std::string& name) const {
  for (const Engine_option& option : options_)
    if (option.name == name) return &option;
  return nullptr;
}

// Sets an engine option; a search on the user's time (pondering, analysing) is stopped for it and
// an analysis taken up again after.
void Session::set_engine_option(const std::string& name, const std::string& value) {
  const bool analysis = task_ == Task::analysing;
  if (task_ == Task::pondering || analysis) stop_search();
  to_engine("setoption name " + name + (value.empty() ? "" : " value " + value));
  if (name == "Move Overhead") parse_number(value, 0, 1000000, &move_overhead_);
  if (analysis) start_analysing();
}

// ---- The game.

// "position startpos moves e2e4 ...", and `extra_move` after the game's moves when given.
std::string Session::position_line(const std::string& extra_move) const {
  std::string line = start_fen_.empty() ? "position startpos" : "position fen " + start_fen_;
  if (!moves_.empty() || !extra_move.empty()) line += " moves";
  for (const std::string& move : moves_) line += " " + move;
  if (!extra_move.empty()) line += " " + extra_move;
  return line;
}

// The record rebuilt from the game's start and moves.
void Session::rebuild_record() {
  std::vector<std::string> words = split_words(position_line(""));
  words.erase(words.begin());
  std::string why;
  set_uci_position(record_, words, &why);  // every move was legal when it was played
}

// A new game from `fen` (the initial position when empty), already known to be good.
void Session::restart_game(const std::string& fen) {
  start_fen_ = fen;
  moves_.clear();
  rebuild_record();
  start_side_ = record_.game_board.side_to_move;
  game_over_ = false;
}

// A move of the opponent, or of either side in force or analyze mode.
void Session::user_move(const std::string& given) {
  const std::string text = lower(given);
  Uci_move move;
  std::string why;
  if (!parse_uci_move(text, &move) || !play_uci_move(record_, move, &why)) {
    print("Illegal move: " + echo(given));
    return;
  }
  moves_.push_back(text);
  if (analysing_) {
    stop_search();
    start_analysing();
    return;
  }
  const std::string claim = playing() ? game_end_claim(record_) : "";
  const bool expected = move.from == ponder_move_.from && move.to == ponder_move_.to &&
                        (move.promotion == 0 ? 'q' : move.promotion) == 'q';
  if (task_ == Task::pondering && expected && claim.empty() && playing() &&
      record_.game_board.side_to_move == engine_side_) {
    // The expected reply: the search goes on, on the engine's clock from now.
    to_engine("ponderhit");
    task_ = Task::thinking;
    search_start_ = now_ms();
    return;
  }
  stop_search();
  if (!claim.empty()) {
    print(claim);
    game_over_ = true;
    return;
  }
  if (playing() && record_.game_board.side_to_move == engine_side_) start_thinking();
}

// `undo` (one half-move) and `remove` (two).
void Session::take_back(size_t half_moves, const std::string& line) {
  if (moves_.size() < half_moves) {
    print("Error (no move to take back): " + echo(line));
    return;
  }
  stop_search();
  moves_.resize(moves_.size() - half_moves);
  rebuild_record();
  game_over_ = false;
  start_analysing();
}

// `setboard FEN`: a position refused by the FEN reader leaves the game as it was.
void Session::set_board(const std::string& line) {
  const std::string fen = text_after_words(line, 1);
  Program trial;
  std::vector<std::string> words = split_words(fen);
  words.insert(words.begin(), "fen");
  std::string why;
  if (fen.empty() || !set_uci_position(trial, words, &why)) {
    print("tellusererror Illegal position");
    print("# " + echo(why));
    return;
  }
  stop_search();
  restart_game(fen);
  start_analysing();
}

// `level MPS BASE INC`: moves per period (0 for the whole game), the base time in minutes or
// minutes:seconds, the increment in seconds.
void Session::set_level(const std::vector<std::string>& words, const std::string& line) {
  int64_t moves = 0;
  double minutes = 0, seconds = 0, increment = 0;
  bool good = words.size() == 4 && parse_number(words[1], 0, 100000, &moves) &&
              read_decimal(words[3], &increment);
  if (good) {
    const std::string& base = words[2];
    const size_t colon = base.find(':');
    good = colon == std::string::npos ? read_decimal(base, &minutes)
                                      : read_decimal(base.substr(0, colon), &minutes) &&
                                            read_decimal(base.substr(colon + 1), &seconds);
  }
  if (!good) {
    print("Error (bad arguments): " + echo(line));
    return;
  }
  moves_per_period_ = moves;
  base_ms_ = int64_t(minutes * 60000 + seconds * 1000);
  increment_ms_ = int64_t(increment * 1000);
  move_time_ms_ = 0;
  engine_ms_ = opponent_ms_ = base_ms_;
}

// `option NAME=VALUE`, `option NAME` for a button.
void Session::option_command(const std::string& line) {
  const std::string text = text_after_words(line, 1);
  const size_t equals = text.find('=');
  const std::string name = text.substr(0, equals);
  const Engine_option* option = find_engine_option(name);
  if (option == nullptr) {
    print("Error (no such option): " + echo(line));
    return;
  }
  std::string value = equals == std::string::npos ? "" : text.substr(equals + 1);
  if (option->type == "check") value = value == "1" || value == "true" ? "true" : "false";
  if (option->type == "string" && value.empty()) value = "<empty>";
  set_engine_option(option->name, option->type == "button" ? "" : value);
}

// `.` in analyze mode: "stat01: TIME NODES PLY MVLEFT MVTOT MVNAME".
void Session::status() {
  if (task_ != Task::analysing) return;
  const int total = legal_move_count(search_root_);
  std::string line = "stat01: " + std::to_string((now_ms() - search_start_) / 10) + " " +
                     std::to_string(figures_.nodes) + " " + std::to_string(figures_.depth) + " ";
  if (figures_.current_number > 0 && figures_.current_number <= total) {
    line += std::to_string(total - figures_.current_number) + " " + std::to_string(total) + " " +
            san_line(search_root_, {figures_.current}, 0);
  } else {
    line += std::to_string(total) + " " + std::to_string(total);
  }
  print(line);
}

// ---- Searches.

// Ends the running search; its lines and its move, when they come, are dropped.
void Session::stop_search() {
  if (task_ == Task::idle) return;
  ++discards_;
  task_ = Task::idle;
  to_engine("stop");
}

// The engine's moves in the game so far.
int64_t Session::engine_moves_made() const {
  const int64_t plies = int64_t(moves_.size());
  return plies / 2 + (plies % 2 == 1 && start_side_ == engine_side_ ? 1 : 0);
}

// The go line of the engine's move under the time control, or of its search on the expected
// reply (`ponder`), whose clock is the engine's after the move just played.
std::string Session::go_line(bool ponder) const {
  std::string line = ponder ? "go ponder" : "go";
  int64_t mine = engine_ms_;
  if (ponder) mine = std::max<int64_t>(0, engine_ms_ - (now_ms() - search_start_)) + increment_ms_;
  const int64_t moves_to_go =
      moves_per_period_ > 0 ? moves_per_period_ - engine_moves_made() % moves_per_period_ : 0;
  if (nps_ > 0) {
    // The nodes the move's share of the clock stands for.
    Go_limits go;
    go.time[engine_side_] = mine;
    go.increment[engine_side_] = increment_ms_;
    go.moves_to_go = moves_to_go;
    if (move_time_ms_ > 0) go.move_time = move_time_ms_;
    const Search_limits limits = go_search_limits(go, engine_side_, 1, move_overhead_);
    const int64_t share = limits.limit == NO_TIME_LIMIT ? limits.hard_limit : limits.limit;
    line +=
        " nodes " + std::to_string(std::max<int64_t>(1, nps_ * std::max<int64_t>(share, 0) / 1000));
  } else if (move_time_ms_ > 0) {
    line += " movetime " + std::to_string(move_time_ms_);
  } else {
    const int64_t white = engine_side_ == WHITE ? mine : opponent_ms_;
    const int64_t black = engine_side_ == WHITE ? opponent_ms_ : mine;
    line += " wtime " + std::to_string(white) + " btime " + std::to_string(black);
    if (increment_ms_ > 0)
      line += " winc " + std::to_string(increment_ms_) + " binc " + std::to_string(increment_ms_);
    if (moves_to_go > 0) line += " movestogo " + std::to_string(moves_to_go);
  }
  if (depth_ > 0) line += " depth " + std::to_string(depth_);
  return line;
}

// The engine's move in the game's position.
void Session::start_thinking() {
  if (!has_legal_move(record_.game_board)) return;
  search_root_ = record_.game_board;
  figures_ = {};
  to_engine(position_line(""));
  to_engine(go_line(false));
  task_ = Task::thinking;
  search_start_ = now_ms();
}

// A search on the expected reply, until the opponent's move shows whether it was.
void Session::start_pondering(const Uci_move& reply, const std::string& text) {
  if (!legal_here(record_.game_board, reply)) return;
  Board after = record_.game_board;
  make_move(after, Move_elem{reply.from, reply.to, 0, nullptr, nullptr});
  if (!has_legal_move(after)) return;
  search_root_ = after;
  figures_ = {};
  to_engine(position_line(text));
  to_engine(go_line(true));
  task_ = Task::pondering;
  ponder_move_ = reply;
}

// In analyze mode, a search without end on the game's position.  Every legal move is listed as
// the search's root moves, which keeps the library out of it: analysis is searched.
void Session::start_analysing() {
  if (!analysing_ || !has_legal_move(record_.game_board)) return;
  search_root_ = record_.game_board;
  figures_ = {};
  to_engine(position_line(""));
  to_engine("go infinite searchmoves " + legal_move_words(record_.game_board));
  task_ = Task::analysing;
  search_start_ = now_ms();
}

// ---- The commands.

// One command line; false for `quit`.
bool Session::command(const std::string& line, std::unique_lock<std::mutex>& lock) {
  const std::vector<std::string> words = split_words(line);
  if (words.empty()) return true;
  const std::string& name = words[0];
  auto number = [&](int64_t low, int64_t high, int64_t* value) {
    if (words.size() == 2 && parse_number(words[1], low, high, value)) return true;
    print("Error (bad arguments): " + echo(line));
    return false;
  };
  int64_t value = 0;
  if (name == "quit") return false;
  if (name == "protover") {
    print(
        "feature setboard=1 usermove=1 ping=1 sigint=0 sigterm=0 myname=\"Kestran " KESTRAN_VERSION
        "\" analyze=1 colors=0 memory=1 smp=1 nps=1 debug=1 done=0");
    for (const Engine_option& option : options_)
      if (!set_by_command(option)) print(option_feature(option));
    print("feature done=1");
  } else if (name == "new") {
    stop_search();
    to_engine("ucinewgame");
    restart_game("");
    force_ = false;
    engine_side_ = BLACK;
    depth_ = 0;
    engine_ms_ = opponent_ms_ = base_ms_;
    start_analysing();
  } else if (name == "force") {
    stop_search();
    force_ = true;
  } else if (name == "go") {
    if (analysing_) return true;
    stop_search();
    force_ = false;
    engine_side_ = record_.game_board.side_to_move;
    const std::string claim = game_end_claim(record_);
    game_over_ = !claim.empty();
    if (game_over_)
      print(claim);
    else
      start_thinking();
  } else if (name == "usermove") {
    if (words.size() == 2)
      user_move(words[1]);
    else
      print("Error (bad arguments): " + echo(line));
  } else if (name == "?") {
    if (task_ == Task::thinking) to_engine("stop");
  } else if (name == "time" || name == "otim") {
    if (number(-INT32_MAX, INT32_MAX, &value))
      (name == "time" ? engine_ms_ : opponent_ms_) = value * 10;
  } else if (name == "level") {
    set_level(words, line);
  } else if (name == "st") {
    double seconds = 0;
    if (words.size() == 2 && read_decimal(words[1], &seconds))
      move_time_ms_ = int64_t(seconds * 1000);
    else
      print("Error (bad arguments): " + echo(line));
  } else if (name == "sd") {
    if (number(1, 1000, &value)) depth_ = value;
  } else if (name == "nps") {
    if (number(0, INT32_MAX, &value)) nps_ = value;
  } else if (name == "setboard") {
    set_board(line);
  } else if (name == "undo") {
    take_back(1, line);
  } else if (name == "remove") {
    take_back(2, line);
  } else if (name == "post" || name == "nopost") {
    post_ = name == "post";
  } else if (name == "hard" || name == "easy") {
    ponder_ = name == "hard";
    if (!ponder_ && task_ == Task::pondering) stop_search();
  } else if (name == "analyze") {
    stop_search();
    analysing_ = true;
    force_ = true;
    start_analysing();
  } else if (name == "exit") {
    if (analysing_) stop_search();
    analysing_ = false;
  } else if (name == ".") {
    status();
  } else if (name == "result") {
    stop_search();
    game_over_ = true;
  } else if (name == "draw") {
    // Taken only when the rules make the position a draw.
    if (game_end_claim(record_).rfind("1/2-1/2", 0) == 0) print("offer draw");
  } else if (name == "memory" || name == "cores") {
    const Engine_option* option = find_engine_option(name == "memory" ? "Hash" : "Threads");
    int64_t low = 1, high = 1;
    if (option != nullptr && number(0, INT32_MAX, &value)) {
      parse_number(option->min, 1, INT32_MAX, &low);
      parse_number(option->max, low, INT32_MAX, &high);
      set_engine_option(option->name, std::to_string(std::clamp(value, low, high)));
    }
  } else if (name == "option") {
    option_command(line);
  } else if (name == "ping") {
    wait_ready(lock);
    print("pong" + (words.size() > 1 ? " " + words[1] : std::string()));
  } else if (name == "variant") {
    if (words.size() < 2 || words[1] != "normal")
      print("Error (unsupported variant): " + echo(line));
  } else if (name == "xboard" || name == "accepted" || name == "rejected" || name == "computer" ||
             name == "name" || name == "rating" || name == "ics" || name == "random" ||
             name == "hint" || name == "bk") {
    // Nothing to do: the opponent's name and rating, features taken, no hints and no book list.
  } else {
    Uci_move move;
    if (parse_uci_move(lower(name), &move) && words.size() == 1)
      user_move(name);  // a move without `usermove`
    else
      print("Error (unknown command): " + echo(name));
  }
  return true;
}

// 1. The engine on its thread, its lines read here; 2. its options; 3. the commands; 4. the end:
// a running search is stopped and its lines dropped.
void Session::run(std::istream& in) {
  // 1. The engine.
  engine_.set_output([this](const std::string& line) { reply(line); });
  engine_thread_ = std::thread([this] { run_uci(engine_, engine_input_); });
  restart_game("");

  // 2. Its options, for the features.
  {
    std::unique_lock<std::mutex> lock(mutex_);
    to_engine("uci");
    answered_.wait(lock, [this] { return options_listed_; });
  }

  // 3. The commands.
  std::string line;
  while (std::getline(in, line)) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!command(line, lock)) break;
  }

  // 4. The end.
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quitting_ = true;
  }
  to_engine("quit");
  queue_.close();
  engine_thread_.join();
  engine_.set_output(nullptr);
}

}  // namespace

void run_xboard(Uci_session& engine, std::istream& in) {
  Session session(engine);
  session.run(in);
}

void run_engine(Uci_session& engine, std::istream& in) {
  std::string line;
  bool read = false;
  while (std::getline(in, line)) {
    read = true;
    if (!split_words(line).empty()) break;
  }
  if (read && !split_words(line).empty() && split_words(line)[0] == "xboard") {
    run_xboard(engine, in);
    return;
  }
  Replayed_input replayed(read ? line + "\n" : "", in.rdbuf());
  std::istream input(&replayed);
  run_uci(engine, input);
}
