// The bars' clock, oscillators and cue list on the null backend.
#include "demo/bars_effect.h"

#include <gtest/gtest.h>

#include <cmath>

#include "show_effect.h"

namespace {

// The shared state is reset before the effect is built, so no test inherits values from an earlier
// one. MakeAsInShow builds it for its slot in the show, and Load runs before the first Update.
class BarsEffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetBarsShared();
    bars = MakeAsInShow<BarsEffect>(SlotBars);
    bars->Load();
  }
  std::unique_ptr<BarsEffect> bars;
};

TEST_F(BarsEffectTest, BandEdgesSwingBetweenTheLines) {
  // The three values fit 0.105 + 0.07 * cos(phase): 0.175 at 0, 0.035 at pi and 0.105 at half pi.
  EXPECT_FLOAT_EQ(BarsBandEdge(0.0f), 0.175f);  // all phases 0: a band of zero height
  EXPECT_FLOAT_EQ(BarsBandEdge(3.14159265f), 0.035f);
  EXPECT_FLOAT_EQ(BarsBandEdge(3.14159265f / 2.0f), 0.105f);
}

TEST_F(BarsEffectTest, StartsHiddenWithZeroStepAndPhasesAdvanceOnlyWhileRunning) {
  bars->Update(26.0f, MakeMusicPosition(9, 40));
  EXPECT_EQ(bars->frameCopy, NotStarted);
  bars->Update(26.5f, MakeMusicPosition(9, 48));  // the trigger
  // Local time counts from the update that saw the trigger, not from the previous update half a
  // second earlier.
  EXPECT_EQ(bars->localTime, 0.0f);
  for (float p : bars->phase) EXPECT_EQ(p, 0.0f);  // dt 0 on the first running update
  EXPECT_TRUE(bars->hidden);
  bars->Draw();

  bars->Update(28.5f, MakeMusicPosition(10, 20));  // 2 s on: shown
  // Two seconds at 0.4, 1.013, 0.612 and 0.913 per second, each starting from 0.
  const float expected[4] = {0.8f, 2.026f, 1.224f, 1.826f};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(bars->phase[i], expected[i]) << "phase " << i;
  EXPECT_FALSE(bars->hidden);
  bars->Draw();
}

TEST_F(BarsEffectTest, CueListShowsHidesAndMirrorsTheGroupsOneStepPerUpdate) {
  struct Case {
    MusicPosition position;
    bool hidden;
    float xOffset;  // vertical group
    float yOffset;  // horizontal group: lines at y + 0..0.035 and y + 0.175..0.21
  };
  // The rows run in order on one effect, so each builds on the state left by the row before.
  // Positions such as 9:63 and 47:63 check that nothing changes one row early.
  const Case cases[] = {
      {MakeMusicPosition(9, 48), true, 0.75f, 0.5f},
      {MakeMusicPosition(9, 63), true, 0.75f, 0.5f},
      {MakeMusicPosition(10, 0), false, 0.75f, 0.5f},
      {MakeMusicPosition(14, 0), false, -0.75f, 0.5f},
      {MakeMusicPosition(16, 0), false, -0.75f, -0.5f},  // lines -0.5..-0.465, -0.325..-0.29
      {MakeMusicPosition(22, 0), true, -0.75f, -0.5f},
      {MakeMusicPosition(25, 63), true, -0.75f, -0.5f},
      {MakeMusicPosition(26, 0), false, -0.75f, 0.5f},
      {MakeMusicPosition(36, 0), false, 0.75f, -0.5f},
      {MakeMusicPosition(47, 63), false, 0.75f, -0.5f},
      {MakeMusicPosition(48, 0), true, 0.75f, -0.5f},
  };
  float time = 26.0f;
  for (const Case& c : cases) {
    bars->Update(time, c.position);
    time += 1.0f;
    EXPECT_EQ(bars->hidden, c.hidden) << std::hex << c.position;
    EXPECT_EQ(bars->xOffset, c.xOffset) << std::hex << c.position;
    EXPECT_EQ(bars->yOffset, c.yOffset) << std::hex << c.position;
    bars->Draw();
  }
  // The cue at 48:0 hides the bars but leaves them running for that update; only the next update
  // marks them over.
  EXPECT_GE(bars->frameCopy, 0.0f);
  bars->Update(time, MakeMusicPosition(48, 1));
  EXPECT_EQ(bars->localFrame, Over);
}

TEST_F(BarsEffectTest, AJumpPastSeveralCuesTakesThemOneAtATime) {
  bars->Update(26.0f, MakeMusicPosition(9, 48));
  bars->Update(27.0f, MakeMusicPosition(20, 0));  // past steps 1..3
  EXPECT_FALSE(bars->hidden);
  EXPECT_EQ(bars->xOffset, 0.75f);
  // The row hardly moves between these updates. Each call takes one overdue cue: first shown, then
  // the x change of 14:0, then the y change of 16:0.
  bars->Update(28.0f, MakeMusicPosition(20, 1));
  EXPECT_EQ(bars->xOffset, -0.75f);
  EXPECT_EQ(bars->yOffset, 0.5f);
  bars->Update(29.0f, MakeMusicPosition(20, 2));
  EXPECT_EQ(bars->yOffset, -0.5f);
  // The next cue waits for 22:0, so the step stays at 3.
  EXPECT_EQ(bars->step, 3);
}

}  // namespace
