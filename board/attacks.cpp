// Attack maps: the from-scratch count and the two incremental updates used by make_move.
#include "board/attacks.h"

#include "board/occupancy.h"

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

// Calls visit(t) for every square t among the bits.
template <typename Visit>
inline void for_each_bit(uint64_t bits, Visit&& visit) {
  for (; bits != 0; bits &= bits - 1) visit(square_of(__builtin_ctzll(bits)));
}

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
  // that kind of line; a bishop cannot be beaten, nor a rook once no bishop was found.  The lines
  // are walked over the cells, which stops at the first bishop found (most lines end after a
  // step or two).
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
  uint8_t& entry = b.attack_map[side][bit_of(square)];
  const int count = entry >> ATTACK_COUNT_SHIFT;
  const int16_t least =
      count == 0 ? NO_ATTACKER
                 : least_attacker(b, square, side, attacker_codes[side][entry & ATTACK_KIND_MASK]);
  const int kind = least == NO_ATTACKER ? NO_KIND : kind_of(least);
  entry = uint8_t((count << ATTACK_COUNT_SHIFT) | kind);
}

constexpr uint8_t ONE_ATTACKER = 1 << ATTACK_COUNT_SHIFT;  // one more attacker in an entry

// The entry with its cheapest attacker lowered to `kind` when that is cheaper.
inline uint8_t with_least(uint8_t entry, int kind) {
  return (entry & ATTACK_KIND_MASK) > kind ? uint8_t((entry & ~ATTACK_KIND_MASK) | kind) : entry;
}

constexpr int direction_kind(int i) { return i < 4 ? DIAGONAL : STRAIGHT; }

// Calls visit(t, direct) for every cell that the piece on q attacks; for a slider, direct is
// false beyond a battery piece it passes.
template <typename Visit>
inline void for_each_attack(const int16_t* sq, uint64_t occupied, int q, int16_t piece, int side,
                            Visit&& visit) {
  const int bit = bit_of(q);
  const auto direct = [&](int t) { visit(t, true); };
  if (piece & PAWN_MASK) return for_each_bit(occupancy_tables.pawn[side][bit], direct);
  if (piece & KNIGHT_MASK) return for_each_bit(occupancy_tables.knight[bit], direct);
  if (piece & KING_MASK) return for_each_bit(occupancy_tables.king[bit], direct);
  // A slider: each line up to and including its first piece, and beyond that piece while it is
  // one of the slider's own battery.
  const int first = (piece & (BISHOP_MASK | QUEEN_MASK)) ? 0 : 4;
  const int last = (piece & (ROOK_MASK | QUEEN_MASK)) ? 8 : 4;
  uint64_t cells = 0;
  for (int i = first; i < last; ++i) {
    const uint64_t line = line_to_first_piece(occupied, q, i);
    cells |= line;
    // The line's first piece is its only occupied square; the border ends an empty line.
    const uint64_t end = line & occupied;
    if (end == 0) continue;
    int t = square_of(__builtin_ctzll(end));
    const int16_t stop = line_stops[direction_kind(i)][side];
    if (sq[t] & stop) continue;  // a piece the line ends on
    const int d = line_directions[i];
    for (t += d; sq[t] != BORDER; t += d) {
      visit(t, false);
      if (sq[t] & stop) break;
    }
  }
  for_each_bit(cells, direct);
}

// The first non-empty cell from q in each direction (a border cell when the line is empty).
struct Neighbours {
  int cell[8];
};

template <int I>
inline int first_piece(const int16_t* sq, int q) {
  int s = q + line_directions[I];
  while (sq[s] == EMPTY) s += line_directions[I];
  return s;
}

// Walked over the cells: around the square a piece has just left or entered, most lines end
// after a step or two.
inline void find_neighbours(const int16_t* sq, int q, Neighbours& n) {
  n.cell[0] = first_piece<0>(sq, q);
  n.cell[1] = first_piece<1>(sq, q);
  n.cell[2] = first_piece<2>(sq, q);
  n.cell[3] = first_piece<3>(sq, q);
  n.cell[4] = first_piece<4>(sq, q);
  n.cell[5] = first_piece<5>(sq, q);
  n.cell[6] = first_piece<6>(sq, q);
  n.cell[7] = first_piece<7>(sq, q);
}

// The rays of sliders that run through q.  For each slider X whose ray reaches q from direction
// i (nearest first), visit(t, X, x_side, near_direct) is called for every cell t beyond q that X
// attacks through q on the present cells; near_direct is true where X is the nearest slider and
// nothing lies between q and t.  Sliders of `side` whose line the piece on q does not block are
// skipped: a bishop never blocks its own side's diagonal sliders, nor a rook its straight ones.
template <typename Visit>
inline void for_each_ray_through(const int16_t* sq, uint64_t occupied, int q, int16_t piece,
                                 int side, Visit&& visit) {
  Neighbours n;
  find_neighbours(sq, q, n);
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
    const int16_t stop = line_stops[kind][x_side];
    const int16_t sliders = line_sliders[kind][x_side];
    // The cells beyond q up to the first piece there, and whether the line goes on through it.
    const int back = i ^ 2;
    const uint64_t cells = line_to_first_piece(occupied, q, back);
    const uint64_t end = cells & occupied;  // the first piece beyond q, if any
    const int beyond = end != 0 ? square_of(__builtin_ctzll(end)) : 0;
    const bool battery = end != 0 && !(sq[beyond] & stop);
    bool nearest = true;
    // The slider next to q, then each battery piece behind it.
    for (; sq[s] & sliders; s = nearest_piece(occupied, s, i)) {
      const int16_t x = sq[s];
      for_each_bit(cells, [&](int t) { visit(t, x, x_side, nearest); });
      // Through a battery piece of X's side the ray goes on, no longer direct.
      if (battery) {
        const int d = line_directions[back];
        for (int t = beyond + d; sq[t] != BORDER; t += d) {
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
  const int white = attack_count(b, WHITE, q), black = attack_count(b, BLACK, q);
  return (white > 1) | ((white == 1) & !(cheapest_attacker(b, WHITE, q) & non_sliders)) |
         (black > 1) | ((black == 1) & !(cheapest_attacker(b, BLACK, q) & non_sliders));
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

void add_attacks(Board& board, int q) { add_attacks(board, q, occupancy_of(board.squares)); }

void remove_attacks(Board& board, int q) {
  remove_attacks(board, q, occupancy_of(board.squares));
}

void add_attacks(Board& board, int q, uint64_t occupied) {
  const int16_t* sq = board.squares;
  const int16_t piece = sq[q];
  const int side = side_of(piece);
  const bool queen = (piece & QUEEN_MASK) != 0;

  // 1. The piece's own attacks.
  const int kind = kind_of(piece);
  for_each_attack(sq, occupied, q, piece, side, [&](int t, bool direct) {
    uint8_t& entry = board.attack_map[side][bit_of(t)];
    entry = uint8_t(entry + ONE_ATTACKER);
    if (direct) entry = with_least(entry, kind);
  });

  // 2. Cut the rays that ran through q.  A queen blocks none of its own side's sliders, so their
  // counts stay, but the slider behind it stops being a direct attacker.
  if (!may_have_rays_through(board, q)) return;
  for_each_ray_through(sq, occupied, q, piece, side, [&](int t, int16_t x, int x_side, bool near) {
    uint8_t& entry = board.attack_map[x_side][bit_of(t)];
    if (!(queen && x_side == side)) entry = uint8_t(entry - ONE_ATTACKER);
    if (near && kind_of(x) == (entry & ATTACK_KIND_MASK)) refresh_wimpiest(board, t, x_side);
  });
}

void remove_attacks(Board& board, int q, uint64_t occupied_before) {
  int16_t* sq = board.squares;
  const int16_t piece = sq[q];
  const int side = side_of(piece);
  const bool queen = (piece & QUEEN_MASK) != 0;
  const bool pawn = (piece & PAWN_MASK) != 0;
  const int kind = kind_of(piece);
  const bool rays = may_have_rays_through(board, q);
  // The square counts as empty while the maps are brought up to date.
  const uint64_t occupied = occupied_before & ~square_bit(q);
  sq[q] = EMPTY;

  // 1. Take away the piece's own attacks; where it was the cheapest attacker, find the next one
  // (a pawn is always the cheapest).
  for_each_attack(sq, occupied, q, piece, side, [&](int t, bool direct) {
    uint8_t& entry = board.attack_map[side][bit_of(t)];
    entry = uint8_t(entry - ONE_ATTACKER);
    if (pawn || (direct && kind == (entry & ATTACK_KIND_MASK))) refresh_wimpiest(board, t, side);
  });

  // 2. Extend the rays that now run through q (the same sliders as add_attacks cuts).
  if (rays)
    for_each_ray_through(sq, occupied, q, piece, side,
                         [&](int t, int16_t x, int x_side, bool near) {
                           uint8_t& entry = board.attack_map[x_side][bit_of(t)];
                           if (!(queen && x_side == side)) entry = uint8_t(entry + ONE_ATTACKER);
                           if (near) entry = with_least(entry, kind_of(x));
                         });

  sq[q] = piece;
}

int in_check(const Board& board) {
  const int side = board.side_to_move;
  return attack_count(board, 1 - side, board.king_square[side]) != 0 ? 1 : 0;
}
