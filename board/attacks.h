// Attack maps: per side and square, how many pieces attack it and the cheapest direct attacker,
// computed from scratch by count_attackers and kept incrementally by add_attacks/remove_attacks.
#pragma once
#include <cstdint>

#include "board/board.h"

// Attackers of `side` on `square` from the cells alone; the cheapest direct one goes to *least.
int8_t count_attackers(const Board& board, int square, int side, int16_t* least);

// A piece has just been put on `square`; the maps still describe the square as empty.  Both
// operations also keep the Board's piece sets, which change with the maps.
void add_attacks(Board& board, int square);
// The piece is still on `square`; afterwards the maps describe the square as empty.
void remove_attacks(Board& board, int square);
// A capture: the piece on `square` has just replaced `old_piece` of the other side, and the maps
// still describe the square holding `old_piece`; afterwards they describe it with the new piece.
// The same as remove_attacks with `old_piece` there and add_attacks with the new one, but the
// lines through the square, which stays occupied, change only where a battery went through.
void replace_attacks(Board& board, int square, int16_t old_piece);

// 1 when the king of the side to move is attacked (inline: the search asks it at every node).
inline int in_check(const Board& board) {
  const int side = board.side_to_move;
  return attack_count(board, 1 - side, board.king_square[side]) != 0 ? 1 : 0;
}
