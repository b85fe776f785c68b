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
// reports as least).  Pawns, knights and the king attack directly, so a side whose cheapest
// attacker was `floor` has none of the kinds cheaper than it; the kinds are tried from the cheapest
// up so that the search can stop at the first one found.
int16_t least_attacker(const Board& b, int t, int side, int16_t floor) {
  const int16_t* sq = b.squares;
  const int shift = side == WHITE ? 0 : 6;  // black codes are the white ones shifted by six bits
  const int16_t pawn = int16_t(WHITE_PAWN << shift);
  if (floor <= pawn &&
      (sq[t - pawn_attack_offsets[side][0]] == pawn || sq[t - pawn_attack_offsets[side][1]] == pawn))
    return pawn;
  const int16_t knight = int16_t(WHITE_KNIGHT << shift);
  if (floor <= knight)
    for (int d : knight_offsets)
      if (sq[t + d] == knight) return knight;
  // The nearest piece on each line is a direct attacker when it is one of the side's sliders for
  // that kind of line; a bishop cannot be beaten, nor a rook once no bishop was found.
  const int16_t bishop = int16_t(WHITE_BISHOP << shift);
  const int16_t rook = int16_t(WHITE_ROOK << shift);
  int16_t low = NO_ATTACKER;
  for (int d : diagonal_offsets) {
    int s = t + d;
    while (sq[s] == EMPTY) s += d;
    if (sq[s] == bishop) return bishop;
    if (!(sq[s] & diagonal_stops[side])) low = sq[s];  // a queen
  }
  for (int d : straight_offsets) {
    int s = t + d;
    while (sq[s] == EMPTY) s += d;
    if (sq[s] == rook) return rook;
    if (!(sq[s] & straight_stops[side])) low = sq[s];  // a queen
  }
  if (low != NO_ATTACKER) return low;
  const int16_t king = int16_t(WHITE_KING << shift);
  for (int d : king_offsets)
    if (sq[t + d] == king) return king;
  return NO_ATTACKER;
}

// Least valuable attacker of `side` on `square` after its previous one stopped attacking it.
// The previous one, the floor, was the cheapest; the new one costs at least as much unless a
// slider behind it has become direct.
inline void refresh_wimpiest(Board& b, int square, int side) {
  int16_t& least = b.wimpiest[side][square];
  least = b.attackers[side][square] == 0 ? NO_ATTACKER : least_attacker(b, square, side, least);
}

// The eight directions, diagonal ones first; the opposite of direction i is direction i ^ 2.
constexpr int directions[8] = {-13, -11, +13, +11, -1, -12, +1, +12};
constexpr int direction_kind(int i) { return i < 4 ? DIAGONAL : STRAIGHT; }

// The first non-empty cell from q in each direction (a border cell when the line is empty).
struct Neighbours {
  int cell[8];
};

template <int D>
inline int first_piece(const int16_t* sq, int q) {
  int s = q + D;
  while (sq[s] == EMPTY) s += D;
  return s;
}

inline void find_neighbours(const int16_t* sq, int q, Neighbours& n) {
  n.cell[0] = first_piece<directions[0]>(sq, q);
  n.cell[1] = first_piece<directions[1]>(sq, q);
  n.cell[2] = first_piece<directions[2]>(sq, q);
  n.cell[3] = first_piece<directions[3]>(sq, q);
  n.cell[4] = first_piece<directions[4]>(sq, q);
  n.cell[5] = first_piece<directions[5]>(sq, q);
  n.cell[6] = first_piece<directions[6]>(sq, q);
  n.cell[7] = first_piece<directions[7]>(sq, q);
}

// Calls visit(t, direct) for every cell that the piece on q attacks; for a slider, direct is
// false beyond a battery piece it passes.
template <typename Visit>
inline void for_each_attack(const int16_t* sq, int q, int16_t piece, int side, const Neighbours& n,
                            Visit&& visit) {
  if (piece & PAWN_MASK) {
    for (int d : pawn_attack_offsets[side])
      if (sq[q + d] != BORDER) visit(q + d, true);
    return;
  }
  if (piece & KNIGHT_MASK) {
    for (int d : knight_offsets)
      if (sq[q + d] != BORDER) visit(q + d, true);
    return;
  }
  if (piece & KING_MASK) {
    for (int d : king_offsets)
      if (sq[q + d] != BORDER) visit(q + d, true);
    return;
  }
  // A slider: the empty cells up to its neighbour, the neighbour itself, and beyond it while the
  // neighbour is a piece of its own battery.
  const int first = (piece & (BISHOP_MASK | QUEEN_MASK)) ? 0 : 4;
  const int last = (piece & (ROOK_MASK | QUEEN_MASK)) ? 8 : 4;
  for (int i = first; i < last; ++i) {
    const int d = directions[i];
    const int end = n.cell[i];
    int t = q + d;
    for (; t != end; t += d) visit(t, true);
    if (sq[t] == BORDER) continue;
    visit(t, true);
    const int16_t stop = line_stops[direction_kind(i)][side];
    if (sq[t] & stop) continue;
    for (t += d; sq[t] != BORDER; t += d) {
      visit(t, false);
      if (sq[t] & stop) break;
    }
  }
}

// The rays of sliders that run through q.  For each slider X whose ray reaches q from direction
// i (nearest first), visit(t, X, x_side, near_direct) is called for every cell t beyond q that X
// attacks through q on the present cells; near_direct is true where X is the nearest slider and
// nothing lies between q and t.  Sliders of `side` whose line the piece on q does not block are
// skipped: a bishop never blocks its own side's diagonal sliders, nor a rook its straight ones.
template <typename Visit>
inline void for_each_ray_through(const int16_t* sq, int q, int16_t piece, int side,
                                 const Neighbours& n, Visit&& visit) {
  // Which neighbours can look through q: a diagonal neighbour that is a bishop or queen, a
  // straight one that is a rook or queen, of either side.
  constexpr int16_t any_diagonal = int16_t(diagonal_sliders[WHITE] | diagonal_sliders[BLACK]);
  constexpr int16_t any_straight = int16_t(straight_sliders[WHITE] | straight_sliders[BLACK]);
  unsigned found = 0;
  for (int i = 0; i < 8; ++i)
    found |= unsigned((sq[n.cell[i]] & (i < 4 ? any_diagonal : any_straight)) != 0) << i;
  for (; found != 0; found &= found - 1) {
    const int i = __builtin_ctz(found);
    const int kind = direction_kind(i);
    int s = n.cell[i];
    const int16_t slider = sq[s];
    const int x_side = (slider & WHITE_MASK) ? WHITE : BLACK;
    if (x_side == side && (piece & (kind == DIAGONAL ? BISHOP_MASK : ROOK_MASK))) continue;
    const int d = directions[i];
    const int16_t stop = line_stops[kind][x_side];
    const int16_t sliders = line_sliders[kind][x_side];
    const int beyond = n.cell[i ^ 2];  // first piece (or border) on the far side of q
    bool nearest = true;
    for (; !(sq[s] & stop); s += d) {
      const int16_t x = sq[s];
      if (!(x & sliders)) continue;  // empty cell between battery pieces
      int t = q - d;
      for (; t != beyond; t -= d) visit(t, x, x_side, nearest);
      if (sq[t] != BORDER) {
        visit(t, x, x_side, nearest);
        // Through a battery piece of X's side the ray goes on, no longer direct.
        if (!(sq[t] & stop))
          for (t -= d; sq[t] != BORDER; t -= d) {
            visit(t, x, x_side, false);
            if (sq[t] & stop) break;
          }
      }
      nearest = false;
    }
  }
}

// False when no slider's ray can run through q.  Such a slider attacks q itself, so a side
// whose only attacker of q is a pawn, knight or king (or that has none) has no such ray.
inline bool may_have_rays_through(const Board& b, int q) {
  constexpr int16_t non_sliders = int16_t(PAWN_MASK | KNIGHT_MASK | KING_MASK);
  for (int side = 0; side < 2; ++side) {
    const int count = b.attackers[side][q];
    if (count > 1 || (count == 1 && !(b.wimpiest[side][q] & non_sliders))) return true;
  }
  return false;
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
  const int16_t* sq = board.squares;
  const int16_t piece = sq[q];
  const int side = side_of(piece);
  const bool queen = (piece & QUEEN_MASK) != 0;
  const bool slider = (piece & (BISHOP_MASK | ROOK_MASK | QUEEN_MASK)) != 0;
  const bool rays = may_have_rays_through(board, q);
  Neighbours n;
  if (rays || slider) find_neighbours(sq, q, n);

  // 1. The piece's own attacks.
  for_each_attack(sq, q, piece, side, n, [&](int t, bool direct) {
    ++board.attackers[side][t];
    if (direct && piece < board.wimpiest[side][t]) board.wimpiest[side][t] = piece;
  });

  // 2. Cut the rays that ran through q.  A queen blocks none of its own side's sliders, so their
  // counts stay, but the slider behind it stops being a direct attacker.
  if (!rays) return;
  for_each_ray_through(sq, q, piece, side, n, [&](int t, int16_t x, int x_side, bool near) {
    if (!(queen && x_side == side)) --board.attackers[x_side][t];
    if (near && x == board.wimpiest[x_side][t]) refresh_wimpiest(board, t, x_side);
  });
}

void remove_attacks(Board& board, int q) {
  int16_t* sq = board.squares;
  const int16_t piece = sq[q];
  const int side = side_of(piece);
  const bool queen = (piece & QUEEN_MASK) != 0;
  const bool pawn = (piece & PAWN_MASK) != 0;
  const bool slider = (piece & (BISHOP_MASK | ROOK_MASK | QUEEN_MASK)) != 0;
  const bool rays = may_have_rays_through(board, q);
  // The square counts as empty while the maps are brought up to date.
  sq[q] = EMPTY;
  Neighbours n;
  if (rays || slider) find_neighbours(sq, q, n);

  // 1. Take away the piece's own attacks; where it was the cheapest attacker, find the next one
  // (a pawn is always the cheapest).
  for_each_attack(sq, q, piece, side, n, [&](int t, bool direct) {
    --board.attackers[side][t];
    if (pawn || (direct && piece == board.wimpiest[side][t])) refresh_wimpiest(board, t, side);
  });

  // 2. Extend the rays that now run through q (the same sliders as add_attacks cuts).
  if (rays)
    for_each_ray_through(sq, q, piece, side, n, [&](int t, int16_t x, int x_side, bool near) {
      if (!(queen && x_side == side)) ++board.attackers[x_side][t];
      if (near && x < board.wimpiest[x_side][t]) board.wimpiest[x_side][t] = x;
    });

  sq[q] = piece;
}

int in_check(const Board& board) {
  const int side = board.side_to_move;
  return board.attackers[1 - side][board.king_square[side]] != 0 ? 1 : 0;
}
