// The strong search's parameters in one table: the margins, depths and reductions of its pruning,
// its move order and history bonus, and the shares of the time its stopping rules allow.  Each row
// gives a parameter's name, its default (the value the search plays with) and the range a tuner may
// try; the engine built with KESTRAN_TUNE offers each row as a UCI option of that name and range.
#pragma once

// X(name, default, minimum, maximum), one row a parameter, its meaning in the comment row above
// it.  A fraction is stored as an integer in thousandths (per mille), as its comment says.
// Lengths are in plies of remaining depth, values in centipawns.
// clang-format off
#define KESTRAN_SEARCH_PARAMETERS(X)  \
  /* Half-width of the first aspiration window around the last iteration's value. */  \
  X(aspiration_window, 7, 5, 200)  \
  /* The first iteration searched in an aspiration window. */  \
  X(aspiration_depth, 5, 2, 20)  \
  /* Futility: how far a frontier node's value may lie below alpha, per ply. */  \
  X(futility_margin, 139, 20, 500)  \
  /* Futility: the deepest remaining depth of a frontier node. */  \
  X(futility_depth, 2, 1, 4)  \
  /* Reverse futility: how far above beta a node's value must lie, per ply. */  \
  X(reverse_futility_margin, 84, 20, 300)  \
  /* Reverse futility: the deepest remaining depth it is tried at. */  \
  X(reverse_futility_depth, 4, 1, 10)  \
  /* Quiescence: a capture whose victim cannot lift the value to within this of alpha is */  \
  /* skipped. */  \
  X(delta_margin, 185, 0, 1000)  \
  /* Quiescence: the most the terms besides material may take away from a quiet position. */  \
  X(lazy_margin, 600, 100, 2000)  \
  /* Null move: the least remaining depth it is tried at. */  \
  X(null_move_depth, 2, 1, 6)  \
  /* Null move: its reduction is this, plus the depth over null_move_depth_divisor, plus the */  \
  /* value's excess over beta over null_move_eval_divisor (at most null_move_eval_most). */  \
  X(null_move_base, 2, 1, 6)  \
  X(null_move_depth_divisor, 4, 1, 16)  \
  X(null_move_eval_divisor, 209, 20, 1000)  \
  X(null_move_eval_most, 3, 0, 6)  \
  /* Internal iterative deepening: the least remaining depth, and how much shallower it */  \
  /* searches. */  \
  X(iid_depth, 5, 2, 12)  \
  X(iid_reduction, 2, 1, 4)  \
  /* Late-move pruning: the deepest remaining depth, and the base of the quiet moves searched */  \
  /* before it prunes, (base + depth * depth), halved when the position is not improving. */  \
  X(late_move_depth, 3, 1, 8)  \
  X(late_move_base, 2, 0, 20)  \
  /* Exchange pruning: the deepest remaining depth, the loss per ply squared that prunes a */  \
  /* quiet move, and the loss per ply that prunes a capture. */  \
  X(see_depth, 6, 1, 12)  \
  X(see_quiet_margin, 24, 0, 200)  \
  X(see_capture_margin, 102, 0, 400)  \
  /* Singular extension: the least remaining depth, how much shallower the table's entry may */  \
  /* be, and the margin per ply below its value that every other move must fail. */  \
  X(singular_depth, 8, 4, 16)  \
  X(singular_table_depth, 3, 0, 8)  \
  X(singular_margin, 0, 0, 8)  \
  /* Late-move reductions: the least remaining depth, and the moves searched in full first */  \
  /* off and on the principal variation. */  \
  X(lmr_depth, 3, 2, 8)  \
  X(lmr_moves, 2, 1, 8)  \
  X(lmr_pv_moves, 3, 1, 8)  \
  /* Late-move reductions: base + ln(depth) * ln(move number) / divisor plies, both per mille. */  \
  X(lmr_base, 893, 0, 2000)  \
  X(lmr_divisor, 1940, 1000, 5000)  \
  /* Late-move reductions: a ply less for a history score above this, one more below minus it. */  \
  X(lmr_history, 9412, 1000, 16000)  \
  /* Late-move reductions: how many plies less the counter move is reduced at least (the */  \
  /* larger of this and the history's ply). */  \
  X(lmr_counter_move, 1, 0, 3)  \
  /* History: the bound of every score, and the bonus of a cut-off, scale times the depth */  \
  /* squared (the square at most history_bonus_depth). */  \
  X(history_limit, 16384, 1024, 32000)  \
  X(history_bonus_scale, 17, 1, 128)  \
  X(history_bonus_depth, 397, 16, 1600)  \
  /* Move order: the most a capture or promotion may lose by exchange and still be tried with */  \
  /* the good captures, before the killers (the others come after the quiet moves). */  \
  X(good_capture_loss, 16, 0, 300)  \
  /* Stopping: the share of the move's time (per mille) after which no new iteration starts, */  \
  /* with the best move unchanged for four iterations or more, for two or three, for one, */  \
  /* and just changed. */  \
  X(time_stable_long, 493, 100, 1500)  \
  X(time_stable, 567, 100, 1500)  \
  X(time_stable_once, 657, 100, 1500)  \
  X(time_changed, 724, 100, 1500)
// clang-format on

namespace strong {

// The parameters' values, a field a row, each named and explained by its row above; a record
// made with no initialiser holds the defaults.
struct Parameters {
#define KESTRAN_PARAMETER_FIELD(name, default_value, minimum, maximum) int name = default_value;
  KESTRAN_SEARCH_PARAMETERS(KESTRAN_PARAMETER_FIELD)
#undef KESTRAN_PARAMETER_FIELD
};

// One row of the table as data, for the front-ends that offer the parameters.
struct Parameter_row {
  const char* name;        // the row's name
  int default_value;       // its default
  int minimum;             // the least value it takes
  int maximum;             // the largest
  int Parameters::*field;  // the field that holds its value
};

inline constexpr Parameter_row PARAMETER_ROWS[] = {
#define KESTRAN_PARAMETER_ROW(name, default_value, minimum, maximum) \
  {#name, default_value, minimum, maximum, &Parameters::name},
    KESTRAN_SEARCH_PARAMETERS(KESTRAN_PARAMETER_ROW)
#undef KESTRAN_PARAMETER_ROW
};
constexpr int PARAMETER_COUNT = int(sizeof PARAMETER_ROWS / sizeof PARAMETER_ROWS[0]);

// Every default lies within its row's range (a tuner that writes the defaults must keep them so).
constexpr bool defaults_within_ranges() {
  for (const Parameter_row& row : PARAMETER_ROWS)
    if (row.minimum > row.default_value || row.default_value > row.maximum) return false;
  return true;
}
static_assert(defaults_within_ranges(), "a search parameter's default lies outside its range");

}  // namespace strong
