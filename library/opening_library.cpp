// The opening library: reading "openlibr.bok" into the position tree, and the weighted random
// choice of a library move.
#include "library/opening_library.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "board/board.h"
#include "board/make_move.h"
#include "board/squares.h"
#include "board/forsyth.h"
#include "board/platform.h"
#include "movegen/generator.h"
#include "movegen/move_list.h"

namespace {

// ---- Error reports: both end the program while it starts, unless the library is loaded quietly.

bool quiet_loading = false;  // set while load_quietly reads: no progress text, errors thrown

// The report of a quiet load, thrown to load_quietly.
struct Library_error {
  std::string text;  // the report as the program would have written it
};

// Writes the report, flushes both streams and exits with status 1 (a quiet load gets it thrown).
[[noreturn]] void fail_loading(const char* text) {
  if (quiet_loading) throw Library_error{text};
  std::fflush(stdout);
  std::fputs(text, stderr);
  std::fflush(stderr);
  std::exit(1);
}

// An entry that breaks the format, cited by its move field as far as it was read.
[[noreturn]] void entry_error(const Library_entry& entry) {
  char text[160];
  std::snprintf(text, sizeof text,
                "There has been an error in the openings file.\n"
                "The problem occurred at the following entry: %s\n",
                entry.move_text);
  fail_loading(text);
}

// A square as the user sees it: capital file letter and rank digit, as in E2.
void write_square(char* out, int16_t square) {
  out[0] = file_letter(file_table[square]);
  out[1] = char('0' + rank_table[square]);
  out[2] = '\0';
}

// A move that is illegal in its position, or an entry that breaks the structure of the lines
// and is blamed on the entry before it.
[[noreturn]] void illegal_move_error(const Library_entry& entry) {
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
  fail_loading(text);
}

// ---- Character reading.

bool is_blank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// From character `c` on, the first character that is not white space (EOF at the end).
int skip_blanks(std::FILE* file, int c) {
  while (is_blank(c)) c = std::getc(file);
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
// character after the digits stays in the file for the next entry.  False when the field holds
// no digits.
bool read_probability(std::FILE* file, int32_t* value) {
  int c = skip_blanks(file, std::getc(file));
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    c = std::getc(file);
  }
  if (!is_digit(c)) return false;
  int32_t number = 0;
  while (is_digit(c)) {
    number = add_digit(number, c);
    c = std::getc(file);
  }
  if (c != EOF) std::ungetc(c, file);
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

Library_move* make_library_move(int16_t from, int16_t to, int16_t probability, Library_move* next) {
  Library_move* move = new (std::nothrow) Library_move{from, to, probability, next};
  if (move == nullptr) out_of_memory();
  return move;
}

Library_position* make_library_position(char* key, Library_move* moves) {
  Library_position* node = new (std::nothrow) Library_position{key, moves, nullptr, nullptr};
  if (node == nullptr) out_of_memory();
  return node;
}

void free_tree(Library_position* node) {
  while (node != nullptr) {
    free_tree(node->left);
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

}  // namespace

// ---- Reading the file.

// Characters are taken one at a time, without skipping white space, so that the fields may
// follow one another with or without blanks between them; only the probability is read as an
// integer with its leading white space skipped.
bool read_library_entry(std::FILE* file, Library_entry& entry) {
  entry.number = 0;
  entry.side = 0;
  entry.from = 0;
  entry.to = 0;
  entry.probability = 0;
  entry.move_text[0] = '\0';

  // 1. A file already at its end (or broken) holds no further entry.
  if (std::feof(file) || std::ferror(file)) return false;

  // 2. White space and comment lines before the entry.
  int c = skip_blanks(file, std::getc(file));
  while (c == '#') {
    while (c != EOF && c != '\n') c = std::getc(file);
    c = skip_blanks(file, std::getc(file));
  }

  // 3. Only white space and comments were left.
  if (c == EOF) return false;

  // 4. The move number; a non-digit here leaves 0, which is rejected below.
  int32_t number = 0;
  while (is_digit(c)) {
    number = add_digit(number, c);
    c = std::getc(file);
  }

  // 5. The side character, after optional white space.
  c = skip_blanks(file, c);
  if (c == EOF) entry_error(entry);
  const int side_char = c;

  // 6. The move field: the first character after optional white space and the three after it.
  c = skip_blanks(file, std::getc(file));
  int length = 0;
  while (length < 4 && c != EOF) {
    entry.move_text[length++] = char(c);
    if (length < 4) c = std::getc(file);
  }
  entry.move_text[length] = '\0';

  // 7. The file ended inside the move field.
  if (length < 4) entry_error(entry);

  // 8. The probability; a field without digits is as wrong as any other malformed field.
  int32_t probability = 0;
  if (!read_probability(file, &probability)) entry_error(entry);

  // 9. Every field must be in range.
  const char from_file = file_char(entry.move_text[0]);
  const char to_file = file_char(entry.move_text[2]);
  const bool side_ok = side_char == 'w' || side_char == 'W' || side_char == 'b' || side_char == 'B';
  if (number < 1 || probability < 0 || probability > 10 || from_file == 0 || to_file == 0 ||
      !is_rank_char(entry.move_text[1]) || !is_rank_char(entry.move_text[3]) || !side_ok) {
    entry_error(entry);
  }

  // 10. The entry in the program's terms.
  entry.number = number;
  entry.side = (side_char == 'w' || side_char == 'W') ? WHITE : BLACK;
  entry.from = square_of(from_file, entry.move_text[1]);
  entry.to = square_of(to_file, entry.move_text[3]);
  entry.probability = probability;
  return true;
}

// ---- The library.

Opening_library::Opening_library() : root(nullptr), entries_read(0) {
  read_opening_library("openlibr.bok");
}

Opening_library::Opening_library(const char* path) : root(nullptr), entries_read(0) {
  read_opening_library(path);
}

Opening_library::~Opening_library() { free_tree(root); }

void Opening_library::read_opening_library(const char* path) {
  // 1. An empty library and a Board at the initial position, from which every new line starts.
  free_tree(root);
  root = nullptr;
  Board start;
  set_initial_position(start);

  // 2. No file means no library, silently.
  std::FILE* file = path != nullptr ? std::fopen(path, "r") : nullptr;
  if (file == nullptr) return;

  // 3. The progress text; a dot follows for every tenth legal entry.
  if (!quiet_loading) {
    std::fputs("Reading opening library", stdout);
    std::fflush(stdout);
  }

  // 4. Each entry that no line in progress takes starts a new line from the initial position.
  //    A quiet load's error passes through here: the file is closed on the way.
  struct File_closer {
    std::FILE* file;
    ~File_closer() { std::fclose(file); }
  } closer{file};
  Library_entry entry;
  read_library_entry(file, entry);
  while (entry.number != 0) read_library_line(file, start, entry);

  // 5. Done.
  if (!quiet_loading) {
    std::fputs("\n", stdout);
    std::fflush(stdout);
  }
}

bool Opening_library::load_quietly(const char* path, std::string* why) {
  // 1. A file that cannot be opened.
  std::FILE* probe = std::fopen(path, "r");
  if (probe == nullptr) {
    free_tree(root);
    root = nullptr;
    if (why != nullptr) *why = std::string("cannot open ") + path;
    return false;
  }
  std::fclose(probe);
  // 2. The reading, with errors thrown back here instead of ending the program; a broken file
  //    leaves no half-read library behind.
  quiet_loading = true;
  try {
    read_opening_library(path);
  } catch (const Library_error& error) {
    quiet_loading = false;
    free_tree(root);
    root = nullptr;
    if (why != nullptr) {
      *why = error.text;
      for (char& c : *why)
        if (c == '\n') c = ' ';
      while (!why->empty() && why->back() == ' ') why->pop_back();
    }
    return false;
  }
  quiet_loading = false;
  return true;
}

// The entries of a line arrive in a depth-first walk of the move tree; each call handles one
// move and, through recursion, everything the file plays after it.  The call stack holds the
// current line, one pooled Board per move.
void Opening_library::read_library_line(std::FILE* file, const Board& position,
                                        Library_entry& entry) {
  // 1. A Board of our own for this move, so the caller's position stays as it is; it goes back
  //    to the pool on leaving, also when a quiet load's error passes through.
  struct Pooled_board {
    Board* board;
    ~Pooled_board() { free_board(board); }
  } pooled{new_board()};
  Board* board = pooled.board;
  if (board == nullptr) out_of_memory();
  *board = position;

  // 2. The move must be legal for the side to move.
  if (!is_legal_move(*board, entry.from, entry.to)) illegal_move_error(entry);

  // 3. Progress: a dot after every tenth legal entry.
  ++entries_read;
  if (entries_read % 10 == 0 && !quiet_loading) {
    std::fputc('.', stdout);
    std::fflush(stdout);
  }

  // 4. File the move under the position it is played from, then play it.
  add_library_move(*board, entry.from, entry.to, int16_t(entry.probability));
  const Move_elem move{entry.from, entry.to, 0, nullptr, nullptr};
  make_move(*board, move);

  // 5. The half-move that continues this line: Black's reply to White's move, or White's next.
  const Library_entry played = entry;
  const int64_t expected_number = played.side == WHITE ? played.number : int64_t(played.number) + 1;
  const int expected_side = played.side == WHITE ? BLACK : WHITE;

  // 6. The entry after this one.
  read_library_entry(file, entry);

  // 7. An entry that skips a half-move of the line is blamed on the move it should follow.
  if (entry.number > expected_number ||
      (entry.number == expected_number && expected_side == WHITE && entry.side == BLACK)) {
    illegal_move_error(played);
  }

  // 8. The continuation and, one after the other, its alternatives, all played after this move.
  while (entry.number == expected_number && entry.side == expected_side) {
    read_library_line(file, *board, entry);
  }

  // 9. Anything else belongs to an earlier move of the line, or starts a new one.
}

void Opening_library::add_library_move(const Board& board, int16_t from, int16_t to,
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
      if (move->from == from && move->to == to) return;
    }
    node->moves = make_library_move(from, to, probability, node->moves);
    return;
  }

  // 5. A new position with its first move.
  const size_t length = std::strlen(code);
  char* key = new (std::nothrow) char[length + 1];
  if (key == nullptr) out_of_memory();
  std::memcpy(key, code, length + 1);
  *place = make_library_position(key, make_library_move(from, to, probability, nullptr));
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

  // 3. A position whose moves all weigh 0 is treated as unknown.
  int32_t sum = 0;
  for (const Library_move* m = node->moves; m != nullptr; m = m->next) sum += m->probability;
  if (sum == 0) return 0;

  // 4.-5. Draw 1..sum and walk the list, each move covering as many draws as it weighs.
  int32_t r = random_number() % sum + 1;
  const Library_move* chosen = node->moves;
  while (r > chosen->probability) {
    r -= chosen->probability;
    chosen = chosen->next;
  }

  // 6. The caller owns the move and returns it to the pool.
  *move = create_move(chosen->from, chosen->to, 0, nullptr);
  return 1;
}
