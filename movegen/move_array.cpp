// The array generator: pseudo-legal moves piece by piece, each kept only when it leaves the own
// king safe (the generator's own check test; a king not in check needs only the attack maps).
#include "movegen/move_array.h"

#include "board/attacks.h"
#include "board/occupancy.h"
#include "movegen/generator.h"
#include "movegen/move_list.h"

namespace {

// What one generation run knows of the Board.
struct Generation {
  Board& board;
  Move_array& list;
  int side;
  int16_t opponent;  // piece mask of the side not to move
  int16_t king;      // square of the side to move's king
  bool in_check;     // that king is attacked
  bool tactical;     // captures and promotions only
};

void add(Generation& g, int16_t from, int16_t to) {
  if (from == g.king && !g.in_check) {
    // No slider's line runs through the king's square, so the target is safe exactly when the
    // opponent does not attack it now.
    if (attack_count(g.board, 1 - g.side, to) != 0) return;
  } else if (king_in_check(g.board, from, to)) {
    return;
  }
  Scored_move& move = g.list.moves[g.list.count++];
  move.from = from;
  move.to = to;
  move.score = 0;
}

void pawn_moves(Generation& g, int16_t p) {
  const int16_t* sq = g.board.squares;
  const int forward = g.side == WHITE ? 1 : -1;
  const int rank = rank_table[p];
  const int start = g.side == WHITE ? 2 : 7;
  const int last_but_one = g.side == WHITE ? 7 : 2;
  const int en_passant_rank = g.side == WHITE ? 5 : 4;
  // Steps ahead: in a tactical run only the one that promotes.
  if (sq[p + forward] == EMPTY && (!g.tactical || rank == last_but_one)) {
    add(g, p, int16_t(p + forward));
    if (!g.tactical && rank == start && sq[p + 2 * forward] == EMPTY)
      add(g, p, int16_t(p + 2 * forward));
  }
  // Captures towards the a-file and the h-file.
  const int left = forward - 12, right = forward + 12;
  if (sq[p + left] & g.opponent) add(g, p, int16_t(p + left));
  if (sq[p + right] & g.opponent) add(g, p, int16_t(p + right));
  if (rank == en_passant_rank) {
    const int8_t* flags = g.board.en_passant[1 - g.side];
    const int file = file_table[p];
    if (flags[file - 1] && sq[p + left] == EMPTY) add(g, p, int16_t(p + left));
    if (flags[file + 1] && sq[p + right] == EMPTY) add(g, p, int16_t(p + right));
  }
}

void step_moves(Generation& g, int16_t from, const int* offsets) {
  for (int i = 0; i < 8; ++i) {
    const int16_t to = int16_t(from + offsets[i]);
    const int16_t target = g.board.squares[to];
    if (target & g.opponent)
      add(g, from, to);
    else if (target == EMPTY && !g.tactical)
      add(g, from, to);
  }
}

void slide_moves(Generation& g, int16_t from, const int* offsets) {
  for (int i = 0; i < 4; ++i) {
    const int d = offsets[i];
    int to = from + d;
    for (; g.board.squares[to] == EMPTY; to += d)
      if (!g.tactical) add(g, from, int16_t(to));
    if (g.board.squares[to] & g.opponent) add(g, from, int16_t(to));
  }
}

// Castling: the rights guarantee king and rook at home; the king's path must be free and
// neither its square nor the two it crosses or reaches may be attacked.
void castling_moves(Generation& g) {
  const Board& board = g.board;
  const int16_t* sq = board.squares;
  const int16_t home = g.side == WHITE ? E1 : E8;
  if (g.in_check || g.king != home) return;
  const auto safe = [&](int square) { return attack_count(board, 1 - g.side, square) == 0; };
  if (board.can_castle[g.side][QUEEN_SIDE] && sq[home - 36] == EMPTY && sq[home - 24] == EMPTY &&
      sq[home - 12] == EMPTY && safe(home - 12) && safe(home - 24))
    add(g, home, int16_t(home - 24));
  if (board.can_castle[g.side][KING_SIDE] && sq[home + 12] == EMPTY && sq[home + 24] == EMPTY &&
      safe(home + 12) && safe(home + 24))
    add(g, home, int16_t(home + 24));
}

void generate(Board& board, Move_array& list, bool tactical) {
  const int side = board.side_to_move;
  Generation g{board, list, side, side_masks(side).opponent, board.king_square[side],
               in_check(board) != 0, tactical};
  list.count = 0;
  for (const int16_t* at = board.piece_locations[side]; *at != 0; ++at) {
    const int16_t from = *at;
    const int16_t piece = board.squares[from];
    if (piece & PAWN_MASK)
      pawn_moves(g, from);
    else if (piece & KNIGHT_MASK)
      step_moves(g, from, knight_offsets);
    else if (piece & BISHOP_MASK)
      slide_moves(g, from, diagonal_offsets);
    else if (piece & ROOK_MASK)
      slide_moves(g, from, straight_offsets);
    else if (piece & QUEEN_MASK) {
      slide_moves(g, from, diagonal_offsets);
      slide_moves(g, from, straight_offsets);
    } else if (piece & KING_MASK)
      step_moves(g, from, king_offsets);
  }
  if (!tactical) castling_moves(g);
}

}  // namespace

void generate_legal_moves(Board& board, Move_array& list) { generate(board, list, false); }
void generate_tactical_moves(Board& board, Move_array& list) { generate(board, list, true); }

bool is_tactical(const Board& board, int16_t from, int16_t to) {
  const int16_t piece = board.squares[from];
  if (board.squares[to] != EMPTY) return true;
  if (!(piece & PAWN_MASK)) return false;
  return file_table[from] != file_table[to] || rank_table[to] == 1 || rank_table[to] == 8;
}
