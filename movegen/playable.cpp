/*
 * Tallies pieces and kings per side in one pass over the board, then judges the counts before
 * testing for check.
 */
#include "movegen/playable.h"

#include "board/squares.h"
#include "movegen/generator.h"

static constexpr int MAX_PIECES_PER_SIDE = 16;  // room in a side's piece list

bool position_is_playable(const Board& board) {
  int pieces[2] = {0, 0};
  int kings[2] = {0, 0};
  int king_at[2] = {0, 0};
  for (int index = 0; index < 64; ++index) {
    int square = make_square(index % 8 + 1, index / 8 + 1);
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
    // Must precede the attack test: without a king king_at stays 0, and a second king overwrites
    // the first.
    if (pieces[side] > MAX_PIECES_PER_SIDE || kings[side] != 1) return false;
  }
  int mover = board.side_to_move;
  // If true, the mover could capture the king at once.
  return !square_attacked(board, king_at[1 - mover], mover);
}
