// The wall clock, the pseudo-random generator and the program's end, each reached through one
// function so that tests can set the time and the seed, and keep the process when the program
// would end; and the time source a search reads.
#pragma once
#include <cstdint>

int64_t wall_clock_seconds();  // current time in whole seconds

// The time source of a search: a plain function (`limits.clock = steady_ms`), or a function of an
// object handed with it, for a clock that its owner holds still or sets forward (a pondering
// search's).  Reading an empty one is an error.
class Time_source {
 public:
  Time_source() = default;
  Time_source(int64_t (*read)()) : plain_(read) {}  // implicit: a plain function is a source
  Time_source(int64_t (*read)(const void* owner), const void* owner)
      : read_owned_(read), owner_(owner) {}
  int64_t operator()() const { return read_owned_ != nullptr ? read_owned_(owner_) : plain_(); }
  explicit operator bool() const { return plain_ != nullptr || read_owned_ != nullptr; }

 private:
  int64_t (*plain_)() = nullptr;                  // the plain function, if that is the source
  int64_t (*read_owned_)(const void*) = nullptr;  // or the function of an object,
  const void* owner_ = nullptr;                   // with the object it reads
};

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
