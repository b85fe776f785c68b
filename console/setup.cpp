// The position set-up dialogue: the side to move, the typed Forsyth code (or a FEN placement)
// shown for confirmation, and the castling questions.
#include "console/setup.h"

#include <cassert>
#include <iostream>
#include <string>

#include "board/forsyth.h"
#include "board/squares.h"
#include "console/display.h"
#include "console/game_end.h"
#include "console/input.h"
#include "game/history.h"
#include "movegen/fen.h"
#include "movegen/playable.h"

static constexpr int LONGEST_TYPED_CODE = 90;  // longest squares part the dialogue takes

// Asks one castling question; true when the answer grants the right.
static bool grant_castling(const char* question) {
  std::cout << question;
  char answer = read_char();
  return answer == 'y' || answer == 'Y';
}

void set_up_position(Board& board, Game_history& history) {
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
  // leaves the Board as it was.
  Board trial;
  for (;;) {
    std::cout << "Input the Forsyth code.\n    Remember to start at the lower left corner of the "
                 "board.\n";
    std::string word = read_word();
    trial = board;
    bool accepted = false;
    if (word.size() <= static_cast<size_t>(LONGEST_TYPED_CODE) && !holds_nul(word)) {
      if (word.find('/') != std::string::npos) {
        // A FEN placement field (rank 8 first), as players have it at hand.
        trial.side_to_move = side_letter == 'W' ? WHITE : BLACK;
        accepted = read_fen_placement(word.c_str(), trial) && position_is_playable(trial);
      } else {
        std::string code = side_letter + word;
        accepted = read_forsyth_code(trial, code.c_str()) == 1 && position_is_playable(trial);
      }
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

  // 4. Castling rights, asked only where king and rook stand on their starting squares.  They
  // too go on the copy: the Board takes over the whole set-up at once, and an end of the input
  // during the questions leaves it as it was.
  trial.can_castle[WHITE][QUEEN_SIDE] = trial.can_castle[WHITE][KING_SIDE] = 0;
  trial.can_castle[BLACK][QUEEN_SIDE] = trial.can_castle[BLACK][KING_SIDE] = 0;
  if (trial.squares[E1] == WHITE_KING) {
    if (trial.squares[A1] == WHITE_ROOK &&
        grant_castling("Can white castle on the queen's side? (Y or N) "))
      trial.can_castle[WHITE][QUEEN_SIDE] = 1;
    if (trial.squares[H1] == WHITE_ROOK &&
        grant_castling("Can white castle on the king's side? (Y or N) "))
      trial.can_castle[WHITE][KING_SIDE] = 1;
  }
  if (trial.squares[E8] == BLACK_KING) {
    if (trial.squares[A8] == BLACK_ROOK &&
        grant_castling("Can black castle on the queen's side? (Y or N) "))
      trial.can_castle[BLACK][QUEEN_SIDE] = 1;
    if (trial.squares[H8] == BLACK_ROOK &&
        grant_castling("Can black castle on the king's side? (Y or N) "))
      trial.can_castle[BLACK][KING_SIDE] = 1;
  }

  // 5. Derived data from the cells, then the Board takes the position over.
  complete_set_up(trial);
  board = trial;

  // 6. A new game history for the Board; the repetition records of its earlier position are
  // nobody's any more.
  history.release_repetition_records(board);
  history.move_number = 1;
#ifdef KESTRAN_CHECK_BOARD
  assert(board_is_consistent(board));
#endif
}
