// Move-list file to PGN.  The file's layout: a header line; for each White half-move a line break,
// the move number in a field of 3 and ".   "; each entry the six-character move text ("e2-e4 ",
// "h5xf7+"), the value in a field of 6, five spaces, the depth's size in a field of 2 and "-" when
// the search was cut short (a space otherwise), a space and the seconds in a field of 6; then the
// end texts of the game, and after a White entry seven spaces.  Numbers wider than their field are
// written in full, so a field is read as "at least its width, right-aligned".
#include "tools/move_list_pgn.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <sstream>
#include <vector>

#include "board/attacks.h"
#include "board/make_move.h"
#include "board/squares.h"
#include "movegen/fen.h"
#include "movegen/generator.h"
#include "movegen/move_list.h"
#include "movegen/san.h"

namespace {

const std::string HEADER =
    "       White    Value  Depth  Time       Black    Value  Depth  Time \n";

// One half-move entry of the file.
struct Entry {
  int line = 0;      // line of the file on which the entry stands
  std::string text;  // its move text without the trailing blank, "e2-e4" or "h5xf7+"
  int16_t from = 0, to = 0;
  bool capture = false;  // "x": the to-square held an opponent's piece
  bool check = false;    // "+"
  long value = 0;        // the value the mover reported
  long depth = 0;        // the depth's size; 0 for the user's and library moves
  long seconds = 0;
  std::string end;  // the first end text after it ("Mate", "Stalemate", ...), or none
};

// A cursor over the file that counts lines.  It reads the stream only as far as it has looked,
// so that a fault stops the reading there; a CR before a line break is dropped on the way (a file
// copied through another system reads as the console wrote it, its lines keeping their numbers).
class Reader {
 public:
  explicit Reader(std::istream& in) : in_(in) {}
  bool at_end() { return !holds(at_); }
  char peek() { return holds(at_) ? text_[at_] : '\0'; }
  int line() const { return line_; }
  // Takes `word` when the text continues with it.  *cut is set when the text ends before the
  // word is whole (at once at the end of the text, too).
  bool take(const std::string& word, bool* cut) {
    for (size_t k = 0; k < word.size(); ++k) {
      if (!holds(at_ + k)) {
        *cut = true;  // the text ends inside the word (or at once)
        return false;
      }
      if (text_[at_ + k] != word[k]) return false;
    }
    advance(word.size());
    return true;
  }
  // A right-aligned decimal field of `width` (a wider number stands without blanks); digits only
  // unless `signed_field`.  Returns false for anything else, with *cut set when the text ends
  // before the field is whole.
  bool field(size_t width, bool signed_field, long* value, bool* cut) {
    size_t i = at_;
    while (holds(i) && text_[i] == ' ') ++i;
    const size_t blanks = i - at_;
    const size_t number_start = i;
    if (signed_field && holds(i) && text_[i] == '-') ++i;
    while (holds(i) && text_[i] >= '0' && text_[i] <= '9') ++i;
    const size_t length = i - number_start;
    const bool digits = length > 0 && text_[i - 1] >= '0' && text_[i - 1] <= '9';
    if (!holds(i) && (!digits || blanks + length < width)) {
      *cut = true;  // the text stops inside the field
      return false;
    }
    if (!digits || (length < width ? blanks + length != width : blanks != 0)) return false;
    if (length > 12) return false;
    *value = std::strtol(text_.substr(number_start, length).c_str(), nullptr, 10);
    advance(i - at_);
    return true;
  }
  // The next few characters up to a line break, for a message; line breaks before them are
  // passed over, and *line (if given) becomes the line they stand on.
  std::string sample(int* line = nullptr) {
    size_t i = at_;
    int on = line_;
    while (holds(i) && text_[i] == '\n') ++i, ++on;
    if (line != nullptr) *line = on;
    std::string s;
    for (size_t end = i + 12; holds(i) && i < end && text_[i] != '\n'; ++i) s += text_[i];
    return s;
  }

 private:
  static constexpr size_t KEPT = 65536;  // characters passed that are let go of at once

  // Whether the text reaches index `i`, reading on as far as needed.
  bool holds(size_t i) {
    while (i >= text_.size() && !ended_) read_more();
    return i < text_.size();
  }
  // What the stream has at hand, waiting for one character at least (a pipe's writer may not
  // have written the rest yet).
  void read_more() {
    std::streambuf& buffer = *in_.rdbuf();
    int c = buffer.sbumpc();
    if (c == std::char_traits<char>::eof()) {
      ended_ = true;
      if (held_cr_) text_ += '\r';
      held_cr_ = false;
      return;
    }
    for (std::streamsize more = buffer.in_avail();; --more) {
      if (held_cr_ && c != '\n') text_ += '\r';
      held_cr_ = c == '\r';
      if (!held_cr_) text_ += char(c);
      if (more <= 0) break;
      c = buffer.sbumpc();
    }
  }
  void advance(size_t n) {
    for (size_t i = 0; i < n; ++i)
      if (text_[at_ + i] == '\n') ++line_;
    at_ += n;
    // The text read and passed is let go of now and then.
    if (at_ >= KEPT) {
      text_.erase(0, at_);
      at_ = 0;
    }
  }
  std::istream& in_;
  std::string text_;  // read and not yet let go of
  size_t at_ = 0;     // the cursor in text_
  int line_ = 1;
  bool held_cr_ = false;  // a CR read last, kept until the next character shows what it ends
  bool ended_ = false;    // the stream has nothing more
};

bool is_file(char c) { return c >= 'a' && c <= 'h'; }
bool is_rank(char c) { return c >= '1' && c <= '8'; }

// Reads one entry after its number; false with *error on a fault.
bool read_entry(Reader& in, Entry* entry, std::string* error) {
  entry->line = in.line();
  // 1. The move text: six characters.
  std::string text;
  for (int i = 0; i < 6 && !in.at_end(); ++i) {
    text += in.peek();
    bool unused = false;
    in.take(std::string(1, in.peek()), &unused);
  }
  // Each character of its class: file, rank, '-' or 'x', file, rank, '+' or blank.
  bool shape = true;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 0 || i == 3) shape = shape && is_file(c);
    if (i == 1 || i == 4) shape = shape && is_rank(c);
    if (i == 2) shape = shape && (c == '-' || c == 'x');
    if (i == 5) shape = shape && (c == '+' || c == ' ');
  }
  if (!shape) {
    // The quote stops at a line break, as every quote of the file does: the error is one line.
    *error = "not a move-list entry: '" + text.substr(0, text.find('\n')) + "'";
    return false;
  }
  if (text.size() < 6) {
    *error = "cut off in the middle of an entry" +
             (text.empty() ? std::string() : " (move " + text + ")");
    return false;
  }
  entry->from = make_square(text[0] - 'a' + 1, text[1] - '0');
  entry->to = make_square(text[3] - 'a' + 1, text[4] - '0');
  entry->capture = text[2] == 'x';
  entry->check = text[5] == '+';
  entry->text = text[5] == '+' ? text : text.substr(0, 5);
  // 2. Value, depth, seconds.
  bool cut = false;
  long depth = 0;
  char depth_mark = 0;
  bool ok = in.field(6, true, &entry->value, &cut) && in.take("     ", &cut) &&
            in.field(2, false, &depth, &cut);
  if (ok) {
    depth_mark = in.peek();
    ok = (depth_mark == ' ' || depth_mark == '-') && in.take(std::string(1, depth_mark), &cut);
    if (!ok && in.at_end()) cut = true;
  }
  ok = ok && in.take(" ", &cut) && in.field(6, false, &entry->seconds, &cut);
  if (!ok) {
    *error = (cut ? "cut off in the middle of the entry of move "
                  : "bad figures in the entry of move ") +
             entry->text;
    return false;
  }
  entry->depth = depth;
  // 3. The end texts, in the order they are written.
  for (const char* end :
       {" Mate\n", " Stalemate\n", " Draw by 50 move rule.\n", " Draw by repetition.\n"}) {
    if (in.take(end, &cut)) {
      if (entry->end.empty()) entry->end = std::string(end).substr(1, std::strlen(end) - 2);
    } else if (cut && !in.at_end()) {
      *error = "cut off in the end text after move " + entry->text;
      return false;
    }
  }
  return true;
}

// Reads every entry; false with *error (and *line) at the first fault, where the reading stops.
bool read_entries(std::istream& contents, int* first_number, bool* black_first,
                  std::vector<Entry>* entries, std::string* error, int* line) {
  Reader in(contents);
  bool cut = false;
  if (!in.take(HEADER, &cut)) {
    *line = 1;
    *error = "not a move list: the header line is missing";
    return false;
  }
  *first_number = 0;
  *black_first = false;
  int number = 0;
  bool white_next = true;
  bool over = false;
  while (!in.at_end()) {
    *line = in.line();
    if (over) {
      *error = "text after the end of the game: '" + in.sample(line) + "'";
      return false;
    }
    Entry entry;
    if (entries->empty() && in.peek() != '\n') {
      white_next = false;  // Black made the first move of a set-up game
      *black_first = true;
    }
    const bool white = white_next;
    if (white) {
      long n = 0;
      if (!in.take("\n", &cut) || !in.field(3, false, &n, &cut) || !in.take(".   ", &cut)) {
        *line = in.line();
        *error = cut ? "cut off in the middle of a move number"
                     : "not a move-list line: '" + in.sample() + "'";
        return false;
      }
      if (number != 0 && n != number + 1) {
        *line = in.line();
        *error = "move number " + std::to_string(n) + " follows move " + std::to_string(number);
        return false;
      }
      if (entries->empty() || (*black_first && entries->size() == 1)) *first_number = int(n);
      number = int(n);
    }
    if (!read_entry(in, &entry, error)) {
      *line = entry.line != 0 ? entry.line : in.line();
      return false;
    }
    over = !entry.end.empty();
    if (white) {
      if (!in.take("       ", &cut)) {
        *line = in.line();
        *error = cut || in.at_end() ? "cut off after the entry of move " + entry.text
                                    : "not a move-list line: '" + in.sample() + "'";
        return false;
      }
    } else if (!in.at_end() && in.peek() != '\n') {
      *line = in.line();
      *error = "not a move-list line: '" + in.sample() + "'";
      return false;
    }
    entries->push_back(entry);
    white_next = !white;
  }
  return true;
}

// "+0.35/6 12s"
std::string figures(const Entry& entry) {
  const long size = std::labs(entry.value);
  std::string text = entry.value < 0 ? "-" : "+";
  text += std::to_string(size / 100) + "." + char('0' + size % 100 / 10) + char('0' + size % 10);
  return "{" + text + "/" + std::to_string(entry.depth) + " " + std::to_string(entry.seconds) +
         "s}";
}

// Whether the move is among the legal moves of the side to move.
bool is_legal(const Board& board, int16_t from, int16_t to) {
  Board copy = board;
  generator_state.killer_ply = 0;
  Move_elem* moves = generate_moves(copy);
  bool found = false;
  for (Move_elem* m = moves; m != nullptr; m = m->next)
    if (m->from == from && m->to == to) found = true;
  free_move_list(moves);
  return found;
}

// Appends movetext tokens, breaking lines before 80 columns.
class Movetext {
 public:
  void add(const std::string& token) {
    if (!line_.empty() && line_.size() + 1 + token.size() > 79) {
      text_ += line_ + "\n";
      line_.clear();
    }
    if (!line_.empty()) line_ += ' ';
    line_ += token;
  }
  std::string finish() { return text_ + line_ + "\n"; }

 private:
  std::string text_;
  std::string line_;
};

std::string tag(const std::string& name, const std::string& value) {
  std::string escaped;
  for (char c : value) {
    if (c == '"' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return "[" + name + " \"" + escaped + "\"]\n";
}

}  // namespace

Pgn_conversion move_list_to_pgn(const std::string& contents, const Pgn_game_start& start) {
  std::istringstream in(contents);
  return move_list_to_pgn(in, start);
}

Pgn_conversion move_list_to_pgn(std::istream& contents, const Pgn_game_start& start) {
  Pgn_conversion result;
  // 1. The entries, as far as the file can be read.
  std::vector<Entry> entries;
  int first_number = 0, error_line = 0;
  bool black_first = false;
  std::string error;
  const bool whole =
      read_entries(contents, &first_number, &black_first, &entries, &error, &error_line);
  if (!whole) result.error = "line " + std::to_string(error_line) + ": " + error;
  if (first_number == 0) first_number = 1;
  if (black_first && entries.size() > 1) --first_number;  // the number of Black's first move
  if (first_number < 1) first_number = 1;  // a list that numbers Black's first move's successor 1

  // 2. Every move replayed: legal where it stands, its marks agreeing with the position.
  Board board = start.board;
  std::vector<std::string> sans;
  for (const Entry& entry : entries) {
    const bool white = board.side_to_move == WHITE;
    std::string fault;
    const int16_t opponent = white ? BLACK_MASK : WHITE_MASK;
    if (!is_legal(board, entry.from, entry.to)) {
      fault = "illegal move " + entry.text;
    } else if (entry.capture != ((board.squares[entry.to] & opponent) != 0)) {
      fault = "move " + entry.text + " does not match the position (capture mark)";
    }
    if (fault.empty()) {
      const std::string san = write_san(board, entry.from, entry.to);
      Board after = board;
      make_move(after, Move_elem{entry.from, entry.to, 0, nullptr, nullptr});
      if (entry.check != (in_check(after) == 1))
        fault = "move " + entry.text + " does not match the position (check mark)";
      else {
        sans.push_back(san);
        board = after;
      }
    }
    if (!fault.empty()) {
      result.error = "line " + std::to_string(entry.line) + ": " + fault + " (" +
                     (white ? "White" : "Black") + " to move)";
      break;
    }
  }
  const bool complete = result.error.empty();

  // 3. The roster.  A side is the program where its moves carry a search depth.
  bool searched[2] = {false, false};
  const int first_side = start.board.side_to_move;
  for (size_t i = 0; i < sans.size(); ++i)
    if (entries[i].depth != 0) searched[(first_side + i) % 2] = true;
  std::string outcome = "*";
  if (complete && !entries.empty()) {
    const Entry& last = entries.back();
    const int last_side = int((first_side + entries.size() - 1) % 2);
    if (last.end == "Mate")
      outcome = last_side == WHITE ? "1-0" : "0-1";
    else if (!last.end.empty())
      outcome = "1/2-1/2";
  }
  std::string pgn = tag("Event", "Kestran game") + tag("Site", "?") + tag("Date", start.date) +
                    tag("Round", "-") + tag("White", searched[WHITE] ? "Kestran" : "?") +
                    tag("Black", searched[BLACK] ? "Kestran" : "?") + tag("Result", outcome);
  if (start.set_up || first_number != 1)
    pgn +=
        tag("SetUp", "1") + tag("FEN", write_fen(start.board, start.halfmove_clock, first_number));
  pgn += "\n";

  // 4. The moves, with the figures of searched moves as comments.
  Movetext moves;
  int number = first_number;
  bool number_due = true;  // Black's move needs "N..." at the start and after a comment
  for (size_t i = 0; i < sans.size(); ++i) {
    const bool white = (first_side + i) % 2 == WHITE;
    if (white)
      moves.add(std::to_string(number) + ".");
    else if (number_due)
      moves.add(std::to_string(number) + "...");
    moves.add(sans[i]);
    number_due = false;
    if (entries[i].depth != 0) {
      moves.add(figures(entries[i]));
      number_due = true;
    }
    if (!white) ++number;
  }
  moves.add(outcome);
  result.pgn = pgn + moves.finish();
  return result;
}
