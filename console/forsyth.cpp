// The Forsyth code: writer, reader and piece letters, and the dialogue in which the user types a
// position.  The code lists the squares a1..h1, a2..h2, ... a8..h8 with runs of empty squares
// counted across rank ends.
#include "console/forsyth.h"

#include <cassert>
#include <iostream>
#include <string>

#include "board/squares.h"
#include "console/display.h"
#include "console/game_end.h"
#include "console/input.h"
#include "console/settings.h"
#include "movegen/generator.h"

// ---- Code order: index 0..63 runs a1, b1, ..., h1, a2, ..., h8.
static int code_square(int index) { return make_square(index % 8 + 1, index / 8 + 1); }

static constexpr int LONGEST_TYPED_CODE = 90;   // longest squares part the set-up dialogue takes
static constexpr int MAX_PIECES_PER_SIDE = 16;  // room in a side's piece list

char piece_code(int16_t piece) {
  const char letter = piece_letter(piece);
  if (letter != 0) return letter;
  std::cerr << "Error in piece_code.\n";
  return '#';
}

// Piece code of a letter, 0 when the letter names no piece.
static int16_t piece_of_letter(char letter) {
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

void forsyth_code(const Board& board, char* out) {
  char* p = out;
  *p++ = board.side_to_move == WHITE ? 'W' : 'B';
  int run = 0;  // empty squares since the last piece written
  for (int index = 0; index < 64; ++index) {
    int16_t cell = board.squares[code_square(index)];
    if (cell == EMPTY) {
      ++run;
      continue;
    }
    if (run > 0) {
      if (run >= 10) *p++ = static_cast<char>('0' + run / 10);
      *p++ = static_cast<char>('0' + run % 10);
      run = 0;
    }
    *p++ = piece_code(cell);
  }
  *p = '\0';  // a trailing run of empty squares is not written
}

int read_forsyth_code(Board& board, const char* code) {
  // 1. The side letter: a capital W or B.
  if (code[0] == 'W') {
    board.side_to_move = WHITE;
  } else if (code[0] == 'B') {
    board.side_to_move = BLACK;
  } else {
    return 0;
  }
  // 2. Empty the playing squares; the border keeps its cells.
  for (int index = 0; index < 64; ++index) board.squares[code_square(index)] = EMPTY;

  // 3. Runs and pieces from a1 onwards.
  int cursor = 0;  // index in code order of the next square
  bool white_king = false, black_king = false;
  const char* p = code + 1;
  while (*p != '\0') {
    // 3.1 A run of any number of digits (none is 0).  It is capped so that a long digit string
    // cannot overflow; anything past h8 is refused at the next piece anyway.
    int run = 0;
    while (*p >= '0' && *p <= '9') {
      if (run <= 64) run = run * 10 + (*p - '0');
      ++p;
    }
    cursor += run;
    if (cursor > 64) cursor = 65;
    // 3.2 A piece letter must follow; a code never ends in a run.
    int16_t piece = piece_of_letter(*p);
    if (piece == 0) return 0;
    ++p;
    // 3.3 At most one king of each colour.
    if (piece == WHITE_KING) {
      if (white_king) return 0;
      white_king = true;
    } else if (piece == BLACK_KING) {
      if (black_king) return 0;
      black_king = true;
    }
    // 3.4 The piece must stand on the board.
    if (cursor >= 64) return 0;
    board.squares[code_square(cursor)] = piece;
    ++cursor;
  }
  // 4. No pawn on the first or last rank.
  for (int file = 1; file <= 8; ++file) {
    if (board.squares[make_square(file, 1)] & PAWN_MASK) return 0;
    if (board.squares[make_square(file, 8)] & PAWN_MASK) return 0;
  }
  return 1;
}

// A placement the game can be played from: each side has exactly one king and fits its piece
// list, and the side not to move is not in check.
static bool playable_position(const Board& board) {
  int pieces[2] = {0, 0};
  int kings[2] = {0, 0};
  int king_at[2] = {0, 0};
  for (int index = 0; index < 64; ++index) {
    int square = code_square(index);
    int16_t cell = board.squares[square];
    if (cell == EMPTY) continue;
    int side = side_of(cell);
    ++pieces[side];
    if (cell & KING_MASK) {
      ++kings[side];
      king_at[side] = square;
    }
  }
  for (int side = 0; side < 2; ++side) {
    if (pieces[side] > MAX_PIECES_PER_SIDE || kings[side] != 1) return false;
  }
  int mover = board.side_to_move;
  return !square_attacked(board, king_at[1 - mover], mover);
}

// Asks one castling question; true when the answer grants the right.
static bool grant_castling(const char* question) {
  std::cout << question;
  char answer = read_char();
  return answer == 'y' || answer == 'Y';
}

void set_up_position(Board& board) {
  // 1. Heading.
  std::cout << "Set up a position on the board.\n\n\n\n\n\n";

  // 2. The side to move.
  char side_letter = 0;
  for (;;) {
    std::cout << "What color is next to move? (W or B) ";
    char c = read_char();
    if (c == 'W' || c == 'w') {
      side_letter = 'W';
      break;
    }
    if (c == 'B' || c == 'b') {
      side_letter = 'B';
      break;
    }
    std::cout << "Bad input.  Try again.\n\n";
  }

  // 3. The squares.  Each attempt is placed on a copy so that a refused or unconfirmed code
  // leaves the Board as it was; only the confirmed placement is taken over.
  Board trial;
  for (;;) {
    std::cout << "Input the Forsyth code.\n    Remember to start at the lower left corner of the "
                 "board.\n";
    std::string word = read_word();
    trial = board;
    bool accepted = false;
    if (word.size() <= static_cast<size_t>(LONGEST_TYPED_CODE)) {
      std::string code = side_letter + word;
      accepted = read_forsyth_code(trial, code.c_str()) == 1 && playable_position(trial);
    }
    if (!accepted) {
      std::cout << "Bad Forsyth code.  Try again.\n";
      continue;
    }
    std::cout << "\n";
    print_board(trial);
    std::cout << "\nIs this correct?";
    char answer = read_char();
    if (answer != 'N' && answer != 'n') break;
  }
  for (int index = 0; index < 64; ++index) {
    int square = code_square(index);
    board.squares[square] = trial.squares[square];
  }
  board.side_to_move = trial.side_to_move;

  // 4. Castling rights, asked only where king and rook stand on their starting squares.
  board.can_castle[WHITE][QUEEN_SIDE] = board.can_castle[WHITE][KING_SIDE] = 0;
  board.can_castle[BLACK][QUEEN_SIDE] = board.can_castle[BLACK][KING_SIDE] = 0;
  if (board.squares[E1] == WHITE_KING) {
    if (board.squares[A1] == WHITE_ROOK &&
        grant_castling("Can white castle on the queen's side? (Y or N) "))
      board.can_castle[WHITE][QUEEN_SIDE] = 1;
    if (board.squares[H1] == WHITE_ROOK &&
        grant_castling("Can white castle on the king's side? (Y or N) "))
      board.can_castle[WHITE][KING_SIDE] = 1;
  }
  if (board.squares[E8] == BLACK_KING) {
    if (board.squares[A8] == BLACK_ROOK &&
        grant_castling("Can black castle on the queen's side? (Y or N) "))
      board.can_castle[BLACK][QUEEN_SIDE] = 1;
    if (board.squares[H8] == BLACK_ROOK &&
        grant_castling("Can black castle on the king's side? (Y or N) "))
      board.can_castle[BLACK][KING_SIDE] = 1;
  }

  // 5. Nobody has castled and no pawn has just advanced two squares.
  for (int side = 0; side < 2; ++side) {
    board.castled[side] = 0;
    for (int file = 0; file < 10; ++file) board.en_passant[side][file] = 0;
  }

  // 6. Derived data from the cells, kings first (the piece lists and attack maps use them).
  find_king_squares(board);
  fill_piece_locations(board);
  rebuild_board_state(board);

  // 7. A new game history for the Board; the repetition records of the game Board's earlier
  // position are nobody's any more.
  if (&board == &game_board) release_repetition_records();
  board.two_rep_list = nullptr;
  move_number = 1;

  // 8. The packed key.
  board.hash_board.load_hash_board(board);
#ifdef KESTRAN_CHECK_BOARD
  assert(board_is_consistent(board));
#endif
}
