// Making a move: every incremental update of the Board in one call, in a fixed order that the
// attack maps rely on (take a piece off only while it still stands there, put one on before
// telling the maps).
#include "board/make_move.h"

#include <cassert>

#include "board/attacks.h"
#include "board/piece_values.h"
#include "board/zobrist.h"

namespace {

// Placed value of a piece code on a square (piece_value without its check: the pieces make_move
// moves and takes are always real piece codes).
inline int32_t placed_value(int16_t piece, int square) {
  return placed_value_tables[__builtin_ctz(unsigned(uint16_t(piece)))][square];
}

// The key's term for a piece code on a square (0 for an empty square).
inline uint64_t key_of(int16_t piece, int square) {
  return zobrist.piece[hash_nibble_code(piece)][square];
}

}  // namespace

void make_move(Board& board, const Move_elem& move) {
  const int16_t from = move.from;
  const int16_t to = move.to;
  const int side = board.side_to_move;
  const int other = 1 - side;
  const int from_file = file_table[from];
  const int to_file = file_table[to];
  assert(board.squares[from] & (side == WHITE ? WHITE_MASK : BLACK_MASK));
  assert(!(board.squares[to] & (side == WHITE ? WHITE_MASK : BLACK_MASK)));
  assert(!(board.squares[to] & KING_MASK) && board.squares[to] != BORDER);
  bool pawns_changed = false;

  // 1. Capture: the victim leaves the material, the piece list and the pawn counts; the maps
  // learn of it when the moving piece takes its place.
  const int16_t victim = board.squares[to];
  if (victim != EMPTY) {
    board.key ^= key_of(victim, to);
    board.total_piece_value[other] -= placed_value(victim, to);
    remove_piece_location(board, other, to);
    if (victim & PAWN_MASK) {
      --board.pawn_structure[other][to_file];
      pawns_changed = true;
    }
  }

  // 2. Pawn moves: a change of file, and en passant (a diagonal step onto an empty square
  // takes the pawn standing behind the target square).
  if (board.squares[from] & PAWN_MASK) {
    if (from_file != to_file) {
      --board.pawn_structure[side][from_file];
      ++board.pawn_structure[side][to_file];
      pawns_changed = true;
      if (board.squares[to] == EMPTY) {
        const int16_t taken = int16_t(side == WHITE ? to - 1 : to + 1);
        board.key ^= key_of(board.squares[taken], taken);
        board.total_piece_value[other] -= placed_value(board.squares[taken], taken);
        remove_piece_location(board, other, taken);
        remove_attacks(board, taken);
        board.squares[taken] = EMPTY;
        board.hash_board.set_hash_nibble(taken, 0);
        --board.pawn_structure[other][to_file];
      }
    }
  }

  // 3-6. The moving piece leaves its square and arrives on the target.
  const int16_t mover = board.squares[from];
  board.key ^= key_of(mover, from);
  remove_attacks(board, from);
  board.squares[to] = board.squares[from];
  board.hash_board.set_hash_square(to, board.squares[to]);
  board.squares[from] = EMPTY;
  board.hash_board.set_hash_nibble(from, 0);

  // 7. Promotion, always to a queen.
  const int16_t arrived = board.squares[to];
  if ((arrived & PAWN_MASK) && (rank_table[to] == 8 || rank_table[to] == 1)) {
    if (side == WHITE) {
      board.squares[to] = WHITE_QUEEN;
      board.hash_board.set_hash_nibble(to, 5);
    } else {
      board.squares[to] = BLACK_QUEEN;
      board.hash_board.set_hash_nibble(to, 11);
    }
    --board.pawn_structure[side][to_file];
    pawns_changed = true;
  }
  board.key ^= key_of(board.squares[to], to);

  // 8-10. The piece on the target enters the material, the maps and (in its old slot) the list.
  board.total_piece_value[side] += placed_value(board.squares[to], to) - placed_value(mover, from);
  if (victim != EMPTY)
    replace_attacks(board, to, victim);
  else
    add_attacks(board, to);
  replace_piece_location(board, side, from, to);

  // 11. King moves; a two-file king move from its home square is castling and moves the rook.
  const bool king_moved = (board.squares[to] & KING_MASK) != 0;
  if (king_moved) {
    board.king_square[side] = to;
    const int files_moved = from_file - to_file;
    if ((from == E1 || from == E8) && (files_moved == 2 || files_moved == -2)) {
      const int16_t rook_from = int16_t(files_moved == 2 ? to - 24 : to + 12);
      const int16_t rook_to = int16_t(files_moved == 2 ? to + 12 : to - 12);
      board.key ^=
          key_of(board.squares[rook_from], rook_from) ^ key_of(board.squares[rook_from], rook_to);
      remove_attacks(board, rook_from);
      board.squares[rook_to] = board.squares[rook_from];
      board.hash_board.set_hash_square(rook_to, board.squares[rook_to]);
      board.squares[rook_from] = EMPTY;
      board.hash_board.set_hash_nibble(rook_from, 0);
      replace_piece_location(board, side, rook_from, rook_to);
      add_attacks(board, rook_to);
    }
  }

  // 12. The pawn-structure score is recomputed only when a pawn count changed.
  if (pawns_changed) board.pawn_structure_value = pawn_structure_formula(board.pawn_structure);

  // 13. A rook that left its corner, or was taken there, ends that right at once.
  if (board.squares[A1] != WHITE_ROOK) board.can_castle[WHITE][QUEEN_SIDE] = 0;
  if (board.squares[H1] != WHITE_ROOK) board.can_castle[WHITE][KING_SIDE] = 0;
  if (board.squares[A8] != BLACK_ROOK) board.can_castle[BLACK][QUEEN_SIDE] = 0;
  if (board.squares[H8] != BLACK_ROOK) board.can_castle[BLACK][KING_SIDE] = 0;

  // 14. A double step lets the opponent take en passant on the next move.
  if ((board.squares[to] & PAWN_MASK) &&
      (rank_table[from] - rank_table[to] == 2 || rank_table[to] - rank_table[from] == 2))
    board.en_passant[side][to_file] = 1;

  // 15. Any king move ends both rights of its side.
  if (king_moved) {
    if (from_file - to_file == 2 || to_file - from_file == 2) board.castled[side] = 1;
    board.can_castle[side][QUEEN_SIDE] = 0;
    board.can_castle[side][KING_SIDE] = 0;
  }

  // 16. The opponent moves next; its own en passant flags have lived their one move.
  board.side_to_move = int8_t(other);
  board.hash_board.set_hash_side(int8_t(other));
  board.key ^= zobrist.black_to_move;
  for (int8_t& flag : board.en_passant[other]) flag = 0;

#ifdef KESTRAN_CHECK_BOARD
  assert(board_is_consistent(board));
#endif
}

void make_null_move(Board& board) {
  const int other = 1 - board.side_to_move;
  board.side_to_move = int8_t(other);
  board.hash_board.set_hash_side(int8_t(other));
  board.key ^= zobrist.black_to_move;
  for (int8_t& flag : board.en_passant[other]) flag = 0;
}
