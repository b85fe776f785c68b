// End of game and repetition: after every half-move played in a game, announce check, write the
// move's entry to the move-list file, and decide whether the game is over by checkmate,
// stalemate, the fifty-move rule or a third occurrence of a position.
#include "console/game_end.h"

#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <new>

#include "board/attacks.h"
#include "console/display.h"
#include "board/forsyth.h"
#include "console/move_list_file.h"
#include "console/settings.h"
#include "movegen/generator.h"

// Slot 0 is a placeholder that is never used, so that push_back fills slot 1 first.
std::vector<std::string> position_history(1);
int32_t fifty_move_count = 0;

// Every Two_rep_elem made since the history was last cleared.  The Board's list may have been
// emptied in the meantime (a new position, a set-up), so the records are tracked here to be freed.
static std::vector<Two_rep_elem*> two_rep_records;

int32_t history_top() {
  return position_history.empty() ? 0 : int32_t(position_history.size() - 1);
}

void release_repetition_records() {
  game_board.two_rep_list = nullptr;
  for (Two_rep_elem* record : two_rep_records) delete record;
  std::vector<Two_rep_elem*>().swap(two_rep_records);
}

void clear_position_history() {
  // The records describe slots of this history: once it is gone no Board may point at them.
  release_repetition_records();
  std::vector<std::string>(1).swap(position_history);
}

// The piece letter that `code` (a stored Forsyth code) shows on `square`, 0 for an empty square.
static int letter_in_code(const std::string& code, int square) {
  const int wanted = 8 * (rank_table[square] - 1) + (file_table[square] - 1);
  int position = 0;
  size_t i = 1;  // past the side letter
  while (i < code.size()) {
    int run = 0;
    while (i < code.size() && code[i] >= '0' && code[i] <= '9') run = run * 10 + (code[i++] - '0');
    if (wanted < position + run) return 0;
    position += run;
    if (i >= code.size()) break;
    if (position == wanted) return code[i];
    ++position;
    ++i;
  }
  return 0;  // the empty squares after the last piece are not written
}

// Whether the piece that made `move` was a pawn, judged from the position after the move.  A
// pawn that is still a pawn settles it.  A queen that has stepped straight from the seventh to
// the eighth rank without capturing may be a promoted pawn or a queen: the position before the
// move, the last code of the history, tells which; if that code does not fit the move (the
// position was set up since), the far likelier promotion is assumed.
static bool pawn_moved(const Board& board, const Move_elem& move, int mover, int captured) {
  const int16_t piece = board.squares[move.to];
  if (piece & PAWN_MASK) return true;
  const int16_t queen = mover == WHITE ? WHITE_QUEEN : BLACK_QUEEN;
  const int last_rank = mover == WHITE ? 8 : 1;
  const int seventh_rank = mover == WHITE ? 7 : 2;
  if (piece != queen || rank_table[move.to] != last_rank || rank_table[move.from] != seventh_rank)
    return false;
  if (captured) return true;  // a capture resets the count either way
  if (file_table[move.from] != file_table[move.to]) return false;  // a pawn only pushes straight
  const int top = history_top();
  if (top < 1) return true;
  const std::string& before = position_history[size_t(top)];
  const char side_letter = mover == WHITE ? 'W' : 'B';
  if (before.empty() || before[0] != side_letter || letter_in_code(before, move.to) != 0)
    return true;
  const int was = letter_in_code(before, move.from);
  if (was == (mover == WHITE ? 'P' : 'p')) return true;
  if (was == (mover == WHITE ? 'Q' : 'q')) return false;
  return true;
}

// Writes the move text of the file: "e2-e4", "f6xe4", then the check mark.
static void write_move_text(std::ostream& out, const Move_elem& move, int captured, char check) {
  out << char('a' + file_table[move.from] - 1) << char('0' + rank_table[move.from])
      << (captured ? 'x' : '-') << char('a' + file_table[move.to] - 1)
      << char('0' + rank_table[move.to]) << check;
}

void check_game_end(Board& board, const Move_elem& move, int captured, int32_t* game_over) {
  std::ostream* file = move_list_stream;

  // 1. The side that moved is the one not to move now.
  const int mover = board.side_to_move == BLACK ? WHITE : BLACK;

  // 2. Captures and pawn moves restart the count of the fifty-move rule.
  if (captured || pawn_moved(board, move, mover, captured))
    fifty_move_count = 0;
  else
    ++fifty_move_count;

  // 3. Check is announced on the console and marked in the file.
  char check_mark = ' ';
  if (in_check(board)) {
    std::cout << " Check!";
    check_mark = '+';
  }
  std::cout << '\n' << std::flush;

  // 4. The move's entry; White's entry begins a new numbered line.
  if (file) {
    if (mover == WHITE) *file << '\n' << std::setw(3) << move_number << ".   ";
    write_move_text(*file, move, captured, check_mark);
    *file << std::setw(6) << move.value << "     " << std::setw(2)
          << std::llabs(int64_t(move_depth)) << (move_depth < 0 ? '-' : ' ') << ' '
          << std::setw(6) << move_time;
  }

  // 5. The replies tell mate and stalemate apart from a game that goes on; killers play no
  // part outside the search.
  killer_ply = 0;
  Move_elem* replies = generate_moves(board);

  // 6. No reply: mate when in check, otherwise stalemate; the final position is shown.
  if (!replies) {
    *game_over = 1;
    if (check_mark == '+') {
      std::cout << "Checkmate!\n";
      if (file) *file << " Mate\n";
    } else {
      std::cout << "Stalemate.\n";
      if (file) *file << " Stalemate\n";
    }
    if (print_board_before_move == 1) print_board(board);
  }

  // 7. The replies were only counted.
  free_move_list(replies);

  // 8. One hundred half-moves without a capture or a pawn move.
  if (fifty_move_count == 100) {
    *game_over = 1;
    std::cout << "Draw by 50 move rule.\n";
    if (file) *file << " Draw by 50 move rule.\n";
  }

  // 9. Repetition: the position is compared with every earlier one of the game.
  //   9.1 The code of the position now reached.
  char code[FORSYTH_SIZE];
  forsyth_code(board, code);
  //   9.2 How often it occurred before.
  int32_t occurrences = 0;
  const int32_t top = history_top();
  for (int32_t slot = 1; slot <= top; ++slot)
    if (std::strcmp(position_history[size_t(slot)].c_str(), code) == 0) ++occurrences;
  if (occurrences >= 2) {
    //   9.3 A third occurrence ends the game; the code is not stored.
    *game_over = 1;
    std::cout << "Draw by repetition.\n";
    if (file) *file << " Draw by repetition.\n";
  } else {
    //   9.4 Otherwise it is stored; on its second occurrence the search is told through the
    //   Board's list, so that it values a move back into it as a draw.
    position_history.emplace_back(code);
    if (occurrences == 1) {
      Two_rep_elem* record = new (std::nothrow) Two_rep_elem;
      if (!record) out_of_memory();
      record->slot = history_top();
      record->next = board.two_rep_list;
      board.two_rep_list = record;
      two_rep_records.push_back(record);
    }
  }

  // 10. Black's entry of the same move follows on White's line.
  if (file && mover == WHITE) *file << "       ";

  // 11. The file holds every move played so far.
  if (file) file->flush();
  check_move_list_written();
  std::cout << std::flush;
}
