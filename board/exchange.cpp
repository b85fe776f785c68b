// Exchanges by the attack maps: the counts and cheapest attackers each map entry holds.
#include "board/exchange.h"

#include <algorithm>

#include "board/piece_values.h"

int exchange_gain(const Board& board, int16_t from, int16_t to) {
  const int side = board.side_to_move;
  const int16_t attacker = board.squares[from];
  const int16_t victim = board.squares[to];
  int v = victim != EMPTY ? piece_worth(victim) : ((attacker & PAWN_MASK) ? 100 : 0);
  int a = piece_worth(attacker);
  if ((attacker & PAWN_MASK) && (rank_table[to] == 1 || rank_table[to] == 8)) {
    v += 800;  // the pawn becomes a queen, which is then what stands to be taken
    a = 900;
  }
  const uint8_t theirs = board.attack_map[1 - side][bit_of(to)];
  if (entry_count(theirs) == 0 || (attacker & KING_MASK)) return v;
  if (v >= a) return v - a;
  if (entry_count(board.attack_map[side][bit_of(to)]) > entry_count(theirs))
    return std::min(v, v - a + entry_worth(theirs));
  return v - a;
}

int quiet_exchange_loss(const Board& board, int16_t from, int16_t to) {
  const int side = board.side_to_move;
  const int16_t mover = board.squares[from];
  if (mover & KING_MASK) return 0;
  const uint8_t theirs = board.attack_map[1 - side][bit_of(to)];
  if (entry_count(theirs) == 0) return 0;
  const int worth = piece_worth(mover);
  // The mover's own attack on the target (a piece that is not a pawn sees the square it moves
  // to) is not a defence of it.
  int defenders = entry_count(board.attack_map[side][bit_of(to)]);
  if (!(mover & PAWN_MASK)) --defenders;
  if (defenders <= 0) return worth;
  const int attacker = entry_worth(theirs);
  return attacker < worth ? worth - attacker : 0;
}
