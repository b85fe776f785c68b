// The rules after every half-move: the fifty-move count, the replies that tell mate and
// stalemate from a game that goes on, and the repetition of positions.
#include "game/game_end.h"

#include <string>

#include "board/attacks.h"
#include "board/squares.h"
#include "game/history.h"
#include "movegen/generator.h"
#include "movegen/killers.h"
#include "movegen/move_list.h"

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
// pawn that is still a pawn settles it.  A piece other than a king that has stepped straight from
// the seventh to the eighth rank without capturing may be a promoted pawn: the position before
// the move, the last code of the history, tells which.  If that code does not fit the move (the
// position was set up since), a queen is taken for the far likelier promotion and any other
// piece for itself.
static bool pawn_moved(const Game_history& history, const Board& board, const Move_elem& move,
                       int mover, int captured) {
  const int16_t piece = board.squares[move.to];
  if (piece & PAWN_MASK) return true;
  const int16_t queen = mover == WHITE ? WHITE_QUEEN : BLACK_QUEEN;
  const int last_rank = mover == WHITE ? 8 : 1;
  const int seventh_rank = mover == WHITE ? 7 : 2;
  if ((piece & KING_MASK) || rank_table[move.to] != last_rank ||
      rank_table[move.from] != seventh_rank)
    return false;
  if (captured) return true;  // a capture resets the count either way
  if (file_table[move.from] != file_table[move.to]) return false;  // a pawn only pushes straight
  const int top = history.history_top();
  if (top < 1) return piece == queen;
  const std::string& before = history.position_history[size_t(top)];
  const char side_letter = mover == WHITE ? 'W' : 'B';
  if (before.empty() || before[0] != side_letter || letter_in_code(before, move.to) != 0)
    return piece == queen;
  const int was = letter_in_code(before, move.from);
  if (was == (mover == WHITE ? 'P' : 'p')) return true;
  if (was == piece_letter(piece)) return false;
  return piece == queen;
}

Move_verdict judge_move(Game_history& history, Board& board, const Move_elem& move, int captured) {
  Move_verdict verdict{};

  // 1. The side that moved is the one not to move now.
  const int mover = board.side_to_move == BLACK ? WHITE : BLACK;

  // 2. Captures and pawn moves restart the count of the fifty-move rule.
  if (captured || pawn_moved(history, board, move, mover, captured))
    history.fifty_move_count = 0;
  else
    ++history.fifty_move_count;

  // 3. Check.
  verdict.check = in_check(board);

  // 4. The replies tell mate and stalemate apart from a game that goes on; killers play no part
  // outside the search, and the replies are only counted.
  generator_state.killer_ply = 0;
  Move_elem* replies = generate_moves(board);
  verdict.no_moves = replies == nullptr;
  free_move_list(replies);

  // 5. One hundred half-moves without a capture or a pawn move.
  verdict.fifty_moves = history.fifty_move_count == 100;

  // 6. Repetition: the position is compared with every earlier one of the game.
  verdict.repetition = history.record_position(board) >= 2;
  return verdict;
}
