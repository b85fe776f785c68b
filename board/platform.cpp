// The wall clock, the pseudo-random generator and the program's end.  The clock can be pinned by
// tests so that move times and seeds are reproducible, and the end handed to a test's hook.
#include "board/platform.h"

#include <cstdlib>
#include <ctime>

static int64_t test_clock = -1;                   // fixed time set by a test, or -1 for none
static int64_t (*test_clock_source)() = nullptr;  // a test's own clock, or null for none
static void (*exit_hook)(int) = nullptr;          // a test's hook for end_program, or null

int64_t wall_clock_seconds() {
  if (test_clock >= 0) return test_clock;
  if (test_clock_source != nullptr) return test_clock_source();
  return static_cast<int64_t>(std::time(nullptr));
}

void seed_random(unsigned seed) { std::srand(seed); }

int random_number() { return std::rand(); }

void set_test_clock(int64_t seconds) { test_clock = seconds < 0 ? -1 : seconds; }

void set_test_clock_source(int64_t (*source)()) { test_clock_source = source; }

void end_program(int status) {
  if (exit_hook != nullptr) exit_hook(status);
  std::exit(status);
}

void set_exit_hook(void (*hook)(int status)) { exit_hook = hook; }
