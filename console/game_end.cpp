// After every half-move played in a game: the rules' verdict announced on the console, and the
// move's entry written to the move-list file.
#include "console/game_end.h"

#include <cstdlib>
#include <iomanip>
#include <iostream>

#include "board/squares.h"
#include "console/display.h"
#include "console/move_list_file.h"
#include "game/game_end.h"
#include "game/program.h"

// Writes the move text of the file: "e2-e4", "f6xe4", then the check mark.
static void write_move_text(std::ostream& out, const Move_elem& move, int captured, char check) {
  out << char('a' + file_table[move.from] - 1) << char('0' + rank_table[move.from])
      << (captured ? 'x' : '-') << char('a' + file_table[move.to] - 1)
      << char('0' + rank_table[move.to]) << check;
}

void check_game_end(Program& program, const Move_elem& move, int captured, int32_t* game_over) {
  Board& board = program.game_board;
  const Settings& settings = program.settings;
  std::ostream* file = move_list_stream;

  // 1. The side that moved is the one not to move now.
  const int mover = board.side_to_move == BLACK ? WHITE : BLACK;

  // 2. The rules: fifty moves, mate and stalemate, repetition (the history is brought up to date).
  const Move_verdict verdict = judge_move(program.history, board, move, captured);

  // 3. Check is announced on the console and marked in the file.
  const char check_mark = verdict.check ? '+' : ' ';
  if (verdict.check) std::cout << " Check!";
  std::cout << '\n' << std::flush;

  // 4. The move's entry; White's entry begins a new numbered line.
  if (file) {
    if (mover == WHITE) *file << '\n' << std::setw(3) << program.history.move_number << ".   ";
    write_move_text(*file, move, captured, check_mark);
    *file << std::setw(6) << move.value << "     " << std::setw(2)
          << std::llabs(int64_t(settings.move_depth)) << (settings.move_depth < 0 ? '-' : ' ')
          << ' ' << std::setw(6) << settings.move_time;
  }

  // 5. No reply: mate when in check, otherwise stalemate; the final position is shown.
  if (verdict.no_moves) {
    if (verdict.check) {
      std::cout << "Checkmate!\n";
      if (file) *file << " Mate\n";
    } else {
      std::cout << "Stalemate.\n";
      if (file) *file << " Stalemate\n";
    }
    if (settings.print_board_before_move) print_board(board);
  }

  // 6. One hundred half-moves without a capture or a pawn move.
  if (verdict.fifty_moves) {
    std::cout << "Draw by 50 move rule.\n";
    if (file) *file << " Draw by 50 move rule.\n";
  }

  // 7. A third occurrence of the position.
  if (verdict.repetition) {
    std::cout << "Draw by repetition.\n";
    if (file) *file << " Draw by repetition.\n";
  }
  if (verdict.game_over()) *game_over = 1;

  // 8. Black's entry of the same move follows on White's line.
  if (file && mover == WHITE) *file << "       ";

  // 9. The file holds every move played so far.
  if (file) file->flush();
  check_move_list_written();
  std::cout << std::flush;
}
