// The clocks of a game: how long the computer may think under either time control, the limit
// inside the search that keeps one move from running the clock dry, and charging a move's time.
#pragma once
#include <cstdint>

#include "game/settings.h"

// Seconds a move may take, under the time control in force for one side.
struct Time_allotment {
  int32_t limit;      // T: no new iteration starts once three times the time used exceeds it
  int32_t allotment;  // A: a running iteration is cut short once this much time is used
};

// ---- The formulas, in any unit of time.  Under Fischer control about a thirtieth of the clock
// (after the increment's credit) is spent, never more than half of it; under the conventional
// control the clock is shared among the moves left in the period, keeping back a reserve of half
// a move's share, and a running iteration may use nine tenths of that.
struct Time_shares {
  int64_t limit;      // T
  int64_t allotment;  // A
};
Time_shares fischer_shares(int64_t clock, int64_t credit);  // clock already credited
Time_shares period_shares(int64_t clock, int64_t moves_left);

// ---- The game's clocks (whole seconds, those of the Settings).
// Works out the allotment for `side`; under Fischer control it first credits the increment
// (less the operator's time) to the side's clock.
Time_allotment allot_time(Settings& settings, int side);
// The time after which the candidate under search is abandoned: the smaller of four times the
// iteration limit and what is left on the side's clock less a second for each further move of
// the period (under Fischer control, less one second).
int64_t hard_time_limit(const Settings& settings, int side, const Time_allotment& time);
int32_t seconds_since_move_start(const Settings& settings);  // move_start to now, in 32 bits

// Charges the move's time (measured now into move_time) to the side's totals and clock.  Returns
// the clock after the charge; a conventional period that is used up then reloads the clock.
int32_t charge_clocks(Settings& settings, int side);
