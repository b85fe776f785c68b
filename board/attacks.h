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

// 1 when the king of the side to move is attacked.
int in_check(const Board& board);
