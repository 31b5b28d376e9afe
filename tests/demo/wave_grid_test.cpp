// The wave grid's math without a GL context (its GL calls then do nothing):
// heights and normals of the wave, the centre factor, the kicks and their
// decay, the end cue and the turn.
#include <gtest/gtest.h>

#include <memory>

#include "demo/timeline.h"
#include "demo/wave_grid_effect.h"

namespace {

constexpr MusicPosition Start = MakeMusicPosition(22, 0);
constexpr MusicPosition FirstKick = MakeMusicPosition(24, 22);

// A wave grid as the Timeline sets it up, already triggered at show time 0.
std::unique_ptr<WaveGridEffect> StartedWave() {
  auto wave = std::make_unique<WaveGridEffect>();
  wave->SetTiming(0.0f, 15.0f, 30.0f);
  wave->triggerPosition = Start;
  wave->Load();
  wave->Update(0.0f, Start);
  return wave;
}

void ExpectFlat(const WaveGridEffect& wave) {
  for (const GridRow& row : wave.grid) {
    for (const GridVertex& v : row) {
      ASSERT_EQ(v.z, 0.0f) << v.x << ", " << v.y;
      ASSERT_EQ(v.nx, 0.0f);
      ASSERT_EQ(v.ny, 0.0f);
      ASSERT_EQ(v.nz, 1.0f);
    }
  }
}

TEST(WaveGridSheet, FlatUntilTheFirstKickAndTheKickUpdateItselfStillFlat) {
  auto wave = StartedWave();
  ExpectFlat(*wave);
  wave->Update(5.0f, MakeMusicPosition(24, 21));
  ExpectFlat(*wave);
  // The grid of an update uses the amplitude from before its kick.
  wave->Update(5.1f, FirstKick);
  ExpectFlat(*wave);
  EXPECT_EQ(wave->amplitude, 0.5f);
}

TEST(WaveGridSheet, HeightsAndNormalsAtAmplitudeOneHalf) {
  auto wave = StartedWave();
  wave->Update(5.1f, FirstKick);
  wave->Update(5.1f, FirstKick + 1);  // no time passed: the amplitude is still 0.5
  ASSERT_EQ(wave->amplitude, 0.5f);

  struct Case {
    int row, column;
    float z, nx, ny, nz;
  };
  const Case cases[] = {
      // The centre takes the factor 0.015 instead of 1/r.
      {15, 15, 0.00025f, 0.07163f, 0.07163f, 0.99486f},
      // r = 1/30: cos(0.8) x 33.333336 x 0.5 x 30 x 0.001. The wave falls
      // away from the centre, so the normal faces outwards.
      {16, 15, 0.34835f, 0.99989f, 0.01483f, 0.00011f},
      {14, 15, 0.34835f, -0.99989f, 0.01483f, 0.00011f},
      {15, 16, 0.34835f, 0.01483f, 0.99989f, 0.00011f},
      {15, 14, 0.34835f, 0.01483f, -0.99989f, 0.00011f},
  };
  for (const Case& c : cases) {
    const GridVertex& v = wave->grid[c.row][c.column];
    EXPECT_NEAR(v.z, c.z, 1e-4f * c.z) << "row " << c.row << " column " << c.column;
    EXPECT_NEAR(v.nx, c.nx, 1e-3f) << "row " << c.row << " column " << c.column;
    EXPECT_NEAR(v.ny, c.ny, 1e-3f) << "row " << c.row << " column " << c.column;
    EXPECT_NEAR(v.nz, c.nz, 1e-3f) << "row " << c.row << " column " << c.column;
  }
  // Every ring of the same radius rises alike: the corners are mirror images.
  EXPECT_FLOAT_EQ(wave->grid[15][0].z, wave->grid[0][15].z);
  EXPECT_FLOAT_EQ(wave->grid[10][15].z, wave->grid[15][10].z);
}

TEST(WaveGridKicks, DecayOneUnitPerSecondAndAddUp) {
  auto wave = StartedWave();
  struct Step {
    float time;
    MusicPosition position;
    float amplitude;  // after the update
  };
  // Kicks at 24:22, 25:22 and 25:46, then the end at 26:0; one frame that
  // passes two cues takes them on successive updates.
  const Step steps[] = {
      {5.0f, FirstKick, 0.5f},
      {5.2f, FirstKick + 8, 0.3f},
      {5.4f, MakeMusicPosition(25, 22), 0.6f},  // 0.5 - 0.4 + 0.5
      {6.4f, MakeMusicPosition(25, 40), 0.0f},  // decays to 0, not below
      {6.5f, MakeMusicPosition(26, 0), 0.5f},   // the third kick only
  };
  for (const Step& step : steps) {
    wave->Update(step.time, step.position);
    EXPECT_NEAR(wave->amplitude, step.amplitude, 1e-5f) << "at " << step.time;
  }
  EXPECT_EQ(wave->duration, 15.0f);
  wave->Update(6.6f, MakeMusicPosition(26, 1));
  EXPECT_NEAR(wave->amplitude, 0.4f, 1e-5f);
  EXPECT_EQ(wave->duration, 0.0f);
  wave->Update(6.7f, MakeMusicPosition(26, 2));
  EXPECT_EQ(wave->localFrame, Over);
}

TEST(WaveGridKicks, TheGridUsesTheAmplitudeBeforeTheDecay) {
  auto wave = StartedWave();
  wave->amplitude = 0.5f;
  wave->Update(0.2f, MakeMusicPosition(22, 8));
  EXPECT_NEAR(wave->grid[16][15].z, 0.34835f, 2e-5f);
  EXPECT_NEAR(wave->amplitude, 0.3f, 1e-6f);
  wave->Update(0.3f, MakeMusicPosition(22, 10));
  EXPECT_NEAR(wave->grid[16][15].z, 0.34835f * 0.6f, 2e-5f);
}

TEST(WaveGridLife, TurnsHalfARevolutionAndEndsAtOrderTwentySix) {
  auto wave = StartedWave();
  EXPECT_EQ(wave->TurnDegrees(), 10.0f);
  wave->Update(7.5f, MakeMusicPosition(24, 0));
  EXPECT_NEAR(wave->TurnDegrees(), 100.0f, 1e-4f);

  // A jump past every cue: three kicks on three updates, then the end.
  for (int row = 0; row < 3; ++row) wave->Update(7.6f + row * 0.1f, MakeMusicPosition(26, row));
  EXPECT_EQ(wave->duration, 15.0f);
  wave->Update(7.9f, MakeMusicPosition(26, 3));
  EXPECT_EQ(wave->duration, 0.0f);
  EXPECT_GE(wave->localFrame, 0.0f);
  // That frame is still drawn, turned as the clock says, not by an infinite angle.
  EXPECT_NEAR(wave->TurnDegrees(), 180.0f * 7.9f / 15.0f + 10.0f, 1e-3f);
  wave->Update(8.0f, MakeMusicPosition(26, 4));
  EXPECT_EQ(wave->localFrame, Over);

  // Without the end cue the clock ends it after 15 s, turned by 190 degrees.
  auto unended = StartedWave();
  unended->Update(15.0f, MakeMusicPosition(24, 0));
  EXPECT_NEAR(unended->TurnDegrees(), 190.0f, 1e-4f);
  unended->Update(15.05f, MakeMusicPosition(24, 1));
  EXPECT_EQ(unended->localFrame, Over);
}

TEST(WaveGridTimeline, TheShowHasTheWaveGrid) {
  Timeline show;
  EXPECT_NE(dynamic_cast<WaveGridEffect*>(show.Slot(SlotWaveGrid)), nullptr);
}

}  // namespace
