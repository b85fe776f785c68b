// The file and rank tables of the mailbox.
#include "board/squares.h"

#include "board/square_tables.h"

namespace {

// Border cells keep the 0 of the empty initialiser, so a file of 0 marks a cell off the board; e4,
// cell 77, gets 5.
constexpr Square_values make_files() {
  Square_values t{};
  for (int file = 1; file <= 8; ++file)
    for (int rank = 1; rank <= 8; ++rank) t.v[make_square(file, rank)] = file;
  return t;
}

constexpr Square_values make_ranks() {
  Square_values t{};
  for (int file = 1; file <= 8; ++file)
    for (int rank = 1; rank <= 8; ++rank) t.v[make_square(file, rank)] = rank;
  return t;
}

constexpr Square_values files = make_files();
constexpr Square_values ranks = make_ranks();

}  // namespace

// Narrowing to int8_t inside braces compiles only because each entry is a constant that fits, so
// the source tables must stay constexpr.
const int8_t file_table[144] = {SQUARE_VALUES(files)};
const int8_t rank_table[144] = {SQUARE_VALUES(ranks)};

// Matches whole codes, so a two-bit mask such as PAWN_MASK gives 0, as an empty or border cell
// does.
char piece_letter(int16_t piece) {
  switch (piece) {
    case WHITE_PAWN:
      return 'P';
    case WHITE_KNIGHT:
      return 'N';
    case WHITE_BISHOP:
      return 'B';
    case WHITE_ROOK:
      return 'R';
    case WHITE_QUEEN:
      return 'Q';
    case WHITE_KING:
      return 'K';
    case BLACK_PAWN:
      return 'p';
    case BLACK_KNIGHT:
      return 'n';
    case BLACK_BISHOP:
      return 'b';
    case BLACK_ROOK:
      return 'r';
    case BLACK_QUEEN:
      return 'q';
    case BLACK_KING:
      return 'k';
    default:
      return 0;
  }
}

// The inverse of piece_letter; case carries the colour, so 'N' gives 4 and 'n' gives 256.
int16_t piece_of_letter(char letter) {
  switch (letter) {
    case 'P':
      return WHITE_PAWN;
    case 'N':
      return WHITE_KNIGHT;
    case 'B':
      return WHITE_BISHOP;
    case 'R':
      return WHITE_ROOK;
    case 'Q':
      return WHITE_QUEEN;
    case 'K':
      return WHITE_KING;
    case 'p':
      return BLACK_PAWN;
    case 'n':
      return BLACK_KNIGHT;
    case 'b':
      return BLACK_BISHOP;
    case 'r':
      return BLACK_ROOK;
    case 'q':
      return BLACK_QUEEN;
    case 'k':
      return BLACK_KING;
    default:
      return 0;
  }
}

// 64 is one below 'A' in ASCII, so 1 gives 65, 'A'; a border cell's file 0 would give '@'.
char file_letter(int file) { return static_cast<char>(file + 64); }
