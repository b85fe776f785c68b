// The wall clock, the pseudo-random generator and the program's end, each reached through one
// function so that tests can set the time and the seed, and keep the process when the program
// would end.
#pragma once
#include <cstdint>

int64_t wall_clock_seconds();  // current time in whole seconds

// Clock arithmetic is done wide and held inside the 32 bits of the clocks, however large the time
// control was set.
inline int32_t clamp_seconds(int64_t seconds) {
  if (seconds > INT32_MAX) return INT32_MAX;
  if (seconds < INT32_MIN) return INT32_MIN;
  return int32_t(seconds);
}
void seed_random(unsigned seed);  // seeds the standard generator
int random_number();              // next value of the standard generator (0..RAND_MAX)

// Tests only: a fixed clock (seconds >= 0), or the real clock again with -1.
void set_test_clock(int64_t seconds);
// Tests only: a clock of the test's own (for instance one driven by the work done), or the real
// clock again with null.  A fixed clock set with set_test_clock takes precedence.
void set_test_clock_source(int64_t (*source)());

// Ends the program with `status`: through the exit hook when one is set, otherwise (and when the
// hook returns) with std::exit.
[[noreturn]] void end_program(int status);
// Tests only: a hook that end_program calls first, which may throw to give the end to the caller;
// null restores the plain exit.
void set_exit_hook(void (*hook)(int status));
