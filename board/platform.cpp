// The wall clock, the pseudo-random generator and the program's end.  The clock can be pinned by
// tests so that move times and seeds are reproducible, and the end handed to a test's hook.
#include "board/platform.h"

#include <cstdlib>
#include <ctime>

static int64_t test_clock = -1;           // time set by a test, or -1 for the real clock
static int64_t test_clock_step = 0;       // seconds the test clock moves on after each reading
static void (*exit_hook)(int) = nullptr;  // a test's hook for end_program, or null

int64_t wall_clock_seconds() {
  if (test_clock >= 0) {
    const int64_t now = test_clock;
    test_clock += test_clock_step;
    return now;
  }
  return static_cast<int64_t>(std::time(nullptr));
}

void seed_random(unsigned seed) { std::srand(seed); }

int random_number() { return std::rand(); }

void set_test_clock(int64_t seconds) { set_stepping_test_clock(seconds, 0); }

void set_stepping_test_clock(int64_t seconds, int64_t step) {
  test_clock = seconds < 0 ? -1 : seconds;
  test_clock_step = step;
}

void end_program(int status) {
  if (exit_hook != nullptr) exit_hook(status);
  std::exit(status);
}

void set_exit_hook(void (*hook)(int status)) { exit_hook = hook; }
