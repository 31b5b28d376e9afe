// The flashes' cue list and intensity on the null backend.
#include "demo/flash_effect.h"

#include <gtest/gtest.h>

#include "show_effect.h"

namespace {

// The tests drive a FlashEffect through Update with hand-picked times and song positions and read
// back its cue index and intensity. Each one starts from a newly made and loaded effect, with
// ResetFlashShared called before it is built. Reaching a cue advances nextCue by one and sets the
// intensity to 1, after which it falls with time until the next cue.
class FlashEffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFlashShared();
    flash = MakeAsInShow<FlashEffect>(SlotFlash);
    flash->Load();
  }
  std::unique_ptr<FlashEffect> flash;
};

TEST_F(FlashEffectTest, DarkUntilTheFirstCueThenFadesOverAThirdOfASecond) {
  flash->Update(0.0f, 0);
  // Row 9:63 is the last before the first cue at 10:0.
  flash->Update(27.0f, MakeMusicPosition(9, 63));
  EXPECT_LT(flash->intensity, 0.0f);

  const float cue = 27.25f;
  flash->Update(cue, MakeMusicPosition(10, 0));
  EXPECT_EQ(flash->nextCue, 1);
  EXPECT_EQ(flash->intensity, 1.0f);
  flash->Draw();

  struct Case {
    float after;
    float intensity;
  };
  // The intensity is 1 - after / 0.33, so 0.165 s gives 0.5. Adding the offset to 27.25 rounds,
  // hence the tolerance.
  const Case cases[] = {{0.165f, 0.5f}, {0.33f, 0.0f}};
  for (const Case& c : cases) {
    flash->Update(cue + c.after, MakeMusicPosition(10, 4));
    EXPECT_NEAR(flash->intensity, c.intensity, 1e-4f) << c.after << " s after the cue";
  }
  // More than 0.33 s after the cue: negative, nothing is drawn.
  flash->Update(cue + 0.4f, MakeMusicPosition(10, 9));
  EXPECT_LT(flash->intensity, 0.0f);
  EXPECT_EQ(flash->nextCue, 1);
  flash->Draw();
}

TEST_F(FlashEffectTest, AJumpPastSeveralCuesTakesOnePerUpdateEachRestartingTheFlash) {
  flash->Update(1.0f, 0);
  for (int expected = 1; expected <= 8; ++expected) {
    // Updates are 0.2 s apart, shorter than the fade: without a restart the intensity would be
    // about 0.39 instead of 1.
    float time = 100.0f + 0.2f * static_cast<float>(expected);
    flash->Update(time, MakeMusicPosition(38, 40));  // past cues 0..8
    EXPECT_EQ(flash->nextCue, expected);
    EXPECT_EQ(flash->intensity, 1.0f) << "cue " << expected - 1;
  }
  flash->Update(102.0f, MakeMusicPosition(38, 41));
  EXPECT_EQ(flash->nextCue, 9);  // 42, 0 is not reached
}

TEST_F(FlashEffectTest, LastCueIsDrawnForOneFrameAndTheEffectIsOverOnTheNext) {
  flash->Update(1.0f, 0);
  // Stepping exactly onto each cue uses up all but the last.
  for (int cue = 0; cue < FlashCueCount - 1; ++cue) {
    flash->Update(2.0f + static_cast<float>(cue), kFlashCues[cue]);
  }
  ASSERT_EQ(flash->nextCue, FlashCueCount - 1);
  flash->Update(130.0f, MakeMusicPosition(48, 0));
  EXPECT_EQ(flash->nextCue, FlashCueCount);
  EXPECT_GE(flash->frameCopy, 0.0f);  // this frame still draws the flash
  EXPECT_EQ(flash->intensity, 1.0f);
  flash->Draw();

  flash->Update(130.033f, MakeMusicPosition(48, 1));
  EXPECT_EQ(flash->localFrame, Over);
  EXPECT_LT(flash->frameCopy, 0.0f);
  flash->Update(200.0f, MakeMusicPosition(55, 0));
  EXPECT_EQ(flash->nextCue, FlashCueCount);  // never reads past the table
}

}  // namespace
