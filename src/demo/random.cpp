/*
 * Advances one file-wide state per draw: from 1 it becomes 2745024, returning 41.
 */
#include "demo/random.h"

namespace {
std::uint32_t randomState = 1;
}  // namespace

int RandomNext() {
  randomState = randomState * 214013u + 2531011u;
  return static_cast<int>((randomState >> 16) & 0x7FFFu);
}

void RandomSeed(std::uint32_t state) { randomState = state; }
