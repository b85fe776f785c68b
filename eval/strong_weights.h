// The strong evaluation's weights: one list of its terms, from which the weights record, the
// tuner's parameters and the term-by-term trace are all made, so that a term is added once.
#pragma once
#include <cstddef>
#include <cstdint>

namespace strong {

// ---- A weight: a middlegame and an endgame value packed in one integer, so that a term adds
// both with one addition.  The endgame half is the low 16 bits taken as signed; the middlegame
// half is what is left above it.
using Score = int32_t;
constexpr Score S(int mg, int eg) { return Score(uint32_t(mg) << 16) + eg; }
constexpr int mg_of(Score s) { return int16_t(uint16_t((uint32_t(s) + 0x8000u) >> 16)); }
constexpr int eg_of(Score s) { return int16_t(uint16_t(uint32_t(s))); }

// ---- The terms: X(name, count, row, what).  `count` weights each, printed `row` to a line;
// squares tables are for White, a1 first, four files a..d a rank (the e..h files mirror them).
// Every weight is added once per time its feature is there for a side and taken off for the
// other side's; but king_danger's weights are units, whose sum for a side is squared to make the
// value (eval/strong_eval.h).
#define KESTRAN_STRONG_TERMS(X)                                                                 \
  X(material, 5, 5, "pawn, knight, bishop, rook, queen")                                        \
  X(pawn_square, 32, 4, "pawn placement")                                                       \
  X(knight_square, 32, 4, "knight placement")                                                   \
  X(bishop_square, 32, 4, "bishop placement")                                                   \
  X(rook_square, 32, 4, "rook placement")                                                       \
  X(queen_square, 32, 4, "queen placement")                                                     \
  X(king_square, 32, 4, "king placement")                                                       \
  X(knight_mobility, 9, 9, "squares a knight reaches, 0..8")                                    \
  X(bishop_mobility, 14, 7, "squares a bishop reaches, 0..13")                                  \
  X(rook_mobility, 15, 8, "squares a rook reaches, 0..14")                                      \
  X(queen_mobility, 28, 7, "squares a queen reaches, 0..27")                                    \
  X(passed_pawn, 8, 8, "a passed pawn by its rank")                                             \
  X(passed_free, 8, 8, "a passed pawn whose path is empty, by rank")                            \
  X(passed_safe, 8, 8, "a passed pawn whose path the opponent does not attack, by rank")        \
  X(passed_own_king, 8, 8, "per square of the own king's distance to the stop square, by rank") \
  X(passed_their_king, 8, 8, "per square of the other king's distance to it, by rank")          \
  X(unstoppable, 1, 1, "a passed pawn the other king cannot catch, against pawns alone")        \
  X(isolated, 1, 1, "a pawn with no pawns of its side on the next files")                       \
  X(doubled, 1, 1, "a pawn with another of its side ahead on its file")                         \
  X(backward, 1, 1, "a pawn behind its neighbours whose stop square a pawn attacks")            \
  X(connected, 8, 8, "a pawn beside or defended by another, by rank")                           \
  X(king_attackers, 4, 4, "a knight, bishop, rook, queen attacking the king's zone")            \
  X(king_zone_attacks, 4, 4, "per attack of those on the zone (with two attackers or more)")    \
  X(safe_check, 4, 4, "a safe check a knight, bishop, rook or queen can give")                  \
  X(shelter, 8, 8, "own pawn in front of the king on its file or the next, by rank (0 none)")   \
  X(storm, 8, 8, "the other side's pawn on those files, by its rank from the king's side")      \
  X(king_open_file, 2, 2, "the king's file or a next one without own pawns: half-open, open")   \
  X(king_danger, 16, 4,                                                                         \
    "attack units (the value is their square / 1024): always; N B R Q in the zone; their zone " \
    "attacks; their safe check squares; zone squares guarded once at most; no queen; files "    \
    "by the king without its pawns")                                                            \
  X(king_pawn_distance, 8, 8, "the king's distance to its nearest own pawn (0 with none)")      \
  X(bishop_pair, 1, 1, "two bishops")                                                           \
  X(bishop_pawns, 1, 1, "per own pawn on the squares of a bishop's colour, for each bishop")    \
  X(rook_file, 2, 2, "a rook on a half-open, an open file")                                     \
  X(rook_seventh, 1, 1, "a rook on the seventh rank")                                           \
  X(outpost, 2, 2, "a knight, a bishop on a defended square no pawn can drive it from")         \
  X(minor_behind_pawn, 1, 1, "a knight or bishop right behind a pawn")                          \
  X(threat_by_pawn, 5, 5, "a knight, bishop, rook, queen (index 1..4) a pawn attacks")          \
  X(threat_by_push, 1, 1, "a piece a pawn would attack after a safe step or double step")       \
  X(threat_by_minor, 5, 5, "a pawn .. queen attacked at least by a knight or bishop")           \
  X(threat_by_rook, 5, 5, "a pawn .. queen attacked at least by a rook")                        \
  X(hanging, 1, 1, "a piece attacked and not defended")                                         \
  X(tempo, 1, 1, "the side to move")

// The weights record: one array a term.
struct Weights {
#define KESTRAN_WEIGHT_FIELD(name, count, row, what) Score name[count];
  KESTRAN_STRONG_TERMS(KESTRAN_WEIGHT_FIELD)
#undef KESTRAN_WEIGHT_FIELD
};

// The weights in force (eval/strong_weights.cpp, which the tuner writes).
extern const Weights weights;

// ---- The flat view for the tuner and the trace: every weight has an index, term after term.
struct Term_info {
  const char* name;
  int first;  // index of the term's first weight
  int count;
  int row;           // weights a line in the weights file
  const char* what;  // what the term counts
};

enum Term_id : int {
#define KESTRAN_TERM_ID(name, count, row, what) term_##name,
  KESTRAN_STRONG_TERMS(KESTRAN_TERM_ID)
#undef KESTRAN_TERM_ID
      TERM_COUNT
};

constexpr int WEIGHT_COUNT = int(sizeof(Weights) / sizeof(Score));
extern const Term_info terms[TERM_COUNT];

// The index of weight `k` of a term.
#define KESTRAN_WEIGHT_INDEX(name, k) \
  (int(offsetof(strong::Weights, name) / sizeof(strong::Score)) + (k))

// Weight number `index` of a record (the record as a flat array of WEIGHT_COUNT Scores).
inline Score weight_at(const Weights& w, int index) {
  return reinterpret_cast<const Score*>(&w)[index];
}

}  // namespace strong
