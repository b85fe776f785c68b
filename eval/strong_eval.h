// The strong search's evaluation: a middlegame and an endgame score of tuned terms blended by the
// game phase, scaled toward a draw in endings that are hard to win, with the king and pawn
// ending known exactly and a mating drive for a lone king.  The console's evaluation
// (eval/evaluate.h) is a different function and stays as it is.
#pragma once
#include <cstdint>

#include "board/board.h"
#include "eval/strong_weights.h"

namespace strong {

constexpr int MAX_PHASE = 24;      // knights and bishops 1, rooks 2, queens 4: the start position
constexpr int NORMAL_SCALE = 128;  // the endgame score as it stands; 0 a draw
constexpr int KNOWN_WIN = 10000;   // an ending won by knowledge (below every mate value)

// ---- The attack on a king.  The king_danger weights are not values but units: for each side
// the units of its attack on the other king are added up, and their square over DANGER_DIVISOR
// (the units taken at most DANGER_MOST) is the value, middlegame and endgame half each, so that
// an attack of several pieces counts for more than the sum of its parts.  The features:
enum Danger_feature : int {
  DANGER_ALWAYS = 0,     // 1: a constant, so that a small attack may count for nothing
  DANGER_ATTACKERS = 1,  // + kind (knight 0 .. queen 3): pieces reaching the king's zone
  DANGER_ZONE = 5,       // + kind: their attacks on the zone's squares
  DANGER_CHECKS = 9,     // + kind: squares from which it could give a safe check
  DANGER_WEAK = 13,      // zone squares it attacks that the king's side guards once at most
  DANGER_NO_QUEEN = 14,  // 1 when the attacking side has no queen
  DANGER_OPEN = 15,      // the king's file and those beside it without pawns of the king's side
  DANGER_FEATURES = 16
};
constexpr int DANGER_DIVISOR = 1024;
constexpr int DANGER_MOST = 1200;
constexpr int danger_value(int units) {
  const int u = units < 0 ? 0 : units > DANGER_MOST ? DANGER_MOST : units;
  return u * u / DANGER_DIVISOR;
}
static_assert(KESTRAN_WEIGHT_INDEX(king_danger, DANGER_FEATURES) ==
                  KESTRAN_WEIGHT_INDEX(king_danger, 0) +
                      int(sizeof(Weights::king_danger) / sizeof(Score)),
              "one king_danger weight a feature");

// What one evaluation added up, for the tuner and for `eval`: per weight, how many times it was
// counted for each side, and what was done with the sum.
struct Trace {
  int16_t count[WEIGHT_COUNT][2];  // [weight][side]
  int phase;                       // MAX_PHASE at full material, 0 with pawns and kings alone
  int scale;                       // applied to the endgame half (NORMAL_SCALE none)
  bool known;                      // the value came from knowledge of the ending, not the weights
  int known_value;                 // that value, from White's view
};

// The blend of a middlegame and an endgame half by the phase, the endgame half scaled (and the
// middlegame half too when the scale says the ending is all but drawn), from White's view.
template <class Number>
Number blend(Number mg, Number eg, int phase, int scale) {
  const int mg_scale = scale < NORMAL_SCALE / 4 ? scale : NORMAL_SCALE;
  return (mg * mg_scale / NORMAL_SCALE * phase + eg * scale / NORMAL_SCALE * (MAX_PHASE - phase)) /
         MAX_PHASE;
}

// ---- The pawn table: the terms of the pawns alone (and of the pawns around each king), kept
// by both sides' pawns, which a search thread reuses at every position with the same pawns.
struct Pawn_entry {
  uint64_t pawns[2];       // the key: White's and Black's pawns as sets (0 and 0 when empty)
  uint64_t passed[2];      // the passed pawns
  Score structure;         // the structure terms, White's less Black's
  Score shelter[2];        // each side's shelter terms, for the king square below
  int8_t shelter_king[2];  // that square's bit + 1; 0 when not yet worked out
};

class Pawn_table {
 public:
  static constexpr int ENTRIES = 1 << 13;
  Pawn_entry& entry(uint64_t white, uint64_t black) {
    const uint64_t mix = white * 0x9E3779B97F4A7C15u ^ black * 0xC2B2AE3D27D4EB4Fu;
    return entries_[(mix >> 40) & (ENTRIES - 1)];
  }

 private:
  Pawn_entry entries_[ENTRIES] = {};  // empty entries hold the position without pawns
};

// The value of the position in centipawns for the side to move, with a pawn table if given.
int evaluate(const Board& board, Pawn_table* pawns = nullptr);
// The same, unless the material part alone (see material_value) reaches `material_bound`: then
// that part, with `material_only` set.  What a search weighs when it only needs to know whether
// the whole value is far above a bound, without the other terms where the material settles it.
int evaluate(const Board& board, Pawn_table* pawns, int material_bound, bool& material_only);
// The same, also filling `trace` (cleared first).
int evaluate(const Board& board, Trace& trace);

// The material part of the value alone, for the side to move, scaled as the whole value is.
int material_value(const Board& board);

// The game phase of the position, 0..MAX_PHASE, from the pieces other than pawns.
int game_phase(const Board& board);

// The value from White's view that a trace and a weights record give: the tuner's model of the
// evaluation, equal to evaluate() from White's view for the weights in force.
double traced_value(const Trace& trace, const Weights& w);
// What one term of a trace is worth: [side][0 middlegame, 1 endgame], each side's own sum.
void term_sums(const Trace& trace, const Weights& w, int term, int sums[2][2]);

}  // namespace strong
