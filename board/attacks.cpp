// Attack maps: the from-scratch count and the two incremental updates used by make_move.
#include "board/attacks.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

constexpr int PAWN_KIND = 0, KNIGHT_KIND = 1, BISHOP_KIND = 2, ROOK_KIND = 3, QUEEN_KIND = 4,
              KING_KIND = 5;

constexpr uint8_t ONE_ATTACKER = 1 << ATTACK_COUNT_SHIFT;  // one more attacker in an entry

// Kind of line of each of the eight line directions (board/occupancy.h), diagonal ones first.
constexpr int direction_kind(int i) { return i < 4 ? DIAGONAL : STRAIGHT; }

// Calls visit(bit) for every bit of the set.
template <typename Visit>
inline void for_each_bit(uint64_t bits, Visit&& visit) {
  for (; bits != 0; bits &= bits - 1) visit(__builtin_ctzll(bits));
}

inline uint64_t occupied_set(const Board& b) { return b.side_pieces[WHITE] | b.side_pieces[BLACK]; }

// The sliders of both sides that move along lines of the kind.
inline uint64_t sliders_of_kind(const Board& b, int kind) {
  return kind == DIAGONAL ? b.diagonal_pieces : b.straight_pieces;
}

// Puts the piece into the piece sets (on) or takes it out (off) at the square bit.
inline void set_piece_bit(Board& b, int bit, int16_t piece, int side, bool on) {
  const uint64_t m = uint64_t(1) << bit;
  const uint64_t keep = on ? ~uint64_t(0) : ~m;
  const uint64_t add = on ? m : 0;
  b.side_pieces[side] = (b.side_pieces[side] & keep) | add;
  if (piece & KNIGHT_MASK) b.knight_pieces = (b.knight_pieces & keep) | add;
  if (piece & (BISHOP_MASK | QUEEN_MASK)) b.diagonal_pieces = (b.diagonal_pieces & keep) | add;
  if (piece & (ROOK_MASK | QUEEN_MASK)) b.straight_pieces = (b.straight_pieces & keep) | add;
}

// The squares a slider on square bit `from` attacks along direction i past the first piece of
// the line while that is one of `passers` (its own side's sliders of that kind of line, its
// battery), up to and including the first other piece.
inline uint64_t battery_cells(uint64_t occupied, uint64_t passers, int from, int i) {
  uint64_t beyond = 0;
  for (uint64_t end = nearest_in_line(occupied, from, i); end & passers; end &= occupied) {
    end = line_to_first(occupied, __builtin_ctzll(end), i);
    beyond |= end;
  }
  return beyond;
}

// The squares a slider attacks from square bit `from` along direction i: `direct` up to and
// including the first piece; `beyond` past that piece while it is one of `passers` (the slider's
// own side's sliders of that kind of line, its battery), up to and including the first other
// piece.
inline void ray_cells(uint64_t occupied, uint64_t passers, int from, int i, uint64_t& direct,
                      uint64_t& beyond) {
  direct = line_to_first(occupied, from, i);
  beyond = 0;
  for (uint64_t end = direct & occupied; end & passers; end &= occupied) {
    end = line_to_first(occupied, __builtin_ctzll(end), i);
    beyond |= end;
  }
}

// Kind of the cheapest direct attacker of `side` on square bit t from the cells and piece sets
// (what count_attackers reports as least).  Pawns, knights and the king attack directly, so a side
// whose cheapest attacker was of kind `floor` has none of the kinds cheaper than it; sliders can
// have become direct, so they are always looked at, and the kinds are tried from the cheapest up
// so that the search stops at the first one found.
int least_attacker(const Board& b, int t, int side, int floor) {
  const int16_t* sq = b.squares;
  const int square = square_of(t);
  const uint64_t own = b.side_pieces[side];
  if (floor <= PAWN_KIND) {
    const int16_t pawn = attacker_codes[side][PAWN_KIND];
    if (sq[square - pawn_attack_offsets[side][0]] == pawn ||
        sq[square - pawn_attack_offsets[side][1]] == pawn)
      return PAWN_KIND;
  }
  if (floor <= KNIGHT_KIND && (occupancy_tables.knight[t] & b.knight_pieces & own))
    return KNIGHT_KIND;
  // The side's sliders among the squares that a slider on t would reach are its direct ones.
  const uint64_t occupied = occupied_set(b);
  const uint64_t diagonal = occupancy_tables.lines[DIAGONAL][t] & b.diagonal_pieces & own;
  const uint64_t straight = occupancy_tables.lines[STRAIGHT][t] & b.straight_pieces & own;
  uint64_t queens = 0;
  if (diagonal != 0) {
    const uint64_t direct = diagonal_reach(occupied, t) & diagonal;
    if (direct & ~b.straight_pieces) return BISHOP_KIND;
    queens = direct;
  }
  if (straight != 0) {
    const uint64_t direct = straight_reach(occupied, t) & straight;
    if (direct & ~b.diagonal_pieces) return ROOK_KIND;
    queens |= direct;
  }
  if (queens != 0) return QUEEN_KIND;
  // The king: among the side's pieces next to t that are neither knights nor sliders.
  const int16_t king = attacker_codes[side][KING_KIND];
  uint64_t near =
      occupancy_tables.king[t] & own & ~(b.knight_pieces | b.diagonal_pieces | b.straight_pieces);
  for (; near != 0; near &= near - 1)
    if (sq[square_of(__builtin_ctzll(near))] == king) return KING_KIND;
  return NO_KIND;
}

// The entry of `side` on square bit t, `entry` as it now counts, with the cheapest direct attacker
// found again after the previous one stopped attacking the square.  The previous one, the floor,
// was the cheapest; the new one costs at least as much unless a slider behind it has become
// direct.
inline uint8_t refreshed_entry(const Board& b, int t, int side, uint8_t entry) {
  const int count = entry >> ATTACK_COUNT_SHIFT;
  const int kind = count == 0 ? NO_KIND : least_attacker(b, t, side, entry & ATTACK_KIND_MASK);
  return uint8_t((count << ATTACK_COUNT_SHIFT) | kind);
}

// The same for the entry in the map.
inline void refresh_wimpiest(Board& b, int t, int side) {
  uint8_t& entry = b.attack_map[side][t];
  entry = refreshed_entry(b, t, side, entry);
}
// The entry with its cheapest attacker lowered to `kind` when that is cheaper.
inline uint8_t with_least(uint8_t entry, int kind) {
  const int old_kind = entry & ATTACK_KIND_MASK;
  return uint8_t((entry & ~ATTACK_KIND_MASK) | (old_kind < kind ? old_kind : kind));
}

// A piece of `kind` now attacks the squares of `bits` directly: one more attacker in each entry,
// and the cheapest lowered to `kind` where that is cheaper.
inline void add_direct(uint8_t* map, uint64_t bits, int kind);
// A piece of `kind` no longer attacks the squares of `bits` directly: one attacker fewer in each
// entry, and no cheapest attacker where none is left.  Returns those of the squares still attacked
// whose cheapest attacker is of `kind`, which must be found again.
inline uint64_t remove_direct(uint8_t* map, uint64_t bits, int kind);

#if defined(__SSE2__)
// A set of squares as 64 bytes in the order of the map, 0xFF for a square of the set and 0 for
// the others: four vectors of sixteen squares (two files) each.
struct Byte_masks {
  __m128i part[4];
};

inline Byte_masks byte_masks(uint64_t bits) {
  // Each byte of the set goes to eight bytes, and each of those keeps its own bit.
  const __m128i select = _mm_set1_epi64x(int64_t(0x8040201008040201u));
  const __m128i x = _mm_cvtsi64_si128(int64_t(bits));
  const __m128i pairs = _mm_unpacklo_epi8(x, x);
  const __m128i low = _mm_unpacklo_epi16(pairs, pairs);
  const __m128i high = _mm_unpackhi_epi16(pairs, pairs);
  const __m128i spread[4] = {_mm_unpacklo_epi32(low, low), _mm_unpackhi_epi32(low, low),
                             _mm_unpacklo_epi32(high, high), _mm_unpackhi_epi32(high, high)};
  Byte_masks masks;
  for (int k = 0; k < 4; ++k)
    masks.part[k] = _mm_cmpeq_epi8(_mm_and_si128(spread[k], select), select);
  return masks;
}

inline void add_direct(uint8_t* map, uint64_t bits, int kind) {
  const Byte_masks masks = byte_masks(bits);
  const __m128i one = _mm_set1_epi8(ONE_ATTACKER);
  const __m128i kind_bits = _mm_set1_epi8(ATTACK_KIND_MASK);
  const __m128i other_kinds = _mm_set1_epi8(char(ATTACK_KIND_MASK ^ kind));
  for (int k = 0; k < 4; ++k) {
    __m128i* cell = reinterpret_cast<__m128i*>(map + 16 * k);
    const __m128i m = masks.part[k];
    const __m128i entry = _mm_add_epi8(_mm_loadu_si128(cell), _mm_and_si128(m, one));
    // Lowering the kind k0 to min(k0, kind) takes away max(0, k0 - kind); elsewhere the bound is
    // 7, which takes nothing away.
    const __m128i bound = _mm_xor_si128(kind_bits, _mm_and_si128(m, other_kinds));
    const __m128i excess = _mm_subs_epu8(_mm_and_si128(entry, kind_bits), bound);
    _mm_storeu_si128(cell, _mm_sub_epi8(entry, excess));
  }
}

inline uint64_t remove_direct(uint8_t* map, uint64_t bits, int kind) {
  const Byte_masks masks = byte_masks(bits);
  const __m128i one = _mm_set1_epi8(ONE_ATTACKER);
  const __m128i kind_bits = _mm_set1_epi8(ATTACK_KIND_MASK);
  const __m128i wanted = _mm_set1_epi8(char(kind));
  uint64_t same = 0;
  for (int k = 0; k < 4; ++k) {
    __m128i* cell = reinterpret_cast<__m128i*>(map + 16 * k);
    const __m128i m = masks.part[k];
    const __m128i entry = _mm_sub_epi8(_mm_loadu_si128(cell), _mm_and_si128(m, one));
    // An entry below ONE_ATTACKER counts none: its kind becomes NO_KIND (all three bits).
    const __m128i none = _mm_cmpeq_epi8(_mm_andnot_si128(kind_bits, entry), _mm_setzero_si128());
    _mm_storeu_si128(cell, _mm_or_si128(entry, _mm_and_si128(none, kind_bits)));
    const __m128i match = _mm_andnot_si128(
        none, _mm_and_si128(m, _mm_cmpeq_epi8(_mm_and_si128(entry, kind_bits), wanted)));
    same |= uint64_t(uint32_t(_mm_movemask_epi8(match))) << (16 * k);
  }
  return same;
}
#else
inline void add_direct(uint8_t* map, uint64_t bits, int kind) {
  for_each_bit(bits, [&](int t) { map[t] = with_least(uint8_t(map[t] + ONE_ATTACKER), kind); });
}

inline uint64_t remove_direct(uint8_t* map, uint64_t bits, int kind) {
  uint64_t same = 0;
  for_each_bit(bits, [&](int t) {
    map[t] = uint8_t(map[t] - ONE_ATTACKER);
    if (map[t] < ONE_ATTACKER)
      map[t] = NO_KIND;
    else if ((map[t] & ATTACK_KIND_MASK) == kind)
      same |= uint64_t(1) << t;
  });
  return same;
}
#endif

// The squares that the piece on square bit q attacks: `direct` those it attacks directly, and for
// a slider `beyond` those it attacks through a battery piece.
inline void attacked_squares(const Board& b, uint64_t occupied, int q, int16_t piece, int side,
                             uint64_t& direct, uint64_t& beyond) {
  beyond = 0;
  if (piece & PAWN_MASK) {
    direct = occupancy_tables.pawn[side][q];
    return;
  }
  if (piece & KNIGHT_MASK) {
    direct = occupancy_tables.knight[q];
    return;
  }
  if (piece & KING_MASK) {
    direct = occupancy_tables.king[q];
    return;
  }
  // A slider: its lines up to their first pieces, and beyond a first piece of its own battery.
  const uint64_t diagonal_passers = b.diagonal_pieces & b.side_pieces[side];
  const uint64_t straight_passers = b.straight_pieces & b.side_pieces[side];
  direct = 0;
  if (piece & (BISHOP_MASK | QUEEN_MASK)) {
    direct = diagonal_reach(occupied, q);
    if (direct & diagonal_passers)
      for (int i = 0; i < 4; ++i) beyond |= battery_cells(occupied, diagonal_passers, q, i);
  }
  if (piece & (ROOK_MASK | QUEEN_MASK)) {
    const uint64_t lines = straight_reach(occupied, q);
    direct |= lines;
    if (lines & straight_passers)
      for (int i = 4; i < 8; ++i) beyond |= battery_cells(occupied, straight_passers, q, i);
  }
}

// The rays of sliders that run through square bit q.  For each slider X nearest to q in a
// direction whose ray reaches q, visit(direct, beyond, kind, x_side, chain) is called with the
// squares beyond q that X attacks through q on the present cells: `direct` those with nothing
// between q and them, `beyond` those past a battery piece; `chain` counts X and the sliders of
// its battery lined up behind it, which attack the same squares.  Sliders of `side` whose line
// the piece on q does not block are skipped: a bishop never blocks its own side's diagonal
// sliders, nor a rook its straight ones.
template <typename Visit>
inline void for_each_ray_through(const Board& b, uint64_t occupied, int q, int16_t piece, int side,
                                 Visit&& visit) {
  // The sliders that see q: those on its lines of their kind with nothing between.
  // A bishop on q blocks none of its own side's diagonal sliders, nor a rook its straight ones.
  uint64_t diagonal = occupancy_tables.lines[DIAGONAL][q] & b.diagonal_pieces;
  if (piece & BISHOP_MASK) diagonal &= ~b.side_pieces[side];
  uint64_t straight = occupancy_tables.lines[STRAIGHT][q] & b.straight_pieces;
  if (piece & ROOK_MASK) straight &= ~b.side_pieces[side];
  for (uint64_t on_line = diagonal | straight; on_line != 0; on_line &= on_line - 1) {
    const int x_bit = __builtin_ctzll(on_line);
    const uint64_t x = on_line & (0 - on_line);
    const int i = occupancy_tables.direction_to[q][x_bit];
    if (nearest_in_line(occupied, q, i) != x) continue;  // another piece lies between
    const int kind = direction_kind(i);
    const int x_side = (b.side_pieces[WHITE] & x) ? WHITE : BLACK;
    const uint64_t passers = sliders_of_kind(b, kind) & b.side_pieces[x_side];
    int chain = 1;
    for (uint64_t behind = nearest_in_line(occupied, x_bit, i); behind & passers;
         behind = nearest_in_line(occupied, __builtin_ctzll(behind), i))
      ++chain;
    uint64_t direct, beyond;
    ray_cells(occupied, passers, q, i ^ 2, direct, beyond);
    const int x_kind = (b.diagonal_pieces & b.straight_pieces & x) ? QUEEN_KIND
                       : kind == DIAGONAL                          ? BISHOP_KIND
                                                                   : ROOK_KIND;
    visit(direct, beyond, x_kind, x_side, chain);
  }
}

// Whether an entry allows a slider's ray through its square: such a slider attacks the square
// itself, so an entry with no attacker, or with one that is a pawn, knight or king, has none.
constexpr bool entry_may_have_rays(int entry) {
  const int count = entry >> ATTACK_COUNT_SHIFT, kind = entry & ATTACK_KIND_MASK;
  return count > 1 || (count == 1 && kind >= BISHOP_KIND && kind <= QUEEN_KIND);
}

struct Ray_entries {
  bool may[256];
};

constexpr Ray_entries make_ray_entries() {
  Ray_entries t{};
  for (int entry = 0; entry < 256; ++entry) t.may[entry] = entry_may_have_rays(entry);
  return t;
}

constexpr Ray_entries ray_entries = make_ray_entries();

// False when no slider's ray can run through square bit q.
inline bool may_have_rays_through(const Board& b, int q) {
  return ray_entries.may[b.attack_map[WHITE][q]] | ray_entries.may[b.attack_map[BLACK][q]];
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

void add_attacks(Board& board, int square) {
  const int16_t piece = board.squares[square];
  const int side = side_of(piece);
  const int q = bit_of(square);
  const bool queen = (piece & QUEEN_MASK) != 0;
  const int kind = kind_of(piece);
  // The entries of q itself do not change below: a piece never attacks its own square.
  const bool rays = may_have_rays_through(board, q);
  set_piece_bit(board, q, piece, side, true);
  const uint64_t occupied = occupied_set(board);

  // 1. The piece's own attacks.
  uint64_t direct, beyond;
  attacked_squares(board, occupied, q, piece, side, direct, beyond);
  uint8_t* map = board.attack_map[side];
  add_direct(map, direct, kind);
  for_each_bit(beyond, [&](int t) { map[t] = uint8_t(map[t] + ONE_ATTACKER); });

  // 2. Cut the rays that ran through q.  A queen blocks none of its own side's sliders, so their
  // counts stay, but the slider next to it stops being a direct attacker where it was the
  // cheapest.
  if (!rays) return;
  for_each_ray_through(
      board, occupied, q, piece, side,
      [&](uint64_t near, uint64_t far, int x_kind, int x_side, int chain) {
        uint8_t* x_map = board.attack_map[x_side];
        const uint8_t less = queen && x_side == side ? 0 : uint8_t(chain * ONE_ATTACKER);
        // One pass over the direct squares: the count, then the cheapest.
        for_each_bit(near, [&](int t) {
          const uint8_t entry = uint8_t(x_map[t] - less);
          x_map[t] = (entry & ATTACK_KIND_MASK) == x_kind ? refreshed_entry(board, t, x_side, entry)
                                                          : entry;
        });
        for_each_bit(far, [&](int t) { x_map[t] = uint8_t(x_map[t] - less); });
      });
}

void remove_attacks(Board& board, int square) {
  int16_t* sq = board.squares;
  const int16_t piece = sq[square];
  const int side = side_of(piece);
  const int q = bit_of(square);
  const bool queen = (piece & QUEEN_MASK) != 0;
  const int kind = kind_of(piece);
  const bool rays = may_have_rays_through(board, q);
  // The square counts as empty while the maps are brought up to date.
  set_piece_bit(board, q, piece, side, false);
  const uint64_t occupied = occupied_set(board);
  sq[square] = EMPTY;

  // 1. Take away the piece's own attacks; where it was the cheapest attacker, find the next one
  // (a pawn is always the cheapest).
  uint64_t direct, beyond;
  attacked_squares(board, occupied, q, piece, side, direct, beyond);
  uint8_t* map = board.attack_map[side];
  for_each_bit(beyond, [&](int t) { map[t] = uint8_t(map[t] - ONE_ATTACKER); });
  for_each_bit(remove_direct(map, direct, kind), [&](int t) { refresh_wimpiest(board, t, side); });

  // 2. Extend the rays that now run through q (the same sliders as add_attacks cuts).
  if (rays)
    for_each_ray_through(
        board, occupied, q, piece, side,
        [&](uint64_t near, uint64_t far, int x_kind, int x_side, int chain) {
          uint8_t* x_map = board.attack_map[x_side];
          if (!(queen && x_side == side)) {
            const uint8_t more = uint8_t(chain * ONE_ATTACKER);
            for_each_bit(far, [&](int t) { x_map[t] = uint8_t(x_map[t] + more); });
            for_each_bit(near,
                         [&](int t) { x_map[t] = with_least(uint8_t(x_map[t] + more), x_kind); });
          } else {
            for_each_bit(near, [&](int t) { x_map[t] = with_least(x_map[t], x_kind); });
          }
        });

  sq[square] = piece;
}

void replace_attacks(Board& board, int square, int16_t old_piece) {
  const int16_t piece = board.squares[square];
  const int side = side_of(piece);
  const int old_side = side_of(old_piece);
  const int q = bit_of(square);
  const bool rays = may_have_rays_through(board, q);  // the entries of q stay as they are
  set_piece_bit(board, q, old_piece, old_side, false);
  set_piece_bit(board, q, piece, side, true);
  const uint64_t occupied = occupied_set(board);

  // 1. Take away the old piece's attacks (its lines are the same: the square stays occupied);
  // where it was the cheapest attacker, find the next one on the Board as it now is.
  uint64_t direct, beyond;
  attacked_squares(board, occupied, q, old_piece, old_side, direct, beyond);
  uint8_t* old_map = board.attack_map[old_side];
  for_each_bit(beyond, [&](int t) { old_map[t] = uint8_t(old_map[t] - ONE_ATTACKER); });
  for_each_bit(remove_direct(old_map, direct, kind_of(old_piece)),
               [&](int t) { refresh_wimpiest(board, t, old_side); });

  // 2. Add the new piece's attacks.
  attacked_squares(board, occupied, q, piece, side, direct, beyond);
  uint8_t* map = board.attack_map[side];
  add_direct(map, direct, kind_of(piece));
  for_each_bit(beyond, [&](int t) { map[t] = uint8_t(map[t] + ONE_ATTACKER); });

  // 3. The sliders that see the square still attack it, and nothing beyond it directly; only a
  // ray through a battery piece changes: it went on through the old piece when that was one of
  // the slider's own battery, and goes on through the new one when that is.
  if (!rays) return;
  const uint64_t seeing = (occupancy_tables.lines[DIAGONAL][q] & board.diagonal_pieces) |
                          (occupancy_tables.lines[STRAIGHT][q] & board.straight_pieces);
  for (uint64_t on_line = seeing; on_line != 0; on_line &= on_line - 1) {
    const int x_bit = __builtin_ctzll(on_line);
    const uint64_t x = on_line & (0 - on_line);
    const int i = occupancy_tables.direction_to[q][x_bit];
    const int line_kind = direction_kind(i);
    const int16_t line_mask =
        line_kind == DIAGONAL ? int16_t(BISHOP_MASK | QUEEN_MASK) : int16_t(ROOK_MASK | QUEEN_MASK);
    // The slider must be of that line's kind (a queen is both), and nothing may lie between.
    if (!(sliders_of_kind(board, line_kind) & x)) continue;
    if (nearest_in_line(occupied, q, i) != x) continue;
    const int x_side = (board.side_pieces[WHITE] & x) ? WHITE : BLACK;
    const bool passed_old = old_side == x_side && (old_piece & line_mask);
    const bool passes_new = side == x_side && (piece & line_mask);
    if (passed_old == passes_new) continue;
    const uint64_t passers = sliders_of_kind(board, line_kind) & board.side_pieces[x_side];
    int chain = 1;
    for (uint64_t behind = nearest_in_line(occupied, x_bit, i); behind & passers;
         behind = nearest_in_line(occupied, __builtin_ctzll(behind), i))
      ++chain;
    uint64_t near_cells, far_cells;
    ray_cells(occupied, passers, q, i ^ 2, near_cells, far_cells);
    const uint8_t change = uint8_t(passes_new ? chain * ONE_ATTACKER : 0 - chain * ONE_ATTACKER);
    uint8_t* x_map = board.attack_map[x_side];
    for_each_bit(near_cells | far_cells, [&](int t) { x_map[t] = uint8_t(x_map[t] + change); });
  }
}
