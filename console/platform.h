// The wall clock and the pseudo-random generator, each reached through one function so that tests
// can set the time and the seed.
#pragma once
#include <cstdint>

int64_t wall_clock_seconds();       // current time in whole seconds
void seed_random(unsigned seed);    // seeds the standard generator
int random_number();                // next value of the standard generator (0..RAND_MAX)

// Tests only: a fixed clock (seconds >= 0), or the real clock again with -1.
void set_test_clock(int64_t seconds);
