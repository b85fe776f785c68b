// The clocks of a game: how long the computer may think under either time control, the limit
// inside the search that keeps one move from running the clock dry, and charging a move's time;
// and the same rules for a search that a GUI asks for with its own clocks (UCI's `go`), with the
// reserve that the strong search keeps for the moves before a time control.
#pragma once
#include <cstdint>

#include "game/settings.h"
#include "search/deepen.h"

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

// ---- A search asked for with the GUI's clocks (UCI's `go`), in milliseconds.
constexpr int64_t GO_NOT_GIVEN = INT64_MIN;  // a number the request did not give

// The limits a `go` request gives; every one is optional.
struct Go_limits {
  int64_t time[2] = {GO_NOT_GIVEN, GO_NOT_GIVEN};  // wtime, btime (negative once a clock ran out)
  int64_t increment[2] = {0, 0};                   // winc, binc
  int64_t moves_to_go = 0;                         // moves to the next time control; 0: not given
  int64_t move_time = GO_NOT_GIVEN;                // the time of this move; 0 or less: at once
  int64_t depth = GO_NOT_GIVEN;                    // 0 searches as 1, the least search there is
  int64_t nodes = GO_NOT_GIVEN;                    // 0 stops as 1 does, after the least search
  int64_t mate = GO_NOT_GIVEN;                     // mate in this many moves: 2 * mate - 1 plies
  bool infinite = false;                           // no limit of time until the GUI stops it
  bool ponder = false;                             // searched as infinite until the move is played
};

// Milliseconds a fixed move time keeps back for ending the search and writing its move (the move
// overhead is for the clocks, which also pay for the moves' way to the GUI and back).
constexpr int64_t MOVE_TIME_MARGIN = 5;

// The search's limits for a request to `side`: its depth (at most `deepest`, that of the search
// in use), its nodes, and the console's time rules on the side's clock less `move_overhead`,
// with a hard limit that the clock can always pay (at most four times T, and never more than
// nine tenths of what the clock holds); a move time less MOVE_TIME_MARGIN caps the allotment and
// the hard limit.
// `go mate N` searches at most 2N - 1 plies, where a mate in N shows.  The caller sets the
// limits' clock, start, stop flag and threads.
Search_limits go_search_limits(const Go_limits& go, int side, int deepest, int64_t move_overhead);
// The hard limit of the strong search under those limits: within their hard limit, a move takes
// at most two and a half times T, so that the moves before a time control keep some of the clock.
int64_t strong_hard_limit(const Search_limits& limits);

// ---- The strong search's reserve before a time control.
// What a clock of `clock` keeps back, with `moves_to_go` moves to the control, for the moves
// after this one: three quarters of an even share of the clock for each (none for the last move,
// after which the control's time comes).
int64_t control_reserve(int64_t clock, int64_t moves_to_go);
// The most a strong search may take of the side's clock under a `go` request: the clock less the
// move overhead and the control's reserve when the request gives the side's clock and movestogo;
// NO_TIME_LIMIT otherwise (no clock, no control in sight, or an infinite search).
int64_t control_budget(const Go_limits& go, int side, int64_t move_overhead);

// The strong search's time for a move.
struct Strong_time {
  int64_t optimum;     // the move's share: no new iteration once most of it is used
  int64_t hard_limit;  // never passed: the search is abandoned at once
};
// Its time under the limits go_search_limits gave and the budget control_budget gave.
Strong_time strong_time(const Search_limits& limits, int64_t budget);
