// The full-screen pictures' cue list and the final picture's fade on the
// null backend.
#include <gtest/gtest.h>

#include "demo/final_picture_effect.h"
#include "demo/picture_effect.h"
#include "show_effect.h"

namespace {

// The updates feed both a rising show time and a music position, but the expected state depends on
// the position alone. Draw runs in hidden and visible states alike.
TEST(PictureEffect, EachPictureShowsForRowsZeroToThirtyOneOfItsOrder) {
  auto pictures = MakeAsInShow<PictureEffect>(SlotPictures);
  pictures->Load();
  struct Case {
    MusicPosition position;
    bool hidden;
    int picture;  // 2 mime03_s, 1 mime02_s, 0 mime01_s
  };
  // Neighbouring positions cross at most one cue, so a single update per case is enough to reach
  // each state. Hiding leaves the picture index alone: row 32 of order 38 still reports 2, and
  // only the show cue at order 42 changes it to 1.
  const Case cases[] = {
      {MakeMusicPosition(37, 0), true, 2},   {MakeMusicPosition(37, 63), true, 2},
      {MakeMusicPosition(38, 0), false, 2},  {MakeMusicPosition(38, 31), false, 2},
      {MakeMusicPosition(38, 32), true, 2},  {MakeMusicPosition(41, 63), true, 2},
      {MakeMusicPosition(42, 0), false, 1},  {MakeMusicPosition(42, 32), true, 1},
      {MakeMusicPosition(44, 0), false, 0},  {MakeMusicPosition(44, 31), false, 0},
      {MakeMusicPosition(44, 32), true, 0},
  };
  float time = 100.0f;
  for (const Case& c : cases) {
    pictures->Update(time, c.position);
    time += 0.5f;
    // Hidden is not over: the frame stays non-negative between pictures.
    EXPECT_GE(pictures->frameCopy, 0.0f);
    EXPECT_EQ(pictures->hidden, c.hidden) << std::hex << c.position;
    EXPECT_EQ(pictures->picture, c.picture) << std::hex << c.position;
    pictures->Draw();
  }
  EXPECT_TRUE(pictures->loaded);
  // The last hide at row 32 leaves the textures loaded; the update after it ends the effect and
  // releases them.
  pictures->Update(time, MakeMusicPosition(44, 33));
  EXPECT_EQ(pictures->localFrame, Over);
  EXPECT_FALSE(pictures->loaded);
  pictures->Draw();
  // A later update must not push the step beyond the end of the cue list.
  pictures->Update(time + 1.0f, MakeMusicPosition(50, 0));
  EXPECT_EQ(pictures->step, PictureCueCount);
}

TEST(PictureEffect, AJumpPastSeveralCuesTakesThemOneAtATime) {
  auto pictures = MakeAsInShow<PictureEffect>(SlotPictures);
  pictures->Load();
  pictures->Update(100.0f, MakeMusicPosition(37, 0));
  // Order 43 lies past the cues at 38/0, 38/32, 42/0 and 42/32, yet this update takes just the
  // first and shows picture 2.
  pictures->Update(101.0f, MakeMusicPosition(43, 0));  // past steps 1..4
  EXPECT_FALSE(pictures->hidden);
  EXPECT_EQ(pictures->picture, 2);
  pictures->Update(102.0f, MakeMusicPosition(43, 1));
  EXPECT_TRUE(pictures->hidden);
  pictures->Update(103.0f, MakeMusicPosition(43, 2));
  EXPECT_FALSE(pictures->hidden);
  EXPECT_EQ(pictures->picture, 1);
}

TEST(FinalPictureEffect, FadesInQuicklyHoldsThenDarkensToBlack) {
  struct Case {
    float u;     // fraction of 17.58 s
    float fade;  // below 0 GL clamps the colour to black
  };
  // The last three points fall by 1 for every 0.1 of u, e.g. 0.5 at 0.75 and -1 at 0.9.
  const Case cases[] = {{0.0f, 0.0f},  {0.015f, 0.5f}, {0.03f, 1.0f}, {0.5f, 1.0f},
                        {0.75f, 0.5f}, {0.8f, 0.0f},   {0.9f, -1.0f}};
  for (const Case& c : cases) {
    auto picture = MakeAsInShow<FinalPictureEffect>(SlotFinalPicture);
    picture->Load();
    const float start = 140.0f;
    // The trigger update makes show time 140 the zero of the local clock.
    picture->Update(start, MakeMusicPosition(50, 0));
    ASSERT_EQ(picture->localTime, 0.0f);
    picture->Update(start + c.u * 17.58f, MakeMusicPosition(50, 1));
    EXPECT_NEAR(picture->fade, c.fade, 2e-3f) << "u " << c.u;
    picture->Draw();
  }
}

TEST(FinalPictureEffect, EndsAfterItsDurationAndReleasesItsTexture) {
  auto picture = MakeAsInShow<FinalPictureEffect>(SlotFinalPicture);
  picture->Load();
  // One row before the trigger the effect stays unstarted, so its clock counts from 140.5.
  picture->Update(140.0f, MakeMusicPosition(49, 63));
  EXPECT_EQ(picture->localFrame, NotStarted);
  picture->Update(140.5f, MakeMusicPosition(50, 0));
  // 17.5 s and 17.6 s bracket the 17.58 s duration.
  picture->Update(140.5f + 17.5f, MakeMusicPosition(56, 0));
  EXPECT_GE(picture->frameCopy, 0.0f);
  EXPECT_TRUE(picture->loaded);
  picture->Update(140.5f + 17.6f, MakeMusicPosition(56, 1));
  EXPECT_EQ(picture->localFrame, Over);
  EXPECT_FALSE(picture->loaded);
  picture->Draw();
}

}  // namespace
