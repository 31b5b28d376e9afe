#pragma once
// The program's one pseudo-random generator, shared by the logo's circles and
// the ripple grids' bumps. It is the classic linear congruential generator
//   state = state * 214013 + 2531011   (mod 2^32),  value = (state >> 16) & 0x7FFF
// whose state starts at 1 and is never seeded from a clock, so every run of
// the show makes the same choices in the same order.
#include <cstdint>

// The next value, 0..32767.
int RandomNext();
// Sets the state (1 restores the state at program start).
void RandomSeed(std::uint32_t state);
