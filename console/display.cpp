// The board drawing: ranks 8 down to 1, files a to h, one letter (or "-") per square.
#include "console/display.h"

#include <iostream>

#include "board/squares.h"

// Character drawn for a cell value: the piece letter, "-" empty, "O" border; 0 for any other value.
static char cell_character(int16_t cell) {
  if (cell == EMPTY) return '-';
  if (cell == BORDER) return 'O';
  return piece_letter(cell);
}

void print_board(const Board& board) {
  for (int rank = 8; rank >= 1; --rank) {
    std::cout << "\n    " << rank << "| ";
    for (int file = 1; file <= 8; ++file) {
      char c = cell_character(board.squares[make_square(file, rank)]);
      if (c == 0) {
        // A corrupt cell is reported where it stands; "?" keeps the later columns aligned.
        std::cout << "Bad thing on the board.\n";
        c = '?';
      }
      std::cout << c << ' ';
    }
  }
  std::cout << "\n       ---------------\n"
            << "       A B C D E F G H\n"
            << "\n";
}
