// The effect clock: triggers, start times, durations and the sentinels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "demo/effect.h"

namespace {

struct Step {
  float time;
  MusicPosition position;
  float expectedFrame;
};

TEST(EffectClock, TriggerFiresOnTheFirstUpdateAtOrPastItsPosition) {
  Effect effect;
  effect.triggerPosition = MakeMusicPosition(9, 48);
  ASSERT_EQ(effect.triggerPosition, 0x90030);
  const Step steps[] = {
      {0.0f, 0, NotStarted},
      {1.0f, MakeMusicPosition(9, 46), NotStarted},
      {2.0f, MakeMusicPosition(9, 47), NotStarted},
      {2.5f, MakeMusicPosition(9, 49), 0.0f},  // past the trigger row: fires, exactly 0
      {3.5f, MakeMusicPosition(9, 50), 30.0f},
      {4.5f, MakeMusicPosition(0, 0), 60.0f},  // a jump back does not restart it
  };
  for (const Step& step : steps) {
    effect.Update(step.time, step.position);
    EXPECT_EQ(effect.localFrame, step.expectedFrame) << "time " << step.time;
  }
  EXPECT_EQ(effect.triggerPosition, -1);
  EXPECT_EQ(effect.startTime, 2.5f);
}

TEST(EffectClock, PassedTriggerFiresOnlyWhenThePositionDiffersFromTwoUpdatesBack) {
  Effect effect;
  effect.Update(0.0f, MakeMusicPosition(20, 0));
  effect.Update(0.1f, MakeMusicPosition(20, 0));
  effect.triggerPosition = MakeMusicPosition(5, 0);
  // The music stands still (both stored positions are 20/0): nothing fires.
  effect.Update(0.2f, MakeMusicPosition(20, 0));
  EXPECT_EQ(effect.localFrame, NotStarted);
  EXPECT_FALSE(effect.positionChanged);
  effect.Update(0.3f, MakeMusicPosition(20, 1));
  EXPECT_EQ(effect.localFrame, 0.0f);
  EXPECT_EQ(effect.triggerPosition, -1);

  // For the first two updates the comparison is against the initial 0.
  Effect fresh;
  fresh.triggerPosition = MakeMusicPosition(5, 0);
  fresh.Update(0.0f, MakeMusicPosition(30, 0));
  EXPECT_EQ(fresh.localFrame, 0.0f);
}

TEST(EffectClock, ComparisonIsAgainstThePositionTwoUpdatesBack) {
  Effect effect;
  effect.Update(0.0f, 7);   // previous 0, position 7
  effect.Update(0.1f, 9);   // compared with 0: changed; previous 7, position 9
  EXPECT_TRUE(effect.positionChanged);
  effect.Update(0.2f, 7);   // compared with 7 (two back): unchanged
  EXPECT_FALSE(effect.positionChanged);
  EXPECT_EQ(effect.previousPosition, 9);
  EXPECT_EQ(effect.position, 7);
}

TEST(EffectClock, NegativePositionFiresNothing) {
  Effect effect;
  effect.triggerPosition = MakeMusicPosition(0, 1);
  for (int i = 0; i < 3; ++i) {
    effect.Update(static_cast<float>(i), -1);
    EXPECT_EQ(effect.localFrame, NotStarted);
  }
  EXPECT_EQ(effect.triggerPosition, MakeMusicPosition(0, 1));
}

TEST(EffectClock, StartTimeAndDurationTable) {
  struct Case {
    float start, duration, time;
    float expectedTime, expectedFrame;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {0.0f, 23.5f, 1.0f, 1.0f, 30.0f},
      {0.0f, 23.5f, 23.5f, 23.5f, 705.0f},  // the last instant still runs
      {0.0f, 23.5f, 23.6f, Over, Over},
      {5.0f, 10.0f, 4.0f, NotStarted, NotStarted},
      {5.0f, 10.0f, 5.0f, 0.0f, 0.0f},
      {0.0f, Forever, 1.0e6f, 1.0e6f, 3.0e7f},
      {0.0f, 23.5f, nan, Over, Over},  // a difference that is not a number
  };
  for (const Case& c : cases) {
    Effect effect;
    effect.SetTiming(c.start, c.duration, 30.0f);
    effect.Update(c.time, 0);
    EXPECT_EQ(effect.localTime, c.expectedTime) << c.start << " " << c.duration << " " << c.time;
    EXPECT_EQ(effect.localFrame, c.expectedFrame) << c.start << " " << c.duration << " " << c.time;
  }
}

TEST(EffectClock, DurationSetToZeroEndsTheEffectForGood) {
  Effect effect;
  effect.Update(1.0f, 0);
  EXPECT_EQ(effect.localTime, 1.0f);
  effect.duration = 0.0f;
  effect.Update(1.01f, 0);
  EXPECT_EQ(effect.localFrame, Over);
  effect.Update(1000.0f, MakeMusicPosition(60, 0));
  EXPECT_EQ(effect.localFrame, Over);
}

TEST(EffectClock, ConstructorAndSetTimingDefaults) {
  Effect effect;
  EXPECT_EQ(effect.startTime, 0.0f);
  EXPECT_EQ(effect.duration, Forever);
  EXPECT_EQ(effect.frameRate, 30.0f);
  EXPECT_EQ(effect.triggerPosition, -1);
  EXPECT_EQ(effect.localFrame, 0.0f);
  effect.triggerPosition = 0x60000;
  effect.SetTiming(2.0f, 3.0f, 25.0f);
  EXPECT_EQ(effect.triggerPosition, 0x60000);  // left for the owner to write
}

TEST(EffectHelpers, FractionAndWrap) {
  Effect effect;
  effect.SetTiming(0.0f, 10.0f, 30.0f);
  effect.Update(2.5f, 0);
  EXPECT_FLOAT_EQ(EffectFraction(effect), 0.25f);
  effect.Update(-1.0f, 0);
  EXPECT_EQ(EffectFraction(effect), 0.0f);

  EXPECT_EQ(WrapFrame(250.0f, 100.0f), 50.0f);
  EXPECT_EQ(WrapFrame(200.0f, 100.0f), 100.0f);  // an exact multiple stays at the period
  EXPECT_EQ(WrapFrame(100.0f, 100.0f), 100.0f);
  EXPECT_EQ(WrapFrame(37.5f, 150.0f), 37.5f);
  EXPECT_EQ(WrapFrame(9530.25f, 100.0f), 30.25f);
  // Subtracting the period no longer changes a frame this large; it still ends.
  float huge = WrapFrame(3.0e12f, 100.0f);
  EXPECT_GT(huge, 0.0f);
  EXPECT_LE(huge, 100.0f);
}

}  // namespace
