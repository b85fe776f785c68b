// The strong search's time under a GUI's clocks (UCI's `go`): the reserve it keeps for the moves
// before a time control, against the figures of the console's formulas that it starts from.
#include "game/clock.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "search/alpha_beta.h"

namespace {

constexpr int64_t OVERHEAD = 50;  // the engine's default move overhead

// The limits of `go wtime W btime W movestogo K` for White, and the strong search's time.
struct Planned {
  Search_limits limits;  // the console's formulas (go_search_limits)
  Strong_time time;      // with the control's reserve
};
Planned planned(int64_t wtime, int64_t moves_to_go, int64_t overhead = OVERHEAD) {
  Go_limits go;
  go.time[WHITE] = go.time[BLACK] = wtime;
  go.moves_to_go = moves_to_go;
  const Search_limits limits = go_search_limits(go, WHITE, MAX_STRONG_DEPTH, overhead);
  return {limits, strong_time(limits, control_budget(go, WHITE, overhead))};
}

// The figures near the control and far from it, with the hard limit the strong search had
// before the reserve (the old figure): only the moves 2 to 6 before the control change.
TEST(StrongTime, FiguresNearAndFarFromTheControl) {
  struct Case {
    int64_t wtime, moves_to_go;
    int64_t optimum, hard, old_hard;
  };
  const Case cases[] = {
      {20000, 1, 9975, 17955, 17955},  // the move that reaches the control: nine tenths
      {20000, 2, 7481, 12468, 17955},  // the last move keeps 7482, not 1995
      {20000, 3, 5541, 9975, 13852},
      {20000, 5, 3591, 7980, 8977},
      {20000, 10, 1895, 4737, 4737},  // from seven moves to go on, as before
      {20000, 20, 972, 2430, 2430},
      {20000, 40, 492, 1230, 1230},
      {2000, 1, 975, 1755, 1755},
      {2000, 2, 731, 1218, 1755},  // the last move keeps 732, not 195
      {2000, 3, 541, 975, 1352},
      {2000, 5, 351, 780, 877},
      {2000, 10, 185, 462, 462},
      {2000, 40, 48, 120, 120},
  };
  for (const Case& c : cases) {
    const Planned p = planned(c.wtime, c.moves_to_go);
    EXPECT_EQ(p.time.optimum, c.optimum) << c.wtime << " " << c.moves_to_go;
    EXPECT_EQ(p.time.hard_limit, c.hard) << c.wtime << " " << c.moves_to_go;
    EXPECT_EQ(strong_hard_limit(p.limits), c.old_hard) << c.wtime << " " << c.moves_to_go;
  }
}

// On every clock and every count of moves to go, the hard limit leaves each later move up to the
// control three quarters of an even share of the clock (to a millisecond), never exceeds the old
// hard limit and equals it but for two to six moves to go; the share stays within it.
TEST(StrongTime, HardLimitLeavesTheReserveForTheLaterMoves) {
  const int64_t clocks[] = {0, 1, 60, 999, 1000, 1951, 5000, 20000, 60000, 3600000, 1000000000000};
  const int64_t moves[] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 20, 40, 100, 1000};
  for (const int64_t overhead : {int64_t(0), OVERHEAD})
    for (const int64_t wtime : clocks)
      for (const int64_t k : moves) {
        const Planned p = planned(wtime, k, overhead);
        const int64_t clock = wtime > overhead ? wtime - overhead : 0;
        const int64_t left = clock - p.time.hard_limit;
        const int64_t old_hard = strong_hard_limit(p.limits);
        EXPECT_GE(left, 0) << wtime << " " << k;
        EXPECT_GE(4 * k * left, 3 * (k - 1) * clock) << wtime << " " << k;  // (k-1) 3/4 clock/k
        EXPECT_LE(p.time.optimum, p.time.hard_limit) << wtime << " " << k;
        EXPECT_EQ(p.time.optimum, p.limits.limit) << wtime << " " << k;
        EXPECT_LE(p.time.hard_limit, old_hard) << wtime << " " << k;
        if (k == 1 || k >= 7) {
          EXPECT_EQ(p.time.hard_limit, old_hard) << wtime << " " << k;
        }
      }
}

// Without movestogo (an increment, sudden death), with a move time alone, or for an infinite
// search, the figures are those of the console's formulas.
TEST(StrongTime, NoReserveWithoutAControl) {
  Go_limits fischer;
  fischer.time[WHITE] = 10000;
  fischer.increment[WHITE] = 100;
  Go_limits sudden_death;
  sudden_death.time[WHITE] = 2000;
  Go_limits move_time;
  move_time.move_time = 300;
  move_time.moves_to_go = 3;
  Go_limits infinite;
  infinite.time[WHITE] = 2000;
  infinite.moves_to_go = 2;
  infinite.infinite = true;
  for (const Go_limits& go : {fischer, sudden_death, move_time, infinite}) {
    EXPECT_EQ(control_budget(go, WHITE, OVERHEAD), NO_TIME_LIMIT);
    const Search_limits limits = go_search_limits(go, WHITE, MAX_STRONG_DEPTH, OVERHEAD);
    const Strong_time time = strong_time(limits, control_budget(go, WHITE, OVERHEAD));
    EXPECT_EQ(time.optimum, limits.limit);
    EXPECT_EQ(time.hard_limit, strong_hard_limit(limits));
  }
  // Black's clock and movestogo give White's move no reserve.
  Go_limits black_only;
  black_only.time[BLACK] = 2000;
  black_only.moves_to_go = 2;
  EXPECT_EQ(control_budget(black_only, WHITE, OVERHEAD), NO_TIME_LIMIT);
  EXPECT_EQ(control_budget(black_only, BLACK, OVERHEAD), 1950 - control_reserve(1950, 2));
}

}  // namespace
