// The Forsyth code: writer, reader and piece letters, and the derived data of a position just
// placed.  The code lists the squares a1..h1, a2..h2, ... a8..h8 with runs of empty squares
// counted across rank ends.
#include "board/forsyth.h"

#include <cassert>
#include <iostream>
#include <string>

#include "board/squares.h"

// ---- Code order: index 0..63 runs a1, b1, ..., h1, a2, ..., h8.
static int code_square(int index) { return make_square(index % 8 + 1, index / 8 + 1); }

char piece_code(int16_t piece) {
  const char letter = piece_letter(piece);
  if (letter != 0) return letter;
  std::cerr << "Error in piece_code.\n";
  return '#';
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

void complete_set_up(Board& board) {
  // 1. Nobody has castled and no pawn has just advanced two squares.
  for (int side = 0; side < 2; ++side) {
    board.castled[side] = 0;
    for (int file = 0; file < 10; ++file) board.en_passant[side][file] = 0;
  }
  // 2. Derived data from the cells, kings first (the piece lists and attack maps use them).
  find_king_squares(board);
  fill_piece_locations(board);
  rebuild_board_state(board);
  // 3. A new position has no game history yet.
  board.two_rep_list = nullptr;
  // 4. The packed key.
  board.hash_board.load_hash_board(board);
}
