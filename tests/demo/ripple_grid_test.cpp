// The ripple grid's math without a GL context (its GL calls then do
// nothing): the bump draws, the bump field, the sheet's heights and normals,
// the tilt and the recede, with and without the exact cue row.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "demo/random.h"
#include "demo/ripple_grid_effect.h"
#include "demo/timeline.h"

namespace {

constexpr MusicPosition Start = MakeMusicPosition(6, 0);

// A plain sheet as the Timeline sets it up, already triggered at show time 0.
std::unique_ptr<RippleGridEffect> StartedSheet(int variant, float duration) {
  auto sheet = std::make_unique<RippleGridEffect>();
  sheet->variant = variant;
  sheet->SetTiming(0.0f, duration, 30.0f);
  sheet->triggerPosition = variant == RippleGridEffect::Fogged ? MakeMusicPosition(48, 0) : Start;
  sheet->Load();
  sheet->Update(0.0f, sheet->triggerPosition);
  return sheet;
}

// Five bumps that stand still at the origin: a single dome of five times the
// height, centred on row 15, column 15.
void StackBumpsAtOrigin(RippleGridEffect* sheet) {
  for (RippleBump& bump : sheet->bumps) {
    bump = RippleBump{};
    bump.radiusSquared = 0.04f;
    bump.height = 1.5f;
  }
}

TEST(RippleGridLoad, DrawsEveryBumpFromTheSharedGeneratorInTurn) {
  RandomSeed(1);
  RippleGridEffect plain;
  RippleGridEffect fogged;
  plain.Load();
  fogged.Load();
  // Per bump: reseed with a draw, then centre x, centre y, phase, phase step.
  struct Expected {
    const RippleBump& bump;
    int cx, cy, phase, step;  // the draws, reduced
  };
  const Expected expected[] = {
      {plain.bumps[0], 172, 420, 5, 5992},   {plain.bumps[1], 374, 471, 6419, 7150},
      {plain.bumps[4], 282, 310, 1473, 1295}, {fogged.bumps[0], 467, 128, 24088, 14489},
      {fogged.bumps[4], 350, 458, 28638, 4475},
  };
  for (const Expected& e : expected) {
    EXPECT_FLOAT_EQ(e.bump.centreX, e.cx * 0.001f - 0.025f);
    EXPECT_FLOAT_EQ(e.bump.centreY, e.cy * 0.001f - 0.025f);
    EXPECT_FLOAT_EQ(e.bump.phase, e.phase * 0.0001f);
    EXPECT_FLOAT_EQ(e.bump.phaseStep, e.step * 1.6666667e-6f + 0.01f);
    EXPECT_EQ(e.bump.amplitudeX, 0.4f);
    EXPECT_EQ(e.bump.amplitudeY, 0.4f);
    EXPECT_EQ(e.bump.radiusSquared, 0.04f);
    EXPECT_EQ(e.bump.height, 1.5f);
  }
}

TEST(RippleGridBump, FieldIsASmoothDomeAndTheStepFollowsItsPath) {
  RippleBump bump{};
  bump.centreX = 0.1f;
  bump.centreY = -0.2f;
  bump.radiusSquared = 0.04f;
  bump.height = 1.5f;
  struct Case {
    float dx, dy, field;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 1.5f},                // peak
      {0.1f, 0.0f, 1.5f * 0.5625f},      // half the radius: (1 - 1/4)^2
      {0.0f, -0.1f, 1.5f * 0.5625f},
      {0.15f, 0.15f, 0.0f},              // outside the radius
      {0.25f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(RippleBumpField(bump, 0.1f + c.dx, -0.2f + c.dy), c.field, 1e-5f)
        << c.dx << ", " << c.dy;
  }

  bump.amplitudeX = 0.4f;
  bump.amplitudeY = 0.3f;
  bump.phase = 1.0f;
  bump.phaseStep = 0.5f;
  StepRippleBump(&bump);
  EXPECT_FLOAT_EQ(bump.phase, 1.5f);
  EXPECT_NEAR(bump.centreX, std::cos(1.5) * 0.4, 1e-6);
  EXPECT_NEAR(bump.centreY, std::cos(1.21 * 1.5) * 0.3, 1e-6);
}

TEST(RippleGridSheet, HeightsAndNormalsOfAStackedDome) {
  auto sheet = StartedSheet(RippleGridEffect::Plain, 11.71f);
  StackBumpsAtOrigin(sheet.get());
  sheet->Update(0.1f, Start);

  struct Case {
    int row, column;
    float z, nx, ny, nz;
  };
  const Case cases[] = {
      // The peak: 0.2 x five heights of 1.5. Its forward differences see the
      // dome fall off on both sides, so the normal leans towards +x and +y.
      {15, 15, 1.5f, 0.33129f, 0.33129f, 0.88345f},
      // Half the radius out along +y: the dome falls away outwards.
      {15, 18, 0.84375f, 0.00499f, 0.99983f, 0.01775f},
      // Half the radius out along -x: the slope faces -x.
      {12, 15, 0.84375f, -0.99983f, 0.00499f, 0.01775f},
      // Far from the dome: flat.
      {0, 0, 0.0f, 0.0f, 0.0f, 1.0f},
      {29, 3, 0.0f, 0.0f, 0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    const GridVertex& v = sheet->grid[c.row][c.column];
    EXPECT_NEAR(v.z, c.z, 1e-5f) << "row " << c.row << " column " << c.column;
    EXPECT_NEAR(v.nx, c.nx, 2e-3f) << "row " << c.row << " column " << c.column;
    EXPECT_NEAR(v.ny, c.ny, 2e-3f) << "row " << c.row << " column " << c.column;
    EXPECT_NEAR(v.nz, c.nz, 2e-3f) << "row " << c.row << " column " << c.column;
  }
  // x and y never move.
  EXPECT_EQ(sheet->grid[15][15].x, 0.0f);
  EXPECT_EQ(sheet->grid[15][15].y, 0.0f);
  EXPECT_FLOAT_EQ(sheet->grid[0][29].x, -0.5f);
  EXPECT_FLOAT_EQ(sheet->grid[0][29].y, 29.0f / 30.0f - 0.5f);
}

TEST(RippleGridSheet, VerticesAwayFromEveryBumpAreFlatAndFaceUp) {
  RandomSeed(1);
  auto sheet = StartedSheet(RippleGridEffect::Plain, 11.71f);
  for (int update = 1; update <= 40; ++update) sheet->Update(update / 30.0f, Start);

  int far = 0;
  int raised = 0;
  for (const GridRow& row : sheet->grid) {
    for (const GridVertex& v : row) {
      float nearest = 1e9f;
      for (const RippleBump& bump : sheet->bumps) {
        nearest = std::fmin(nearest, std::hypot(v.x - bump.centreX, v.y - bump.centreY));
      }
      // The normal also looks 0.001 along x and y: leave that much room.
      if (nearest > 0.2f + 0.0015f) {
        ++far;
        EXPECT_EQ(v.z, 0.0f);
        EXPECT_EQ(v.nx, 0.0f);
        EXPECT_EQ(v.ny, 0.0f);
        EXPECT_EQ(v.nz, 1.0f);
      } else if (nearest < 0.19f) {
        ++raised;
        EXPECT_GT(v.z, 0.0f);
        EXPECT_LT(v.nz, 1.0f);
      }
    }
  }
  EXPECT_GT(far, 100);
  EXPECT_GT(raised, 20);
}

TEST(RippleGridMotion, TiltsFromThirtyToMinusThirtyDegrees) {
  auto sheet = StartedSheet(RippleGridEffect::Plain, 11.71f);
  EXPECT_EQ(sheet->zOffset, 1.2f);
  EXPECT_EQ(sheet->TiltDegrees(), 30.0f);
  sheet->Update(11.71f / 2.0f, Start);
  EXPECT_NEAR(sheet->TiltDegrees(), 0.0f, 1e-4f);
  sheet->Update(11.71f, MakeMusicPosition(9, 0));
  EXPECT_NEAR(sheet->TiltDegrees(), -30.0f, 1e-4f);
  EXPECT_EQ(sheet->zOffset, 1.2f);  // no recede before its cue
  sheet->Update(11.75f, MakeMusicPosition(9, 1));
  EXPECT_EQ(sheet->localFrame, Over);
}

struct Frame {
  float time;
  MusicPosition position;
};

struct RecedeCase {
  const char* name;
  int variant;
  float duration;
  std::vector<Frame> frames;  // after the trigger frame at time 0
  float moveStart;            // expected after the last frame
};

TEST(RippleGridMotion, RecedesFromWhereTheSheetStandsWhenTheCueIsFirstSeen) {
  const MusicPosition p10 = PlainRecedeCue;
  const MusicPosition p49 = FoggedRecedeCue;
  const RecedeCase cases[] = {
      {"exact cue row", RippleGridEffect::Plain, 11.71f,
       {{10.7f, MakeMusicPosition(9, 63)}, {10.8f, p10}, {11.2f, p10 + 9}, {11.5f, p10 + 16}}, 10.8f},
      // Every frame of the cue row moves the start: the sheet waits for the row to end.
      {"cue row seen twice", RippleGridEffect::Plain, 11.71f,
       {{10.8f, p10}, {10.82f, p10}, {11.5f, p10 + 16}}, 10.82f},
      // A slow frame jumps from the last row of order 9 into order 10.
      {"cue row missed", RippleGridEffect::Plain, 11.71f,
       {{10.7f, MakeMusicPosition(9, 63)}, {10.9f, p10 + 3}, {11.5f, p10 + 16}}, 10.9f},
      {"fogged, cue row missed", RippleGridEffect::Fogged, 13.0f,
       {{2.6f, MakeMusicPosition(48, 63)}, {2.9f, p49 + 5}, {6.0f, MakeMusicPosition(50, 6)}}, 2.9f},
  };
  for (const RecedeCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto sheet = StartedSheet(c.variant, c.duration);
    const MusicPosition cue = sheet->RecedeCue();
    bool receding = false;
    float lastZ = sheet->zOffset;
    for (const Frame& frame : c.frames) {
      sheet->Update(frame.time, frame.position);
      if (frame.position < cue) {
        EXPECT_EQ(sheet->zOffset, 1.2f) << "at " << frame.time;
      } else if (!receding) {
        EXPECT_EQ(sheet->zOffset, 1.2f) << "the first frame at or past the cue stays put";
        receding = true;
      } else {
        EXPECT_LE(sheet->zOffset, lastZ) << "at " << frame.time;
      }
      lastZ = sheet->zOffset;
    }
    EXPECT_FLOAT_EQ(sheet->moveStart, c.moveStart);
    const float lastTime = c.frames.back().time;
    EXPECT_NEAR(sheet->zOffset, 1.2f - (lastTime - c.moveStart) * 10.0f / c.duration, 1e-5f);
  }
}

TEST(RippleGridMotion, EachInstanceRecedesOnItsOwnClock) {
  // The plain sheet recedes from its local 10.8 s; the fogged one, started
  // much later, must not take that time as its own.
  auto plain = StartedSheet(RippleGridEffect::Plain, 11.71f);
  plain->Update(10.8f, PlainRecedeCue);
  auto fogged = StartedSheet(RippleGridEffect::Fogged, 13.0f);
  fogged->Update(2.0f, FoggedRecedeCue + 2);
  EXPECT_EQ(fogged->zOffset, 1.2f);
  fogged->Update(3.3f, FoggedRecedeCue + 32);
  EXPECT_NEAR(fogged->zOffset, 1.2f - 1.3f * 10.0f / 13.0f, 1e-5f);
  EXPECT_FLOAT_EQ(plain->moveStart, 10.8f);
}

TEST(RippleGridTimeline, TheShowHasThePlainAndTheFoggedSheet) {
  Timeline show;
  auto* plain = dynamic_cast<RippleGridEffect*>(show.Slot(SlotRippleGrid1));
  auto* fogged = dynamic_cast<RippleGridEffect*>(show.Slot(SlotRippleGrid2));
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(fogged, nullptr);
  EXPECT_EQ(plain->variant, RippleGridEffect::Plain);
  EXPECT_EQ(fogged->variant, RippleGridEffect::Fogged);
  EXPECT_EQ(plain->RecedeCue(), 0xA0000);
  EXPECT_EQ(fogged->RecedeCue(), 0x310000);
}

}  // namespace
