// The logo's clock, fade and circles on the null backend (textures fail to
// load there, so every draw also runs the path without textures).
#include "demo/logo_effect.h"

#include <gtest/gtest.h>

#include "demo/random.h"
#include "show_effect.h"

namespace {

class LogoEffectTest : public ::testing::Test {
 protected:
  void SetUp() override { RandomSeed(1); }
};

TEST_F(LogoEffectTest, FadesInOverTheFirstTenthAndOutOverTheLast) {
  struct Case {
    float localTime;
    float fade;
  };
  // 23.5 s: u = 0.05, 0.5, 0.95, and the ends of the full-brightness stretch.
  const Case cases[] = {{0.0f, 0.0f},   {1.175f, 0.5f}, {2.35f, 1.0f},
                        {11.75f, 1.0f}, {21.15f, 1.0f}, {22.325f, 0.5f}};
  for (const Case& c : cases) {
    auto logo = MakeAsInShow<LogoEffect>(SlotLogo);
    ASSERT_EQ(logo->Load(), 0);
    logo->Update(c.localTime, 0);
    EXPECT_EQ(logo->localTime, c.localTime);
    EXPECT_NEAR(logo->fade, c.fade, 1e-5f) << "at " << c.localTime << " s";
    logo->Draw();
  }
}

TEST_F(LogoEffectTest, CirclesStartAtTheSamePlacesOnEveryRunAndInRange) {
  LogoEffect first;
  first.Load();
  ASSERT_EQ(first.circles.size(), static_cast<size_t>(LogoCircleCount));
  RandomSeed(1);
  LogoEffect second;
  second.Load();
  for (int i = 0; i < LogoCircleCount; ++i) {
    const CircleSprite& a = first.circles[i];
    const CircleSprite& b = second.circles[i];
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.lastTime, 0.0f);
    EXPECT_GE(a.size, 0.0f);
    EXPECT_LE(a.size, 4.999f);
    for (float coordinate : {a.x, a.y}) {
      EXPECT_GE(coordinate, -0.5f);
      EXPECT_LE(coordinate, 0.499f);
    }
  }
  // Ten reseeds give ten different circles, not one circle ten times.
  EXPECT_NE(first.circles[0].x, first.circles[1].x);
}

TEST_F(LogoEffectTest, FirstStepOnlyRecordsTheTimeThenCirclesGrowTwoPerSecond) {
  auto logo = MakeAsInShow<LogoEffect>(SlotLogo);
  logo->Load();
  for (CircleSprite& circle : logo->circles) circle.size = 1.0f;
  logo->Update(0.5f, 0);
  for (const CircleSprite& circle : logo->circles) {
    EXPECT_EQ(circle.size, 1.0f);
    EXPECT_EQ(circle.lastTime, 0.5f);
  }
  logo->Update(0.75f, 0);
  for (const CircleSprite& circle : logo->circles) EXPECT_FLOAT_EQ(circle.size, 1.5f);
}

TEST_F(LogoEffectTest, CirclePassingSizeFiveMovesAndRestartsInTheSameStep) {
  auto logo = MakeAsInShow<LogoEffect>(SlotLogo);
  logo->Load();
  logo->Update(1.0f, 0);
  for (CircleSprite& circle : logo->circles) circle.size = 1.0f;
  logo->circles[3].size = 4.75f;  // 5.25 after the step: past 5
  logo->circles[4].size = 4.5f;   // exactly 5: not past it

  // The moved circle takes the generator's next two values, x first.
  RandomSeed(777);
  const float expectedX = static_cast<float>(RandomNext() % 1000) * 0.001f - 0.5f;
  const float expectedY = static_cast<float>(RandomNext() % 1000) * 0.001f - 0.5f;
  RandomSeed(777);
  logo->Update(1.25f, 0);

  const CircleSprite& moved = logo->circles[3];
  EXPECT_EQ(moved.size, 0.0f);
  EXPECT_EQ(moved.x, expectedX);
  EXPECT_EQ(moved.y, expectedY);
  EXPECT_EQ(logo->circles[4].size, 5.0f);
  EXPECT_EQ(logo->circles[2].size, 1.5f);
}

TEST_F(LogoEffectTest, EndsAfterItsDurationAndReleasesItsTexturesOnce) {
  auto logo = MakeAsInShow<LogoEffect>(SlotLogo);
  logo->Load();
  logo->Update(23.5f, 0);
  EXPECT_GE(logo->frameCopy, 0.0f);
  EXPECT_TRUE(logo->loaded);
  logo->Update(23.6f, 0);
  EXPECT_EQ(logo->frameCopy, Over);
  EXPECT_FALSE(logo->loaded);
  logo->Draw();  // over: draws nothing, touches no released texture
  logo->Update(30.0f, 0);
  EXPECT_EQ(logo->localFrame, Over);
  EXPECT_EQ(logo->Unload(), 0);
}

}  // namespace
