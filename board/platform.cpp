// The wall clock and the pseudo-random generator.  The clock can be pinned by tests so that move
// times and seeds are reproducible.
#include "board/platform.h"

#include <cstdlib>
#include <ctime>

static int64_t test_clock = -1;  // fixed time set by a test, or -1 for the real clock

int64_t wall_clock_seconds() {
  if (test_clock >= 0) return test_clock;
  return static_cast<int64_t>(std::time(nullptr));
}

void seed_random(unsigned seed) { std::srand(seed); }

int random_number() { return std::rand(); }

void set_test_clock(int64_t seconds) { test_clock = seconds < 0 ? -1 : seconds; }
