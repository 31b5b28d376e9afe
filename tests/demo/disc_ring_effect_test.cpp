// The disc ring's clock, turning and cue list on the null backend.
#include "demo/disc_ring_effect.h"

#include <gtest/gtest.h>

#include "show_effect.h"

namespace {

// As with the bars, shared state is cleared before the effect is made for its slot, and it is
// loaded before any update.
class DiscRingEffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDiscRingShared();
    ring = MakeAsInShow<DiscRingEffect>(SlotDiscRing);
    ring->Load();
  }
  std::unique_ptr<DiscRingEffect> ring;
};

TEST_F(DiscRingEffectTest, TurnsAt75DegreesPerSecondWhetherShownOrNot) {
  // The song from just before the trigger at order 15, row 48 to 2 s after
  // it, at 30 frames per second: hidden until order 16, row 0, shown after.
  const float trigger = SongSecondsAt(15, 48);
  ring->Update(trigger - 0.05f, SongPositionAt(trigger - 0.05f));
  // The extra millisecond keeps float rounding from placing the time on the row before the
  // trigger.
  ring->Update(trigger + 0.001f, SongPositionAt(trigger + 0.001f));
  ASSERT_EQ(ring->localTime, 0.0f);
  EXPECT_EQ(ring->angle, 0.0f);  // dt 0 on the first running update
  EXPECT_TRUE(ring->hidden);

  // The clock starts at the update that saw the trigger, slightly after the trigger itself, so the
  // frame times are measured from there.
  const float start = ring->startTime;
  // Both flags must end up true, or the test would not have covered turning in both states.
  bool wasHidden = false, wasShown = false;
  for (int frame = 1; frame <= 60; ++frame) {
    // Computed from the frame number instead of summed, so rounding errors do not pile up. Frame
    // 60 is 2 s, and 2 s at 75 degrees per second gives 150.
    float time = start + static_cast<float>(frame) / 30.0f;
    ring->Update(time, SongPositionAt(time));
    (ring->hidden ? wasHidden : wasShown) = true;
    ring->Draw();
  }
  EXPECT_TRUE(wasHidden);
  EXPECT_TRUE(wasShown);
  EXPECT_NEAR(ring->localTime, 2.0f, 1e-4f);
  EXPECT_NEAR(ring->angle, 150.0f, 0.01f);
}

TEST_F(DiscRingEffectTest, CueListShowsHidesAddsDiscsAndMirrorsOneStepPerUpdate) {
  struct Case {
    MusicPosition position;
    bool hidden;
    int count;
    float x, y;
  };
  // The rows share one effect and must stay in order. The position 47:63 checks that the cue of
  // 48:0 does not come a row early.
  const Case cases[] = {
      {MakeMusicPosition(15, 48), true, 2, 0.15f, 0.15f},
      {MakeMusicPosition(16, 0), false, 2, 0.15f, 0.15f},
      {MakeMusicPosition(22, 0), true, 2, 0.15f, 0.15f},
      {MakeMusicPosition(26, 0), false, 3, 0.15f, -0.15f},
      {MakeMusicPosition(34, 0), false, 4, 0.15f, -0.15f},
      {MakeMusicPosition(36, 0), false, 4, -0.15f, 0.15f},
      {MakeMusicPosition(47, 63), false, 4, -0.15f, 0.15f},
      {MakeMusicPosition(48, 0), true, 4, -0.15f, 0.15f},
  };
  float time = 42.0f;
  for (const Case& c : cases) {
    ring->Update(time, c.position);
    time += 1.0f;
    EXPECT_EQ(ring->hidden, c.hidden) << std::hex << c.position;
    EXPECT_EQ(ring->count, c.count) << std::hex << c.position;
    EXPECT_EQ(ring->x, c.x) << std::hex << c.position;
    EXPECT_EQ(ring->y, c.y) << std::hex << c.position;
    ring->Draw();
  }
  EXPECT_TRUE(ring->loaded);
  ring->Update(time, MakeMusicPosition(48, 1));
  EXPECT_EQ(ring->localFrame, Over);
  EXPECT_FALSE(ring->loaded);  // the texture went with the end
  // Drawing after the end has to be harmless although the texture is gone.
  ring->Draw();
  ring->Update(time + 1.0f, MakeMusicPosition(50, 0));
  // Once the cues are used up, the step stays at their count, however far the song goes on.
  EXPECT_EQ(ring->step, DiscRingCueCount);
}

TEST_F(DiscRingEffectTest, AJumpPastSeveralCuesTakesThemOneAtATime) {
  ring->Update(42.0f, MakeMusicPosition(15, 48));
  ring->Update(43.0f, MakeMusicPosition(35, 0));  // past steps 1..4
  // The jump passes the cues at 16:0, 22:0, 26:0 and 34:0. This update takes only the first, so
  // the ring is shown with two discs although the song is already past the others.
  EXPECT_FALSE(ring->hidden);
  EXPECT_EQ(ring->count, 2);
  ring->Update(44.0f, MakeMusicPosition(35, 1));
  EXPECT_TRUE(ring->hidden);
  ring->Update(45.0f, MakeMusicPosition(35, 2));
  EXPECT_EQ(ring->count, 3);
  ring->Update(46.0f, MakeMusicPosition(35, 3));
  EXPECT_EQ(ring->count, 4);
  // The fifth cue waits for 36:0, which row 35:3 has not reached.
  EXPECT_EQ(ring->step, 4);
}

}  // namespace
