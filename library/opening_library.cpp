// The opening library: reading a library file into the position tree, and the weighted random
// choice of a legal library move.
#include "library/opening_library.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/forsyth.h"
#include "board/make_move.h"
#include "board/platform.h"
#include "board/squares.h"
#include "movegen/generator.h"
#include "movegen/move_list.h"

namespace {

// ---- Error reports, returned to whoever loads the library.

// An entry that breaks the format, cited by its move field as far as it was read.
std::string entry_error(const Library_entry& entry) {
  char text[160];
  std::snprintf(text, sizeof text,
                "There has been an error in the openings file.\n"
                "The problem occurred at the following entry: %s\n",
                entry.move_text);
  return text;
}

// A square as the user sees it: capital file letter and rank digit, as in E2.
void write_square(char* out, int16_t square) {
  out[0] = file_letter(file_table[square]);
  out[1] = char('0' + rank_table[square]);
  out[2] = '\0';
}

// A move that is illegal in its position, or an entry that breaks the structure of the lines
// and is blamed on the entry before it.
std::string illegal_move_error(const Library_entry& entry) {
  char from[3];
  char to[3];
  write_square(from, entry.from);
  write_square(to, entry.to);
  char text[200];
  std::snprintf(text, sizeof text,
                "An illegal move was found in the openings file.\n"
                "Move number was: %d, probability was: %d.\n"
                "Move was: %s-%s\n",
                int(entry.number), int(entry.probability), from, to);
  return text;
}

// ---- Character reading.

bool is_blank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// From character `c` on, the first character that is not white space (EOF at the end).
int skip_blanks(Library_text& text, int c) {
  while (is_blank(c)) c = text.get();
  return c;
}

// Adds a digit to a number that saturates at 1000000000 instead of overflowing; any value this
// large is rejected or compared as "too high" anyway.  A number of nine digits or more takes no
// further digit, so the multiplication below stays within 32 bits.
int32_t add_digit(int32_t number, int c) {
  const int32_t limit = 1000000000;
  if (number >= limit / 10) return limit;
  return number * 10 + (c - '0');
}

// Reads the probability field: leading white space, an optional sign and decimal digits.  The
// character after the digits stays in the text for the next entry.  False when the field holds
// no digits.
bool read_probability(Library_text& text, int32_t* value) {
  int c = skip_blanks(text, text.get());
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    c = text.get();
  }
  if (!is_digit(c)) return false;
  int32_t number = 0;
  while (is_digit(c)) {
    number = add_digit(number, c);
    c = text.get();
  }
  if (c != EOF) text.unget(c);
  *value = negative ? -number : number;
  return true;
}

// Lower-case file letter 'a'..'h' of a move character (capitals accepted), or 0 if none.
char file_char(char c) {
  if (c >= 'A' && c <= 'H') c = char(c - 'A' + 'a');
  return (c >= 'a' && c <= 'h') ? c : 0;
}

bool is_rank_char(char c) { return c >= '1' && c <= '8'; }

int16_t square_of(char file, char rank) { return int16_t(26 + 12 * (file - 'a') + (rank - '1')); }

// ---- Tree nodes.

// Frees every node without recursion, so that a tree of any shape is freed: a node with a left
// subtree is rotated to the right until the smallest remaining node is on top, which is freed.
void free_tree(Library_position* node) {
  while (node != nullptr) {
    if (node->left != nullptr) {
      Library_position* left = node->left;
      node->left = left->right;
      left->right = node;
      node = left;
      continue;
    }
    Library_position* right = node->right;
    for (Library_move* move = node->moves; move != nullptr;) {
      Library_move* next = move->next;
      delete move;
      move = next;
    }
    delete[] node->key;
    delete node;
    node = right;
  }
}

// ---- The line in progress.

// Every CHECKPOINT_SPACING-th move of the line keeps the position it was played from; any other
// position of the line is rebuilt by replaying at most that many moves from the checkpoint
// before it.  A line then costs a few bytes a move instead of a whole Board.
constexpr size_t CHECKPOINT_SPACING = 32;

// Half-moves counted from White's move 0: consecutive half-moves of a line differ by 1.
int64_t half_move_index(const Library_entry& entry) {
  return 2 * int64_t(entry.number) + entry.side;
}

// The move of an entry as the Board takes it.
Move_elem move_of(const Library_entry& entry) {
  return Move_elem{entry.from, entry.to, 0, nullptr, nullptr};
}

// The moves of the current line from the initial position, and the checkpoint positions.
struct Line {
  std::vector<Library_entry> moves;  // the line's moves, the first from the initial position
  std::vector<Board> checkpoints;    // [k]: the position move k * CHECKPOINT_SPACING is played from
};

}  // namespace

// ---- Characters.

int Library_text::get() {
  if (file_ != nullptr) return std::getc(file_);
  if (next_ < size_) return static_cast<unsigned char>(data_[next_++]);
  ended_ = true;
  return EOF;
}

void Library_text::unget(int c) {
  if (file_ != nullptr) {
    std::ungetc(c, file_);
  } else if (next_ > 0) {
    --next_;
  }
}

bool Library_text::finished() const {
  if (file_ != nullptr) return std::feof(file_) || std::ferror(file_);
  return ended_;
}

// ---- Reading the file.

// Characters are taken one at a time, without skipping white space, so that the fields may
// follow one another with or without blanks between them; only the probability is read as an
// integer with its leading white space skipped.
Entry_status read_library_entry(Library_text& text, Library_entry& entry) {
  entry.number = 0;
  entry.side = 0;
  entry.from = 0;
  entry.to = 0;
  entry.probability = 0;
  entry.move_text[0] = '\0';

  // 1. A text already at its end (or a broken file) holds no further entry.
  if (text.finished()) return Entry_status::end;

  // 2. White space and comment lines before the entry.
  int c = skip_blanks(text, text.get());
  while (c == '#') {
    while (c != EOF && c != '\n') c = text.get();
    c = skip_blanks(text, text.get());
  }

  // 3. Only white space and comments were left.
  if (c == EOF) return Entry_status::end;

  // 4. The move number; a non-digit here leaves 0, which is rejected below.
  int32_t number = 0;
  while (is_digit(c)) {
    number = add_digit(number, c);
    c = text.get();
  }

  // 5. The side character, after optional white space.
  c = skip_blanks(text, c);
  if (c == EOF) return Entry_status::error;
  const int side_char = c;

  // 6. The move field: the first character after optional white space and the three after it.
  c = skip_blanks(text, text.get());
  int length = 0;
  while (length < 4 && c != EOF) {
    entry.move_text[length++] = char(c);
    if (length < 4) c = text.get();
  }
  entry.move_text[length] = '\0';

  // 7. The text ended inside the move field.
  if (length < 4) return Entry_status::error;

  // 8. The probability; a field without digits is as wrong as any other malformed field.
  int32_t probability = 0;
  if (!read_probability(text, &probability)) return Entry_status::error;

  // 9. Every field must be in range.
  const char from_file = file_char(entry.move_text[0]);
  const char to_file = file_char(entry.move_text[2]);
  const bool side_ok = side_char == 'w' || side_char == 'W' || side_char == 'b' || side_char == 'B';
  if (number < 1 || probability < 0 || probability > 10 || from_file == 0 || to_file == 0 ||
      !is_rank_char(entry.move_text[1]) || !is_rank_char(entry.move_text[3]) || !side_ok) {
    return Entry_status::error;
  }

  // 10. The entry in the program's terms.
  entry.number = number;
  entry.side = (side_char == 'w' || side_char == 'W') ? WHITE : BLACK;
  entry.from = square_of(from_file, entry.move_text[1]);
  entry.to = square_of(to_file, entry.move_text[3]);
  entry.probability = probability;
  return Entry_status::entry;
}

// ---- The library.

Opening_library::Opening_library() : root(nullptr), entries_read(0) {}

Opening_library::~Opening_library() { free_tree(root); }

Library_result Opening_library::load_file(const char* path, Library_progress* progress) {
  // 1. An empty library; no file means no library.
  free_tree(root);
  root = nullptr;
  std::FILE* file = std::fopen(path, "r");
  if (file == nullptr) return {Library_outcome::no_file, ""};

  // 2. The entries, then the file is closed whatever they held.
  Library_text text(file);
  Library_result result = read_lines(text, progress);
  std::fclose(file);
  return result;
}

Library_result Opening_library::load_text(const char* data, size_t size,
                                          Library_progress* progress) {
  free_tree(root);
  root = nullptr;
  Library_text text(data, size);
  return read_lines(text, progress);
}

// The entries of the lines arrive in a depth-first walk of the move tree.  The current line is
// kept as a list of its moves, so that a line of any length is read without a call per move:
//   1. the progress text begins, and the first entry is read;
//   2. an entry takes the place in the line that its number and side give it: right after the
//      last move (a continuation), in place of the line's move with the same number and side
//      (an alternative; the moves after it leave the line), or first (a new start);
//   3. the position it is played from is the one after the last move, the initial position, or
//      one rebuilt from the checkpoint before it;
//   4. the move must be legal there; 5. the progress; 6. the move is filed under that position
//      and played;
//   7. the next entry may not skip a half-move of the line, and is blamed on this move if it
//      does;
//   8. the progress text ends at the end of the text.
Library_result Opening_library::read_lines(Library_text& text, Library_progress* progress) {
  try {
    // 1. The initial position, from which every line starts.
    Board start;
    set_initial_position(start);
    if (progress != nullptr) progress->reading_started();
    Library_entry entry;
    Entry_status status = read_library_entry(text, entry);

    Line line;
    Board board = start;  // the position after the line's last move
    while (status == Entry_status::entry) {
      // 2. The entry's place.  The line's moves run on by one half-move each from the first, so
      // its number and side give the place at once; anything outside the line starts anew.
      size_t level = 0;
      if (!line.moves.empty()) {
        const int64_t offset = half_move_index(entry) - half_move_index(line.moves.front());
        if (offset >= 0 && offset <= int64_t(line.moves.size())) level = size_t(offset);
      }

      // 3. The position it is played from.
      if (level < line.moves.size()) {
        const size_t checkpoint = level / CHECKPOINT_SPACING;
        board = line.checkpoints[checkpoint];
        for (size_t i = checkpoint * CHECKPOINT_SPACING; i < level; ++i) {
          make_move(board, move_of(line.moves[i]));
        }
        line.moves.resize(level);
        line.checkpoints.resize(checkpoint + (level % CHECKPOINT_SPACING != 0 ? 1 : 0));
      }
      if (level % CHECKPOINT_SPACING == 0) line.checkpoints.push_back(board);

      // 4. The move must be legal for the side to move.
      if (!is_legal_move(board, entry.from, entry.to)) {
        return {Library_outcome::bad_file, illegal_move_error(entry)};
      }

      // 5. Progress: every tenth legal entry.
      ++entries_read;
      if (entries_read % 10 == 0 && progress != nullptr) progress->tenth_entry();

      // 6. File the move under the position it is played from, then play it.
      if (!add_library_move(board, entry.from, entry.to, int16_t(entry.probability))) {
        return {Library_outcome::out_of_memory, ""};
      }
      make_move(board, move_of(entry));
      line.moves.push_back(entry);

      // 7. The next entry.  One that skips a half-move of the line (a number above the
      // continuation's, or Black's move where White's is due) is blamed on this move.
      const Library_entry played = entry;
      status = read_library_entry(text, entry);
      if (status == Entry_status::error) return {Library_outcome::bad_file, entry_error(entry)};
      if (status == Entry_status::entry && half_move_index(entry) > half_move_index(played) + 1) {
        return {Library_outcome::bad_file, illegal_move_error(played)};
      }
    }
    if (status == Entry_status::error) return {Library_outcome::bad_file, entry_error(entry)};

    // 8. Done.
    if (progress != nullptr) progress->reading_finished();
    return {Library_outcome::loaded, ""};
  } catch (const std::bad_alloc&) {
    return {Library_outcome::out_of_memory, ""};
  }
}

bool Opening_library::add_library_move(const Board& board, int16_t from, int16_t to,
                                       int16_t probability) {
  // 1. The position's key.
  char code[FORSYTH_SIZE];
  forsyth_code(board, code);

  // 2.-3. Descend to the position, or to the place where it belongs.
  Library_position** place = &root;
  while (*place != nullptr) {
    const int order = std::strcmp(code, (*place)->key);
    if (order == 0) break;
    place = order < 0 ? &(*place)->left : &(*place)->right;
  }

  // 4. A known position: the move is added once, and its first weight stays.
  if (*place != nullptr) {
    Library_position* node = *place;
    for (const Library_move* move = node->moves; move != nullptr; move = move->next) {
      if (move->from == from && move->to == to) return true;
    }
    Library_move* move = new (std::nothrow) Library_move{from, to, probability, node->moves};
    if (move == nullptr) return false;
    node->moves = move;
    return true;
  }

  // 5. A new position with its first move.
  const size_t length = std::strlen(code);
  char* key = new (std::nothrow) char[length + 1];
  Library_move* move = new (std::nothrow) Library_move{from, to, probability, nullptr};
  Library_position* node = new (std::nothrow) Library_position{key, move, nullptr, nullptr};
  if (key == nullptr || move == nullptr || node == nullptr) {
    delete[] key;
    delete move;
    delete node;
    return false;
  }
  std::memcpy(key, code, length + 1);
  *place = node;
  return true;
}

const Library_position* Opening_library::find_position(const char* code) const {
  const Library_position* node = root;
  while (node != nullptr) {
    const int order = std::strcmp(code, node->key);
    if (order == 0) return node;
    node = order < 0 ? node->left : node->right;
  }
  return nullptr;
}

// ---- Lookup.

int lookup_library(const Opening_library& library, const Board& board, Move_elem** move) {
  // 1. The key includes the side to move.
  char code[FORSYTH_SIZE];
  forsyth_code(board, code);

  // 2. Unknown positions are left to the search.
  const Library_position* node = library.find_position(code);
  if (node == nullptr) return 0;

  // 3. Only moves legal on this very Board take part: the key holds neither castling rights
  // nor en passant, so a move filed under the same placement may be barred here.  A position
  // none of whose legal moves weighs anything is treated as unknown.
  Board trial = board;
  auto legal = [&trial](const Library_move* m) {
    return m->probability > 0 && is_legal_move(trial, m->from, m->to) != 0;
  };
  int32_t sum = 0;
  for (const Library_move* m = node->moves; m != nullptr; m = m->next) {
    if (legal(m)) sum += m->probability;
  }
  if (sum == 0) return 0;

  // 4.-5. Draw 1..sum and walk the legal moves, each covering as many draws as it weighs.
  int32_t r = random_number() % sum + 1;
  const Library_move* chosen = node->moves;
  for (;; chosen = chosen->next) {
    if (!legal(chosen)) continue;
    if (r <= chosen->probability) break;
    r -= chosen->probability;
  }

  // 6. The caller owns the move and returns it to the pool.
  *move = create_move(chosen->from, chosen->to, 0, nullptr);
  return 1;
}
