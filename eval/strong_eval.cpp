// The strong evaluation.  Every term is counted per side from that side's view (White's tables
// read as they stand, Black's with the ranks turned round) and the two sums are subtracted; the
// steps in `evaluate_traced` say in what order and why.  The squares are the bits of
// board/occupancy.h, so a file is one byte of a set and a rank one bit of every byte.
#include "eval/strong_eval.h"

#include <algorithm>

#include "board/occupancy.h"
#include "eval/kpk.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace strong {

const Term_info terms[TERM_COUNT] = {
#define KESTRAN_TERM_INFO(name, count, row, what) \
  {#name, KESTRAN_WEIGHT_INDEX(name, 0), count, row, what},
    KESTRAN_STRONG_TERMS(KESTRAN_TERM_INFO)
#undef KESTRAN_TERM_INFO
};

namespace {

// ---- Sets of squares.
constexpr uint64_t RANK_1 = 0x0101010101010101u;
constexpr uint64_t RANK_8 = RANK_1 << 7;
constexpr uint64_t FILE_A = 0xFFu;
constexpr uint64_t rank_set(int rank0) { return RANK_1 << rank0; }  // rank0 0..7
constexpr uint64_t file_set(int file0) { return FILE_A << (8 * file0); }
constexpr int file0_of(int bit) { return bit >> 3; }
constexpr int rank0_of(int bit) { return bit & 7; }
// The rank as seen from `side`'s end of the board, 0 its first rank.
constexpr int relative_rank0(int side, int bit) { return side == WHITE ? bit & 7 : 7 - (bit & 7); }

// One rank toward Black / White, and one file either way.
constexpr uint64_t up(uint64_t b) { return (b << 1) & ~RANK_1; }
constexpr uint64_t down(uint64_t b) { return (b >> 1) & ~RANK_8; }
constexpr uint64_t forward(int side, uint64_t b) { return side == WHITE ? up(b) : down(b); }
constexpr uint64_t sideways(uint64_t b) { return (b << 8) | (b >> 8); }

// The files (bit f for file f) that hold a square of the set.
constexpr unsigned files_of(uint64_t b) {
  b |= b >> 4;
  b |= b >> 2;
  b |= b >> 1;
  return unsigned(((b & RANK_1) * 0x0102040810204080u) >> 56);
}

// Squares the pawns of `side` attack.
constexpr uint64_t pawn_attacks(int side, uint64_t pawns) { return sideways(forward(side, pawns)); }

// Per-square sets, from `side`'s view: the squares ahead on the file; ahead on the file and the
// next ones (the pawns that keep a pawn from being passed); ahead on the next files only (where
// the other side's pawns could one day attack the square from).
struct Span_tables {
  uint64_t front[2][64];
  uint64_t passed[2][64];
  uint64_t attack[2][64];
  uint64_t next_files[8];     // the files beside a file
  uint64_t ranks_from[2][8];  // a rank (0..7) and the ranks ahead of it
  uint8_t distance[64][64];
  uint64_t ring[64][8];  // [square][d]: the squares at distance d from it (ring[][0] empty)
};

constexpr Span_tables make_span_tables() {
  Span_tables t{};
  for (int f = 0; f < 8; ++f)
    t.next_files[f] = (f > 0 ? file_set(f - 1) : 0) | (f < 7 ? file_set(f + 1) : 0);
  for (int r = 0; r < 8; ++r)
    for (int k = 0; k < 8; ++k) {
      if (k >= r) t.ranks_from[WHITE][r] |= rank_set(k);
      if (k <= r) t.ranks_from[BLACK][r] |= rank_set(k);
    }
  for (int bit = 0; bit < 64; ++bit) {
    const int f = file0_of(bit), r = rank0_of(bit);
    uint64_t above = 0, below = 0;
    for (int k = r + 1; k < 8; ++k) above |= rank_set(k);
    for (int k = 0; k < r; ++k) below |= rank_set(k);
    t.front[WHITE][bit] = file_set(f) & above;
    t.front[BLACK][bit] = file_set(f) & below;
    t.attack[WHITE][bit] = t.next_files[f] & above;
    t.attack[BLACK][bit] = t.next_files[f] & below;
    t.passed[WHITE][bit] = t.front[WHITE][bit] | t.attack[WHITE][bit];
    t.passed[BLACK][bit] = t.front[BLACK][bit] | t.attack[BLACK][bit];
    for (int to = 0; to < 64; ++to) {
      const int df = f > file0_of(to) ? f - file0_of(to) : file0_of(to) - f;
      const int dr = r > rank0_of(to) ? r - rank0_of(to) : rank0_of(to) - r;
      t.distance[bit][to] = uint8_t(df > dr ? df : dr);
      if (to != bit) t.ring[bit][t.distance[bit][to]] |= uint64_t(1) << to;
    }
  }
  return t;
}

constexpr Span_tables spans = make_span_tables();

constexpr uint64_t square_colour_set() {
  uint64_t bits = 0;
  for (int b = 0; b < 64; ++b)
    if (((b >> 3) + (b & 7)) % 2 == 0) bits |= uint64_t(1) << b;
  return bits;
}
constexpr uint64_t DARK = square_colour_set();  // a1's colour

// The placement index of a piece of `side` on square bit `bit`: a1..d1 are 0..3, a2..d2 4..7 and
// so on, from the side's own end, the e..h files read as their mirror.
struct Square_indexes {
  uint8_t of[2][64];
};
constexpr Square_indexes make_square_indexes() {
  Square_indexes t{};
  for (int side = 0; side < 2; ++side)
    for (int bit = 0; bit < 64; ++bit) {
      const int f = file0_of(bit);
      t.of[side][bit] = uint8_t(4 * relative_rank0(side, bit) + (f < 4 ? f : 7 - f));
    }
  return t;
}
constexpr Square_indexes square_indexes = make_square_indexes();
inline int square_index(int side, int bit) { return square_indexes.of[side][bit]; }

// ---- The attack maps as sets: the squares a side attacks, those whose cheapest attacker is a
// knight or bishop or a rook, and those it attacks twice or more.  An entry of no attacker holds
// the count 0 and the kind NO_KIND, and only such an entry.
struct Map_sets {
  uint64_t attacked;
  uint64_t by_minor;  // the cheapest attacker a knight or a bishop
  uint64_t by_rook;   // the cheapest attacker a rook
  uint64_t twice;     // two attackers or more
};

Map_sets map_sets(const uint8_t* map) {
  Map_sets s{0, 0, 0, 0};
#if defined(__SSE2__)
  const __m128i none = _mm_set1_epi8(char(NO_KIND));
  const __m128i kind_mask = _mm_set1_epi8(char(ATTACK_KIND_MASK));
  const __m128i knight = _mm_set1_epi8(1), bishop = _mm_set1_epi8(2), rook = _mm_set1_epi8(3);
  const __m128i once = _mm_set1_epi8(char((2 << ATTACK_COUNT_SHIFT) - 1));
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(map + 16 * k));
    const __m128i kind = _mm_and_si128(v, kind_mask);
    const unsigned empty = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, none)));
    const unsigned minor = unsigned(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(kind, knight), _mm_cmpeq_epi8(kind, bishop))));
    const unsigned by_rook = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(kind, rook)));
    // At most one attacker: the entry is below 2 << ATTACK_COUNT_SHIFT (unsigned bytes).
    const unsigned at_most_once =
        unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, once), v)));
    s.attacked |= uint64_t(~empty & 0xFFFFu) << (16 * k);
    s.by_minor |= uint64_t(minor) << (16 * k);
    s.by_rook |= uint64_t(by_rook) << (16 * k);
    s.twice |= uint64_t(~at_most_once & 0xFFFFu) << (16 * k);
  }
#else
  for (int b = 0; b < 64; ++b) {
    const unsigned kind = map[b] & ATTACK_KIND_MASK;
    s.attacked |= uint64_t(map[b] != NO_KIND) << b;
    s.by_minor |= uint64_t(kind - 1 < 2) << b;
    s.by_rook |= uint64_t(kind == 3) << b;
    s.twice |= uint64_t(map[b] >= (2 << ATTACK_COUNT_SHIFT)) << b;
  }
#endif
  return s;
}

// ---- The pieces of the position as sets, per side.
struct Position_sets {
  uint64_t occupied;
  uint64_t own[2];
  uint64_t pawns[2], knights[2], bishops[2], rooks[2], queens[2];
  int king[2];  // square bits
  uint64_t pawn_attacks[2];
  Map_sets map[2];
};

// Always inlined: the evaluation then reads the sets where they are made.
[[gnu::always_inline]] inline Position_sets position_sets(const Board& board) {
  Position_sets p;
  p.occupied = board.side_pieces[WHITE] | board.side_pieces[BLACK];
  const uint64_t pieces = board.knight_pieces | board.diagonal_pieces | board.straight_pieces;
  for (int side = 0; side < 2; ++side) {
    const uint64_t own = board.side_pieces[side];
    p.own[side] = own;
    p.king[side] = bit_of(board.king_square[side]);
    p.pawns[side] = own & ~pieces & ~(uint64_t(1) << p.king[side]);
    p.knights[side] = own & board.knight_pieces;
    p.bishops[side] = own & board.diagonal_pieces & ~board.straight_pieces;
    p.rooks[side] = own & board.straight_pieces & ~board.diagonal_pieces;
    p.queens[side] = own & board.diagonal_pieces & board.straight_pieces;
    p.pawn_attacks[side] = pawn_attacks(side, p.pawns[side]);
    p.map[side] = map_sets(board.attack_map[side]);
  }
  return p;
}

// ---- Counting the squares of a set.  The default build runs on processors without an
// instruction for it too, so the untraced evaluation comes in a second form that counts with
// the instruction, taken where the processor has it; the traced form keeps the plain count, so
// that comparing the two checks the fast one.
#if defined(__x86_64__) && !defined(__POPCNT__) && (defined(__GNUC__) || defined(__clang__))
#define KESTRAN_POPCNT_DISPATCH 1
#endif

template <bool Popcnt>
inline int count_of(uint64_t bits) {
#if defined(KESTRAN_POPCNT_DISPATCH)
  if constexpr (Popcnt) {
    uint64_t n;
    asm("popcntq %1, %0" : "=r"(n) : "rm"(bits));
    return int(n);
  }
#endif
  return bit_count(bits);
}

bool processor_counts_bits() {
#if defined(KESTRAN_POPCNT_DISPATCH)
  __builtin_cpu_init();
  return __builtin_cpu_supports("popcnt");
#else
  return false;
#endif
}

// Whether the evaluation may use the instruction: the processor's, read once at start-up.
const bool use_popcnt = processor_counts_bits();

// ---- The sums of one evaluation: a Score per side, and with a trace the count of each weight.
template <bool Traced>
struct Sums {
  Score score[2] = {0, 0};
  Trace* trace = nullptr;
  void add(int side, int index, Score weight, int n = 1) {
    score[side] += n * weight;
    if constexpr (Traced) trace->count[index][side] = int16_t(trace->count[index][side] + n);
  }
  // A weight counted in the trace but not added here (its sum is not the value).
  void count(int side, int index, int n) {
    if constexpr (Traced) trace->count[index][side] = int16_t(trace->count[index][side] + n);
  }
};

// A feature that may be missing is mostly added with n 0 or 1 rather than behind a branch: which
// features a position has is hard to foresee, and an addition of nothing costs little.
#define ADD(sums, side, term, k, n) \
  (sums).add((side), KESTRAN_WEIGHT_INDEX(term, (k)), weights.term[(k)], (n))

// What the pieces of one side found that the king safety of the other side needs.
struct King_attack {
  int attackers = 0;       // pieces reaching the other king's zone
  int by_kind[4] = {};     // of those: knights, bishops, rooks, queens
  int zone_hits[4] = {};   // squares of the zone they reach, per kind
  uint64_t reach[4] = {};  // every square each kind reaches
  uint64_t zone = 0;       // the other king's zone: its square and those around it
};

// 3. The pieces of `us`: placement, mobility, their files and squares, and what they reach of
// the other king's zone.
template <int us, bool Traced, bool Popcnt>
King_attack piece_terms(const Position_sets& p, Sums<Traced>& sums) {
  constexpr int them = 1 - us;
  King_attack attack;
  attack.zone = occupancy_tables.king[p.king[them]] | (uint64_t(1) << p.king[them]);
  const uint64_t zone = attack.zone;
  const uint64_t area = ~(p.pawns[us] | (uint64_t(1) << p.king[us]) | p.pawn_attacks[them]);
  const uint64_t all_pawns = p.pawns[WHITE] | p.pawns[BLACK];
  auto reached = [&](int kind, uint64_t reach) {
    attack.reach[kind] |= reach;
    // Without a branch: whether a piece reaches the zone is hard to foresee.
    const uint64_t hits = reach & zone;
    const int reaches = hits != 0;
    attack.attackers += reaches;
    attack.by_kind[kind] += reaches;
    attack.zone_hits[kind] += count_of<Popcnt>(hits);
  };
  // Knights and bishops: outposts and a pawn in front.
  auto minor = [&](int bit, int kind) {
    const uint64_t square = uint64_t(1) << bit;
    const unsigned rank = unsigned(relative_rank0(us, bit));
    ADD(sums, us, outpost, kind,
        int(rank - 3 <= 2) & int((p.pawn_attacks[us] & square) != 0) &
            int((spans.attack[us][bit] & p.pawns[them]) == 0));
    ADD(sums, us, minor_behind_pawn, 0, (forward(us, square) & all_pawns) != 0);
  };
  for (uint64_t left = p.knights[us]; left; left &= left - 1) {
    const int bit = __builtin_ctzll(left);
    const uint64_t reach = occupancy_tables.knight[bit];
    ADD(sums, us, knight_square, square_index(us, bit), 1);
    ADD(sums, us, knight_mobility, count_of<Popcnt>(reach & area), 1);
    reached(0, reach);
    minor(bit, 0);
  }
  for (uint64_t left = p.bishops[us]; left; left &= left - 1) {
    const int bit = __builtin_ctzll(left);
    const uint64_t reach = diagonal_reach(p.occupied, bit);
    ADD(sums, us, bishop_square, square_index(us, bit), 1);
    ADD(sums, us, bishop_mobility, count_of<Popcnt>(reach & area), 1);
    reached(1, reach);
    minor(bit, 1);
    const uint64_t colour = (DARK >> bit) & 1 ? DARK : ~DARK;
    ADD(sums, us, bishop_pawns, 0, count_of<Popcnt>(p.pawns[us] & colour));
  }
  ADD(sums, us, bishop_pair, 0,
      int((p.bishops[us] & DARK) != 0) & int((p.bishops[us] & ~DARK) != 0));
  for (uint64_t left = p.rooks[us]; left; left &= left - 1) {
    const int bit = __builtin_ctzll(left);
    const uint64_t reach = straight_reach(p.occupied, bit);
    ADD(sums, us, rook_square, square_index(us, bit), 1);
    ADD(sums, us, rook_mobility, count_of<Popcnt>(reach & area), 1);
    reached(2, reach);
    const uint64_t file = file_set(file0_of(bit));
    ADD(sums, us, rook_file, (file & p.pawns[them]) == 0, (file & p.pawns[us]) == 0);
    ADD(sums, us, rook_seventh, 0,
        int(relative_rank0(us, bit) == 6) &
            int((p.pawns[them] & rank_set(us == WHITE ? 6 : 1)) != 0 ||
                relative_rank0(us, p.king[them]) == 7));
  }
  for (uint64_t left = p.queens[us]; left; left &= left - 1) {
    const int bit = __builtin_ctzll(left);
    const uint64_t reach = diagonal_reach(p.occupied, bit) | straight_reach(p.occupied, bit);
    ADD(sums, us, queen_square, square_index(us, bit), 1);
    ADD(sums, us, queen_mobility, count_of<Popcnt>(reach & area), 1);
    reached(3, reach);
  }
  return attack;
}

// 4a. The pawns of `us` as a structure, which depends on the pawns alone (and so can be kept in
// the pawn table): their squares, weaknesses and links, and the passed pawns by rank.  Returns
// the passed pawns.
template <int us, bool Traced>
uint64_t pawn_structure(const Position_sets& p, Sums<Traced>& sums) {
  constexpr int them = 1 - us;
  const uint64_t own = p.pawns[us], theirs = p.pawns[them];
  uint64_t passed = 0;
  for (uint64_t left = own; left; left &= left - 1) {
    const int bit = __builtin_ctzll(left);
    const uint64_t square = uint64_t(1) << bit;
    const int file = file0_of(bit);
    const int rank = relative_rank0(us, bit);
    ADD(sums, us, pawn_square, square_index(us, bit), 1);
    const bool doubled = (spans.front[us][bit] & own) != 0;
    const bool isolated = (spans.next_files[file] & own) == 0;
    const bool supported = (p.pawn_attacks[us] & square) != 0;
    const bool phalanx = (sideways(square) & own) != 0;
    if (doubled) ADD(sums, us, doubled, 0, 1);
    if (isolated) ADD(sums, us, isolated, 0, 1);
    if (supported || phalanx) ADD(sums, us, connected, rank, 1);
    // Backward: no pawn beside or behind on the next files can come to its support, and a pawn
    // guards the square it would step to.
    if (!isolated && !supported && !phalanx &&
        (spans.next_files[file] & own & ~spans.attack[us][bit]) == 0 &&
        (forward(us, square) & p.pawn_attacks[them]))
      ADD(sums, us, backward, 0, 1);
    if (doubled || (spans.passed[us][bit] & theirs) != 0) continue;
    ADD(sums, us, passed_pawn, rank, 1);
    passed |= square;
  }
  return passed;
}

// 4b. The passed pawns of `us` among the pieces: the path ahead, and the kings' distances to the
// stop square; against pawns alone, whether the other king can still catch the pawn.
template <int us, bool Traced>
void passed_terms(const Board& board, const Position_sets& p, uint64_t passed, Sums<Traced>& sums) {
  constexpr int them = 1 - us;
  const bool pawns_only = (p.knights[them] | p.bishops[them] | p.rooks[them] | p.queens[them]) == 0;
  for (uint64_t left = passed; left; left &= left - 1) {
    const int bit = __builtin_ctzll(left);
    const int rank = relative_rank0(us, bit);
    const uint64_t path = spans.front[us][bit];
    const int stop = us == WHITE ? bit + 1 : bit - 1;
    if ((path & p.occupied) == 0) ADD(sums, us, passed_free, rank, 1);
    if ((path & p.map[them].attacked) == 0) ADD(sums, us, passed_safe, rank, 1);
    ADD(sums, us, passed_own_king, rank, spans.distance[p.king[us]][stop]);
    ADD(sums, us, passed_their_king, rank, spans.distance[p.king[them]][stop]);
    if (pawns_only && (path & p.occupied) == 0) {
      // The rule of the square: the other king cannot reach the queening square in time.
      const int queening = us == WHITE ? (bit | 7) : (bit & ~7);
      const int steps = 7 - std::max(rank, 2);  // from its second rank, one double step
      const int king_steps = spans.distance[p.king[them]][queening] - (board.side_to_move == them);
      if (king_steps > steps) ADD(sums, us, unstoppable, 0, 1);
    }
  }
}

// 5a. The pawns around the king of `us` (pawns and the king's square alone, so kept in the pawn
// table too): on the three files around it (the b or g file for a king on an edge) the nearest
// own pawn ahead of it and the other side's nearest pawn coming up, by their ranks; the files
// beside it without own pawns; and how far it stands from its nearest pawn, which in an ending
// it must guard or escort.
template <int us, bool Traced>
void shelter_terms(const Position_sets& p, Sums<Traced>& sums) {
  constexpr int them = 1 - us;
  const int king = p.king[us];
  const int centre = std::clamp(file0_of(king), 1, 6);
  const uint64_t ranks_ahead = spans.ranks_from[us][rank0_of(king)];
  for (int file = centre - 1; file <= centre + 1; ++file) {
    const uint64_t mine = ranks_ahead & file_set(file) & p.pawns[us];
    const uint64_t theirs = ranks_ahead & file_set(file) & p.pawns[them];
    int shelter = 0, storm = 0;
    if (mine)
      shelter =
          relative_rank0(us, us == WHITE ? __builtin_ctzll(mine) : 63 - __builtin_clzll(mine));
    if (theirs)
      storm =
          relative_rank0(us, us == WHITE ? __builtin_ctzll(theirs) : 63 - __builtin_clzll(theirs));
    ADD(sums, us, shelter, shelter, 1);
    ADD(sums, us, storm, storm, 1);
  }
  for (int file = std::max(0, file0_of(king) - 1); file <= std::min(7, file0_of(king) + 1); ++file)
    if ((file_set(file) & p.pawns[us]) == 0)
      ADD(sums, us, king_open_file, (file_set(file) & p.pawns[them]) == 0, 1);
  // The nearest pawn found ring by ring outward from the king, mostly one or two steps away.
  int nearest = 0;
  if (p.pawns[us])
    for (nearest = 1; (spans.ring[king][nearest] & p.pawns[us]) == 0;) ++nearest;
  ADD(sums, us, king_pawn_distance, nearest, 1);
}

// 5b. The king of `us`: its square, and the other side's attack on its zone, counted twice: as
// terms of their own, and as the units of the king danger, whose square is the value.
template <int us, bool Traced, bool Popcnt>
void king_terms(const Position_sets& p, const King_attack& attack, Sums<Traced>& sums) {
  constexpr int them = 1 - us;
  const int king = p.king[us];
  ADD(sums, us, king_square, square_index(us, king), 1);
  Score units = 0;
  auto unit = [&](int feature, int n) {
    units += n * weights.king_danger[feature];
    sums.count(them, KESTRAN_WEIGHT_INDEX(king_danger, feature), n);
  };
  unit(DANGER_ALWAYS, 1);
  unit(DANGER_NO_QUEEN, p.queens[them] == 0);
  // A kind that does not reach the zone counts 0 of both (added all the same: no branch).
  for (int kind = 0; kind < 4; ++kind) {
    unit(DANGER_ATTACKERS + kind, attack.by_kind[kind]);
    unit(DANGER_ZONE + kind, attack.zone_hits[kind]);
  }
  // Zone squares the attack reaches that this side guards once at most (the king alone, or one
  // piece where the king itself stands).
  const uint64_t weak = attack.zone & p.map[them].attacked & ~p.map[us].twice;
  unit(DANGER_WEAK, count_of<Popcnt>(weak));
  const unsigned open = ~files_of(p.pawns[us]) & (0x7u << file0_of(king) >> 1) & 0xFFu;
  unit(DANGER_OPEN, count_of<Popcnt>(open));

  // The attack: counted when two pieces or more take part (one alone seldom gets through).
  if (attack.attackers >= 2) {
    for (int kind = 0; kind < 4; ++kind) {
      ADD(sums, them, king_attackers, kind, attack.by_kind[kind]);
      ADD(sums, them, king_zone_attacks, kind, attack.zone_hits[kind]);
    }
  }
  // Safe checks: squares from which a piece of the other side would give check, which it
  // reaches, and which this side does not guard.
  const uint64_t safe = ~p.map[us].attacked & ~p.own[them];
  const uint64_t diagonal = diagonal_reach(p.occupied, king);
  const uint64_t straight = straight_reach(p.occupied, king);
  const uint64_t checks[4] = {occupancy_tables.knight[king], diagonal, straight,
                              diagonal | straight};
  for (int kind = 0; kind < 4; ++kind) {
    const uint64_t squares = attack.reach[kind] & checks[kind] & safe;
    ADD(sums, them, safe_check, kind, squares != 0);
    unit(DANGER_CHECKS + kind, count_of<Popcnt>(squares));
  }
  sums.score[them] += S(danger_value(mg_of(units)), danger_value(eg_of(units)));
}

// 6. Threats of `us`: the other side's pieces that its pawns, minor pieces or rooks attack, those
// a pawn's safe step would attack, and those left hanging.  The kinds are 0 pawn .. 4 queen.
// Counted as sets, kind by kind, so that no step depends on what one square holds.
template <int us, bool Traced, bool Popcnt>
void threat_terms(const Position_sets& p, Sums<Traced>& sums) {
  constexpr int them = 1 - us;
  const uint64_t victims[5] = {p.pawns[them], p.knights[them], p.bishops[them], p.rooks[them],
                               p.queens[them]};
  for (int kind = 1; kind < 5; ++kind)
    ADD(sums, us, threat_by_pawn, kind, count_of<Popcnt>(victims[kind] & p.pawn_attacks[us]));
  // A pawn's step (or double step from its second rank) to a square no pawn of the other side
  // attacks and which the other side does not attack or this side defends, hitting a piece.
  const uint64_t third = rank_set(us == WHITE ? 2 : 5);
  uint64_t push = forward(us, p.pawns[us]) & ~p.occupied;
  push |= forward(us, push & third) & ~p.occupied;
  push &= ~p.pawn_attacks[them] & (p.map[us].attacked | ~p.map[them].attacked);
  const uint64_t hit =
      pawn_attacks(us, push) & p.own[them] & ~p.pawns[them] & ~(uint64_t(1) << p.king[them]);
  ADD(sums, us, threat_by_push, 0, count_of<Popcnt>(hit));
  const uint64_t targets = (p.own[them] & ~(uint64_t(1) << p.king[them])) & p.map[us].attacked;
  if (targets == 0) return;
  // The targets whose cheapest attacker is a knight or bishop, or a rook.
  const uint64_t by_minor = targets & p.map[us].by_minor, by_rook = targets & p.map[us].by_rook;
  const uint64_t undefended = ~p.map[them].attacked;
  for (int kind = 0; kind < 5; ++kind) {
    const uint64_t open = kind >= 3 ? ~uint64_t(0) : undefended;
    ADD(sums, us, threat_by_minor, kind, count_of<Popcnt>(by_minor & victims[kind] & open));
    const uint64_t rook_open = kind == 4 ? ~uint64_t(0) : undefended;
    ADD(sums, us, threat_by_rook, kind, count_of<Popcnt>(by_rook & victims[kind] & rook_open));
  }
  ADD(sums, us, hanging, 0, count_of<Popcnt>(targets & undefended & ~p.pawns[them]));
}

// ---- Endings known by rule.

// The count of each kind of piece (0 pawn .. 4 queen) per side.
struct Material {
  int count[2][5];
  int minor[2];     // knights and bishops
  int heavy[2];     // rooks and queens
  int non_pawn[2];  // in pawn units: knight and bishop 3, rook 5, queen 9
  int phase;        // the game phase, 0..MAX_PHASE
};

// The number of squares in a set that holds few (a side's pieces of one kind): without the
// instruction, a step per square is cheaper than a whole count.
inline int few_bits(uint64_t bits) {
  int n = 0;
  for (; bits; bits &= bits - 1) ++n;
  return n;
}

template <bool Popcnt>
Material material_of(const Position_sets& p) {
  auto few = [](uint64_t bits) {
    if constexpr (Popcnt) return count_of<true>(bits);
    return few_bits(bits);
  };
  Material m;
  for (int side = 0; side < 2; ++side) {
    m.count[side][0] = count_of<Popcnt>(p.pawns[side]);
    m.count[side][1] = few(p.knights[side]);
    m.count[side][2] = few(p.bishops[side]);
    m.count[side][3] = few(p.rooks[side]);
    m.count[side][4] = few(p.queens[side]);
    m.minor[side] = m.count[side][1] + m.count[side][2];
    m.heavy[side] = m.count[side][3] + m.count[side][4];
    m.non_pawn[side] = 3 * m.minor[side] + 5 * m.count[side][3] + 9 * m.count[side][4];
  }
  m.phase = std::min(MAX_PHASE, m.minor[WHITE] + m.minor[BLACK] +
                                    2 * (m.count[WHITE][3] + m.count[BLACK][3]) +
                                    4 * (m.count[WHITE][4] + m.count[BLACK][4]));
  return m;
}

// How far a square is from the board's centre (0 in the centre four, 3 in a corner).
int edge_distance(int bit) {
  const int f = file0_of(bit), r = rank0_of(bit);
  return std::max(f < 4 ? 3 - f : f - 4, r < 4 ? 3 - r : r - 4);
}

// A lone king against mating material without pawns: drive it to the edge (for bishop and
// knight, to a corner of the bishop's colour) and bring the kings together.  From `strong`'s
// view; 0 when the rule does not apply.
int mating_drive(const Position_sets& p, const Material& m, int strong) {
  const int weak = 1 - strong;
  const int lone = p.king[weak];
  const int distance = spans.distance[p.king[strong]][lone];
  int value = KNOWN_WIN + 100 * m.non_pawn[strong] + 20 * (7 - distance);
  if (m.heavy[strong] == 0 && m.count[strong][1] == 1 && m.count[strong][2] == 1 &&
      m.count[strong][0] == 0) {
    // Bishop and knight: the corners of the bishop's colour are the mating ones.
    const bool dark = (p.bishops[strong] & DARK) != 0;
    const int corners[2][2] = {{0, 63}, {7, 56}};  // a1 h8 dark; a8 h1 light
    const int* c = corners[dark ? 0 : 1];
    const int corner = std::min(spans.distance[lone][c[0]], spans.distance[lone][c[1]]);
    return value + 60 * (7 - corner) + 10 * edge_distance(lone);
  }
  return value + 60 * edge_distance(lone);
}

// Whether `strong` has enough to force mate against a lone king with no pawns.
bool can_mate(const Position_sets& p, const Material& m, int strong) {
  if (m.heavy[strong] > 0) return true;
  if (m.count[strong][1] >= 1 && m.count[strong][2] >= 1) return true;
  if ((p.bishops[strong] & DARK) && (p.bishops[strong] & ~DARK)) return true;
  return m.count[strong][1] >= 3;
}

// Bishops of opposite colours: the scale they leave, NORMAL_SCALE without them.
inline int bishops_scale(const Position_sets& p, const Material& m) {
  if (m.count[WHITE][2] == 1 && m.count[BLACK][2] == 1 &&
      ((p.bishops[WHITE] & DARK) != 0) != ((p.bishops[BLACK] & DARK) != 0)) {
    if (m.non_pawn[WHITE] == 3 && m.non_pawn[BLACK] == 3) return 48;
    return 96;
  }
  return NORMAL_SCALE;
}

// The scale of the endgame half for the side ahead (`strong`): NORMAL_SCALE, or less in endings
// that are hard or impossible to win.
inline int ending_scale(const Position_sets& p, const Material& m, int strong) {
  // With pawns on both sides only the bishops can lower it, whichever side is ahead: the common
  // case, settled without waiting for that side.
  if (m.count[WHITE][0] != 0 && m.count[BLACK][0] != 0) return bishops_scale(p, m);
  const int weak = 1 - strong;
  // No pawns: a minor piece up or less wins nothing, and two knights against a bare king neither.
  if (m.count[strong][0] == 0) {
    if (m.non_pawn[strong] <= 3) return 0;
    if (m.heavy[strong] == 0 && m.count[strong][2] == 0 && m.non_pawn[weak] == 0 &&
        m.count[weak][0] == 0)
      return 0;
    if (m.non_pawn[strong] - m.non_pawn[weak] <= 3) return 16;
  }
  // Rook pawns alone with the defending king in front of them, or with a bishop that does not
  // control the queening square.
  const uint64_t pawns = p.pawns[strong];
  for (int file : {0, 7}) {
    if (pawns == 0 || (pawns & ~file_set(file)) != 0 || m.non_pawn[weak] != 0 ||
        m.count[weak][0] != 0)
      continue;
    const int queening = file * 8 + (strong == WHITE ? 7 : 0);
    const bool king_near = spans.distance[p.king[weak]][queening] <= 1;
    if (m.non_pawn[strong] == 0 && king_near) return 0;
    if (m.heavy[strong] == 0 && m.count[strong][1] == 0 && m.count[strong][2] == 1 && king_near &&
        (((p.bishops[strong] & DARK) != 0) != ((DARK >> queening) & 1)))
      return 0;
  }
  return bishops_scale(p, m);
}

// The king and pawn against king ending, from `strong`'s view: a win by the solved table, else a
// draw.
int king_and_pawn(const Board& board, const Position_sets& p, int strong) {
  // The table has White with the pawn: for Black the ranks are turned round.
  auto mirror = [&](int bit) { return strong == WHITE ? bit : (bit ^ 7); };
  const int pawn = __builtin_ctzll(p.pawns[strong]);
  if (!kpk_win(mirror(p.king[strong]), mirror(pawn), mirror(p.king[1 - strong]),
               board.side_to_move == strong))
    return 0;
  return KNOWN_WIN / 10 + 20 * relative_rank0(strong, pawn);
}

// The material part of the value for the side to move, scaled as the whole value is, so that
// an ending drawn by rule is not worth its material.
int material_part(const Position_sets& p, const Material& m, int mover) {
  Score total = 0;
  for (int kind = 0; kind < 5; ++kind)
    total += (m.count[WHITE][kind] - m.count[BLACK][kind]) * weights.material[kind];
  const int mg = mg_of(total), eg = eg_of(total);
  const int scale = ending_scale(p, m, eg > 0 || (eg == 0 && mg > 0) ? WHITE : BLACK);
  const int value = blend(mg, eg, m.phase, scale);
  return mover == WHITE ? value : -value;
}

// The evaluation, with or without a trace, counting with the instruction or without.
template <bool Traced, bool Popcnt>
int evaluate_traced(const Board& board, Trace* trace, Pawn_table* pawns, int material_bound,
                    bool* material_only) {
  // 1. The position as sets of squares, and the game phase from the pieces left; the material
  // alone may already be all the caller needs.
  const Position_sets p = position_sets(board);
  // The pawn table's entry is fetched from memory at once, to be read after the pieces' terms.
  Pawn_entry* entry = nullptr;
  if (!Traced && pawns != nullptr) {
    entry = &pawns->entry(p.pawns[WHITE], p.pawns[BLACK]);
    __builtin_prefetch(entry);
    __builtin_prefetch(reinterpret_cast<const char*>(entry) + sizeof(Pawn_entry) - 1);
  }
  const Material m = material_of<Popcnt>(p);
  const int mover = board.side_to_move;
  if constexpr (Traced) trace->phase = m.phase;
  if (material_only != nullptr) {
    const int value = material_part(p, m, mover);
    if (value >= material_bound) {
      *material_only = true;
      return value;
    }
  }

  // 2. Endings known by rule: a lone king against mating material, and king and pawn against
  // king.  Their values do not come from the weights.
  for (int strong = 0; strong < 2; ++strong) {
    const int weak = 1 - strong;
    if (m.non_pawn[weak] != 0 || m.count[weak][0] != 0) continue;
    int value = 0;
    bool known = false;
    if (m.count[strong][0] == 0 && can_mate(p, m, strong)) {
      value = mating_drive(p, m, strong);
      known = true;
    } else if (m.non_pawn[strong] == 0 && m.count[strong][0] == 1) {
      value = king_and_pawn(board, p, strong);
      known = true;
    }
    if (known) {
      if constexpr (Traced) {
        trace->known = true;
        trace->known_value = strong == WHITE ? value : -value;
        trace->scale = NORMAL_SCALE;
      }
      return strong == mover ? value : -value;
    }
  }

  // 3. The material and the pieces' terms.
  Sums<Traced> sums;
  sums.trace = trace;
  for (int side = 0; side < 2; ++side)
    for (int kind = 0; kind < 5; ++kind)
      if (m.count[side][kind]) ADD(sums, side, material, kind, m.count[side][kind]);
  const King_attack attack[2] = {piece_terms<WHITE, Traced, Popcnt>(p, sums),
                                 piece_terms<BLACK, Traced, Popcnt>(p, sums)};

  // 4. The pawns' own terms, from the pawn table when there is one: they change only when a
  // pawn moves (the shelter also when the king does).
  uint64_t passed[2];
  if (entry == nullptr) {
    passed[WHITE] = pawn_structure<WHITE>(p, sums);
    passed[BLACK] = pawn_structure<BLACK>(p, sums);
    shelter_terms<WHITE>(p, sums);
    shelter_terms<BLACK>(p, sums);
  } else {
    Pawn_entry& e = *entry;
    if (e.pawns[WHITE] != p.pawns[WHITE] || e.pawns[BLACK] != p.pawns[BLACK]) {
      Sums<false> structure;
      e.pawns[WHITE] = p.pawns[WHITE];
      e.pawns[BLACK] = p.pawns[BLACK];
      e.passed[WHITE] = pawn_structure<WHITE>(p, structure);
      e.passed[BLACK] = pawn_structure<BLACK>(p, structure);
      e.structure = structure.score[WHITE] - structure.score[BLACK];
      e.shelter_king[WHITE] = e.shelter_king[BLACK] = 0;
    }
    for (int side = 0; side < 2; ++side) {
      passed[side] = e.passed[side];
      if (e.shelter_king[side] != p.king[side] + 1) {
        Sums<false> shelter;
        if (side == WHITE)
          shelter_terms<WHITE>(p, shelter);
        else
          shelter_terms<BLACK>(p, shelter);
        e.shelter[side] = shelter.score[side];
        e.shelter_king[side] = int8_t(p.king[side] + 1);
      }
      sums.score[side] += e.shelter[side];
    }
    sums.score[WHITE] += e.structure;
  }

  // 5. The passed pawns among the pieces, the threats and the kings.
  passed_terms<WHITE>(board, p, passed[WHITE], sums);
  passed_terms<BLACK>(board, p, passed[BLACK], sums);
  threat_terms<WHITE, Traced, Popcnt>(p, sums);
  threat_terms<BLACK, Traced, Popcnt>(p, sums);
  king_terms<WHITE, Traced, Popcnt>(p, attack[BLACK], sums);
  king_terms<BLACK, Traced, Popcnt>(p, attack[WHITE], sums);
  ADD(sums, mover, tempo, 0, 1);

  // 7. The blend: the endgame half scaled for the side it favours, both halves weighed by the
  // phase.
  const Score total = sums.score[WHITE] - sums.score[BLACK];
  const int mg = mg_of(total), eg = eg_of(total);
  // The side the endgame half favours (on a tie, the middlegame half: a colour-blind choice).
  const int scale = ending_scale(p, m, eg > 0 || (eg == 0 && mg > 0) ? WHITE : BLACK);
  if constexpr (Traced) {
    trace->scale = scale;
    trace->known = false;
  }
  const int value = blend(mg, eg, m.phase, scale);
  return mover == WHITE ? value : -value;
}

}  // namespace

int evaluate(const Board& board, Pawn_table* pawns) {
  if (use_popcnt) return evaluate_traced<false, true>(board, nullptr, pawns, 0, nullptr);
  return evaluate_traced<false, false>(board, nullptr, pawns, 0, nullptr);
}

int evaluate(const Board& board, Pawn_table* pawns, int material_bound, bool& material_only) {
  material_only = false;
  if (use_popcnt)
    return evaluate_traced<false, true>(board, nullptr, pawns, material_bound, &material_only);
  return evaluate_traced<false, false>(board, nullptr, pawns, material_bound, &material_only);
}

int evaluate(const Board& board, Trace& trace) {
  trace = Trace{};
  return evaluate_traced<true, false>(board, &trace, nullptr, 0, nullptr);
}

int material_value(const Board& board) {
  const Position_sets p = position_sets(board);
  return material_part(p, material_of<false>(p), board.side_to_move);
}

int game_phase(const Board& board) { return material_of<false>(position_sets(board)).phase; }

void term_sums(const Trace& trace, const Weights& w, int term, int sums[2][2]) {
  for (int side = 0; side < 2; ++side) {
    sums[side][0] = sums[side][1] = 0;
    for (int k = 0; k < terms[term].count; ++k) {
      const int index = terms[term].first + k;
      sums[side][0] += trace.count[index][side] * mg_of(weight_at(w, index));
      sums[side][1] += trace.count[index][side] * eg_of(weight_at(w, index));
    }
    // The king danger's sums are units, whose square is the value.
    if (term == term_king_danger)
      for (int half = 0; half < 2; ++half) sums[side][half] = danger_value(sums[side][half]);
  }
}

double traced_value(const Trace& trace, const Weights& w) {
  if (trace.known) return trace.known_value;
  int mg = 0, eg = 0;
  for (int term = 0; term < TERM_COUNT; ++term) {
    int sums[2][2];
    term_sums(trace, w, term, sums);
    mg += sums[WHITE][0] - sums[BLACK][0];
    eg += sums[WHITE][1] - sums[BLACK][1];
  }
  return blend(mg, eg, trace.phase, trace.scale);
}

}  // namespace strong
