#include "demo/random.h"

#include <gtest/gtest.h>

// The first values of the generator from state 1, worked out by hand from
// state * 214013 + 2531011 (mod 2^32) and (state >> 16) & 0x7FFF.
TEST(Random, SequenceFromStateOneAndReseed) {
  RandomSeed(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169};
  for (int value : expected) EXPECT_EQ(RandomNext(), value);
  RandomSeed(1);
  EXPECT_EQ(RandomNext(), 41);
}

TEST(Random, ValuesStayWithinFifteenBits) {
  RandomSeed(0xFFFFFFFFu);
  for (int i = 0; i < 10000; ++i) {
    const int value = RandomNext();
    ASSERT_GE(value, 0);
    ASSERT_LE(value, 32767);
  }
}
