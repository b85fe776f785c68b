// Mating material, from the piece sets and the occupancy bits.
#include "board/material.h"

namespace {

// Squares of one colour, as bits of board/occupancy.h (a1 is dark).
constexpr uint64_t dark_squares() {
  uint64_t bits = 0;
  for (int b = 0; b < 64; ++b)
    if ((((b >> 3) + (b & 7)) & 1) == 0) bits |= uint64_t(1) << b;
  return bits;
}
constexpr uint64_t DARK_SQUARES = dark_squares();

}  // namespace

bool dead_position(const Board& board) {
  const uint64_t all = board.side_pieces[WHITE] | board.side_pieces[BLACK];
  const uint64_t kings =
      square_bit(board.king_square[WHITE]) | square_bit(board.king_square[BLACK]);
  const uint64_t others = all & ~kings;
  if (others == 0) return true;
  // Pawns are the pieces in no piece set; rooks and queens are the straight ones.
  const uint64_t pawns =
      others & ~(board.knight_pieces | board.diagonal_pieces | board.straight_pieces);
  if (pawns != 0 || (others & board.straight_pieces) != 0) return false;
  if ((others & (others - 1)) == 0) return true;  // one minor piece
  if ((others & board.knight_pieces) != 0) return false;
  return (others & DARK_SQUARES) == 0 || (others & ~DARK_SQUARES) == 0;
}

bool has_pieces(const Board& board, int side) {
  return (board.side_pieces[side] &
          (board.knight_pieces | board.diagonal_pieces | board.straight_pieces)) != 0;
}
