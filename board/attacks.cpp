// Attack maps: the from-scratch count and the two incremental updates used by make_move.
#include "board/attacks.h"

namespace {

// The two kinds of line a slider moves along.
enum Line_kind { DIAGONAL = 0, STRAIGHT = 1 };

constexpr const int* line_offsets[2] = {diagonal_offsets, straight_offsets};
constexpr int16_t line_stops[2][2] = {{diagonal_stops[0], diagonal_stops[1]},
                                      {straight_stops[0], straight_stops[1]}};
constexpr int16_t line_sliders[2][2] = {{diagonal_sliders[0], diagonal_sliders[1]},
                                        {straight_sliders[0], straight_sliders[1]}};

// Cells a pawn of each side attacks, relative to its square.
constexpr int pawn_attack_offsets[2][2] = {{+13, -11}, {-13, +11}};

// Cheapest direct attacker of `side` on `square` from the cells alone (what count_attackers
// reports as least), looking at the cheap kinds first so that it can stop early.
int16_t least_attacker(const Board& b, int t, int side) {
  const int16_t* sq = b.squares;
  const int16_t pawn = side == WHITE ? WHITE_PAWN : BLACK_PAWN;
  if (sq[t - pawn_attack_offsets[side][0]] == pawn || sq[t - pawn_attack_offsets[side][1]] == pawn)
    return pawn;
  const int16_t knight = side == WHITE ? WHITE_KNIGHT : BLACK_KNIGHT;
  for (int d : knight_offsets)
    if (sq[t + d] == knight) return knight;
  int16_t low = NO_ATTACKER;
  for (int kind = DIAGONAL; kind <= STRAIGHT; ++kind) {
    const int16_t stop = line_stops[kind][side];
    for (int i = 0; i < 4; ++i) {
      const int d = line_offsets[kind][i];
      int s = t + d;
      while (sq[s] == EMPTY) s += d;
      // The first piece met is the nearest slider of the walk when it is one of the side's.
      if (!(sq[s] & stop) && sq[s] < low) low = sq[s];
    }
    if (low == (side == WHITE ? WHITE_BISHOP : BLACK_BISHOP)) return low;
  }
  const int16_t king = side == WHITE ? WHITE_KING : BLACK_KING;
  if (low == NO_ATTACKER)
    for (int d : king_offsets)
      if (sq[t + d] == king) return king;
  return low;
}

// Least valuable attacker of `side` on `square` after its previous one stopped attacking it.
inline void refresh_wimpiest(Board& b, int square, int side) {
  b.wimpiest[side][square] =
      b.attackers[side][square] == 0 ? NO_ATTACKER : least_attacker(b, square, side);
}

// Walks the ray of slider `piece` (side `side`) from `from` along `d`, calling visit(t, direct)
// for every cell it attacks; `direct` is false beyond a battery piece it passes.
template <typename Visit>
inline void walk_ray(const Board& b, int from, int d, int16_t stop, Visit&& visit) {
  bool direct = true;
  for (int t = from + d; b.squares[t] != BORDER; t += d) {
    const int16_t cell = b.squares[t];
    visit(t, direct);
    if (cell & stop) break;
    if (cell != EMPTY) direct = false;
  }
}

// Calls visit(t, direct) for every cell that the piece on `square` attacks.
template <typename Visit>
inline void for_each_attack(const Board& b, int square, int16_t piece, int side, Visit&& visit) {
  if (piece & PAWN_MASK) {
    for (int d : pawn_attack_offsets[side])
      if (b.squares[square + d] != BORDER) visit(square + d, true);
  } else if (piece & KNIGHT_MASK) {
    for (int d : knight_offsets)
      if (b.squares[square + d] != BORDER) visit(square + d, true);
  } else if (piece & KING_MASK) {
    for (int d : king_offsets)
      if (b.squares[square + d] != BORDER) visit(square + d, true);
  } else {
    // Sliders: straight rays before diagonal ones, each in table order.
    if (piece & (ROOK_MASK | QUEEN_MASK))
      for (int d : straight_offsets) walk_ray(b, square, d, straight_stops[side], visit);
    if (piece & (BISHOP_MASK | QUEEN_MASK))
      for (int d : diagonal_offsets) walk_ray(b, square, d, diagonal_stops[side], visit);
  }
}

// The rays of sliders that run through `q`, of both sides and both kinds of line.  For each
// slider X whose ray reaches q from direction d (nearest first), visit(t, X, x_side, near_direct)
// is called for every cell t beyond q (q - d, q - 2d, ...) that X attacks through q on the
// present cells; near_direct is true where X is the nearest slider and nothing lies between q
// and t.  Sliders of `side` whose line the piece `piece` on q does not block are skipped: a
// bishop never blocks its own side's diagonal sliders, nor a rook its straight ones.
template <typename Visit>
inline void for_each_ray_through(const Board& b, int q, int16_t piece, int side, Visit&& visit) {
  const int16_t* sq = b.squares;
  // A slider whose ray runs through q attacks q itself, so a square that neither side attacks
  // has no ray through it.
  if (b.attackers[WHITE][q] == 0 && b.attackers[BLACK][q] == 0) return;
  for (int kind = DIAGONAL; kind <= STRAIGHT; ++kind) {
    const int16_t any_slider = int16_t(line_sliders[kind][WHITE] | line_sliders[kind][BLACK]);
    const bool own_passes = (piece & (kind == DIAGONAL ? BISHOP_MASK : ROOK_MASK)) != 0;
    for (int i = 0; i < 4; ++i) {
      const int d = line_offsets[kind][i];
      int s = q + d;
      while (sq[s] == EMPTY) s += d;
      if (!(sq[s] & any_slider)) continue;  // no slider looks through q from this side
      const int x_side = (sq[s] & WHITE_MASK) ? WHITE : BLACK;
      if (x_side == side && own_passes) continue;
      const int16_t stop = line_stops[kind][x_side];
      const int16_t sliders = line_sliders[kind][x_side];
      bool nearest = true;
      for (; !(sq[s] & stop); s += d) {
        const int16_t slider = sq[s];
        if (!(slider & sliders)) continue;  // empty cell between battery pieces
        bool passed = false;
        for (int t = q - d; sq[t] != BORDER; t -= d) {
          const int16_t cell = sq[t];
          visit(t, slider, x_side, nearest && !passed);
          if (cell & stop) break;
          if (cell != EMPTY) passed = true;
        }
        nearest = false;
      }
    }
  }
}

}  // namespace

int8_t count_attackers(const Board& board, int t, int side, int16_t* least) {
  const int16_t* sq = board.squares;
  int count = 0;
  int16_t low = NO_ATTACKER;
  // 1. Pawns: the cells from which a pawn of the side attacks t.
  const int16_t pawn = side == WHITE ? WHITE_PAWN : BLACK_PAWN;
  for (int d : pawn_attack_offsets[side])
    if (sq[t - d] == pawn) {
      ++count;
      low = pawn;
    }
  // 2. Sliders: walk each line outwards; the nearest slider of a walk is a direct attacker.
  for (int i = 0; i < 4; ++i) {
    for (int kind = STRAIGHT; kind >= DIAGONAL; --kind) {
      const int d = line_offsets[kind][i];
      const int16_t stop = line_stops[kind][side];
      const int16_t sliders = line_sliders[kind][side];
      bool first = true;
      for (int s = t + d; !(sq[s] & stop); s += d) {
        if (sq[s] & sliders) {
          ++count;
          if (first && sq[s] < low) low = sq[s];
          first = false;
        }
      }
    }
  }
  // 3. Knights and the king.
  const int16_t knight = side == WHITE ? WHITE_KNIGHT : BLACK_KNIGHT;
  const int16_t king = side == WHITE ? WHITE_KING : BLACK_KING;
  for (int i = 0; i < 8; ++i) {
    if (sq[t + knight_offsets[i]] == knight) {
      ++count;
      if (knight < low) low = knight;
    }
    if (sq[t + king_offsets[i]] == king) {
      ++count;
      if (king < low) low = king;
    }
  }
  *least = low;
  return int8_t(count);
}

void add_attacks(Board& board, int q) {
  const int16_t piece = board.squares[q];
  const int side = side_of(piece);
  const bool queen = (piece & QUEEN_MASK) != 0;

  // 1. The piece's own attacks.
  for_each_attack(board, q, piece, side, [&](int t, bool direct) {
    ++board.attackers[side][t];
    if (direct && piece < board.wimpiest[side][t]) board.wimpiest[side][t] = piece;
  });

  // 2. Cut the rays that ran through q.  A queen blocks none of its own side's sliders, so their
  // counts stay, but the slider behind it stops being a direct attacker.
  for_each_ray_through(board, q, piece, side, [&](int t, int16_t slider, int x_side, bool near) {
    if (!(queen && x_side == side)) --board.attackers[x_side][t];
    if (near && slider == board.wimpiest[x_side][t]) refresh_wimpiest(board, t, x_side);
  });
}

void remove_attacks(Board& board, int q) {
  const int16_t piece = board.squares[q];
  const int side = side_of(piece);
  const bool queen = (piece & QUEEN_MASK) != 0;
  const bool pawn = (piece & PAWN_MASK) != 0;
  // The square counts as empty while the maps are brought up to date.
  board.squares[q] = EMPTY;

  // 1. Take away the piece's own attacks; where it was the cheapest attacker, find the next one.
  for_each_attack(board, q, piece, side, [&](int t, bool direct) {
    --board.attackers[side][t];
    if (pawn || (direct && piece == board.wimpiest[side][t])) refresh_wimpiest(board, t, side);
  });

  // 2. Extend the rays that now run through q (the same sliders as add_attacks cuts).
  for_each_ray_through(board, q, piece, side, [&](int t, int16_t slider, int x_side, bool near) {
    if (!(queen && x_side == side)) ++board.attackers[x_side][t];
    if (near && slider < board.wimpiest[x_side][t]) board.wimpiest[x_side][t] = slider;
  });

  board.squares[q] = piece;
}

int in_check(const Board& board) {
  const int side = board.side_to_move;
  return board.attackers[1 - side][board.king_square[side]] != 0 ? 1 : 0;
}
