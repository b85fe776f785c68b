// Time allotment and the clocks of the game.
#include "game/clock.h"

#include <algorithm>

#include "board/platform.h"
#include "game/settings.h"

// Splits a clock into time for one move and charges the time used, for the game's own clocks in
// seconds and for a UCI request in milliseconds. Both paths share the same two formulas. In a
// game, allot_time comes first and may credit the increment, hard_time_limit then reads the
// credited clock, and charge_clocks takes off the elapsed time after the move.
Time_shares fischer_shares(int64_t clock, int64_t credit) {
  int64_t limit = (credit * 29 + clock) / 30;
  if (2 * limit > clock) limit = clock / 2;
  return {limit, limit};
}

Time_shares period_shares(int64_t clock, int64_t moves_left) {
  const int64_t m = moves_left < 1 ? 1 : moves_left;  // a 0-move period counts as 1
  // A clock of 600 with 30 moves left keeps back 10 and gives 590 / 30 = 19, of which 17 is the
  // allotment.
  const int64_t limit = (clock - clock / (2 * m)) / m;
  return {limit, limit * 9 / 10};
}

Time_allotment allot_time(Settings& settings, int side) {
  Time_shares shares{};
  if (settings.fischer_mode) {
    const int64_t credit = int64_t(settings.fischer_increment[side]) - settings.operator_time;
    // The credit is written to the clock itself, so a second call for the same move would add it
    // twice.
    settings.time_left[side] = clamp_seconds(settings.time_left[side] + credit);
    shares = fischer_shares(settings.time_left[side], credit);
  } else {
    shares = period_shares(settings.time_left[side], settings.moves_left[side]);
  }
  return {clamp_seconds(shares.limit), clamp_seconds(shares.allotment)};
}

int64_t hard_time_limit(const Settings& settings, int side, const Time_allotment& time) {
  const int64_t reserve = settings.fischer_mode
                              ? 1
                              : (settings.moves_left[side] > 1 ? settings.moves_left[side] - 1 : 0);
  const int64_t clock_limit = int64_t(settings.time_left[side]) - reserve;
  const int64_t limit = 4 * int64_t(time.limit);
  return limit < clock_limit ? limit : clock_limit;
}

int32_t seconds_since_move_start(const Settings& settings) {
  return clamp_seconds(wall_clock_seconds() - settings.move_start);
}

int32_t charge_clocks(Settings& settings, int side) {
  settings.move_time = seconds_since_move_start(settings);
  settings.total_time[side] =
      clamp_seconds(int64_t(settings.total_time[side]) + settings.move_time);
  settings.time_left[side] = clamp_seconds(int64_t(settings.time_left[side]) - settings.move_time);
  // Taken before the reload, so the caller still sees a negative clock that the new period's
  // seconds would hide.
  const int32_t charged = settings.time_left[side];
  if (!settings.fischer_mode) {
    settings.moves_left[side] -= 1;
    if (settings.moves_left[side] <= 0) {  // a period of 0 moves reloads after every move
      settings.moves_left[side] = settings.moves_per_control[side];
      settings.time_left[side] =
          clamp_seconds(int64_t(settings.time_left[side]) + settings.seconds_per_control[side]);
    }
  }
  return charged;
}

Search_limits go_search_limits(const Go_limits& go, int side, int deepest, int64_t move_overhead) {
  Search_limits limits{};
  int64_t depth = go.depth == GO_NOT_GIVEN ? deepest : go.depth;
  // A mate in N shows within 2N - 1 plies; each search stops at a mate it finds.
  if (go.mate != GO_NOT_GIVEN && 2 * go.mate - 1 < depth) depth = 2 * go.mate - 1;
  limits.max_depth = depth >= deepest ? deepest : depth < 1 ? 1 : int(depth);
  limits.allotment = limits.limit = limits.hard_limit = NO_TIME_LIMIT;
  limits.node_limit = go.nodes == GO_NOT_GIVEN ? INT64_MAX : go.nodes < 1 ? 1 : go.nodes;
  if (go.infinite) return limits;
  if (go.time[side] != GO_NOT_GIVEN) {
    int64_t clock = go.time[side] - move_overhead;
    if (clock < 0) clock = 0;
    const int64_t increment = go.increment[side];
    const Time_shares shares = go.moves_to_go > 0 ? period_shares(clock, go.moves_to_go)
                               : increment > 0    ? fischer_shares(clock + increment, increment)
                                                  : period_shares(clock, 30);
    int64_t hard = 4 * shares.limit;
    if (hard > clock - clock / 10) hard = clock - clock / 10;
    limits.hard_limit = hard;
    limits.limit = shares.limit < hard ? shares.limit : hard;
    limits.allotment = shares.allotment < hard ? shares.allotment : hard;
  }
  if (go.move_time != GO_NOT_GIVEN) {
    int64_t budget = go.move_time - MOVE_TIME_MARGIN;
    if (budget < 0) budget = 0;
    if (budget < limits.hard_limit) limits.hard_limit = budget;
    if (budget < limits.allotment) limits.allotment = budget;
  }
  return limits;
}

int64_t strong_hard_limit(const Search_limits& limits) {
  // With T at 1000 and a hard limit of 4000 the result is 2500. Once T reaches half the hard
  // limit, 5/2 of it would exceed that limit anyway.
  if (limits.limit != NO_TIME_LIMIT && limits.limit < limits.hard_limit / 2)
    return std::min(limits.hard_limit, limits.limit * 5 / 2);
  return limits.hard_limit;
}

int64_t control_reserve(int64_t clock, int64_t moves_to_go) {
  if (moves_to_go <= 1 || clock <= 0) return 0;
  const int64_t later = clock - clock / moves_to_go;  // the later moves' even shares
  return later - later / 4;
}

int64_t control_budget(const Go_limits& go, int side, int64_t move_overhead) {
  if (go.infinite || go.moves_to_go <= 0 || go.time[side] == GO_NOT_GIVEN) return NO_TIME_LIMIT;
  const int64_t clock = std::max<int64_t>(go.time[side] - move_overhead, 0);
  return clock - control_reserve(clock, go.moves_to_go);
}

// The strong search's time before a time control, with c the clock less the move overhead and k
// the moves to the control (k = 1 for the move that reaches it):
//  1. The move's share T and hard limit H are first those of the console's formulas
//     (go_search_limits: T = (c - c / 2k) / k, H = min(4T, 9c / 10)), H then at most 2.5 T
//     (strong_hard_limit).
//  2. The k - 1 moves after this one keep three quarters of an even share each: a reserve
//     R = 3/4 (c - c / k) (control_reserve), none for k = 1, whose next move has the control's
//     time.
//  3. H is at most c - R (control_budget), and T at most H.  So however long the move runs, each
//     later move still finds at least three quarters of the even share it had before it.
//  4. c - R = c / 4 + 3c / 4k exceeds 2.5 T from k = 7 on: with seven moves or more to go, and
//     for the move that reaches the control, the figures of step 1 stand.
// Without movestogo (Fischer or sudden death) the budget is no limit and step 1 alone holds.
Strong_time strong_time(const Search_limits& limits, int64_t budget) {
  const int64_t hard = strong_hard_limit(limits);
  if (budget == NO_TIME_LIMIT) return {limits.limit, hard};
  const int64_t capped = std::min(hard, budget);
  return {std::min(limits.limit, capped), capped};
}
