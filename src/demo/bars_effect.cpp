/*
 * Draws two groups of bars whose grey bands swing with time and whose place and visibility follow
 * a cue table. Update advances the four phases and takes the cues; Draw turns the phases into
 * edges through BarsBandEdge and shifts each group by its offset. Load sets the starting state but
 * leaves the shared g_barsLastTime alone.
 */
#include "demo/bars_effect.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "demo/overlay.h"
#include "platform/gl_api.h"

// Must stay in ascending order: Update looks only at the entry at step, so an earlier position
// placed later would have to wait its turn.
const BarsCue kBarsCues[BarsCueCount] = {
    {MakeMusicPosition(10, 0), BarsCue::Show},
    {MakeMusicPosition(14, 0), BarsCue::FlipX},
    {MakeMusicPosition(16, 0), BarsCue::FlipY},
    {MakeMusicPosition(22, 0), BarsCue::Hide},
    {MakeMusicPosition(26, 0), BarsCue::FlipYAndShow},
    {MakeMusicPosition(36, 0), BarsCue::FlipBoth},
    {MakeMusicPosition(48, 0), BarsCue::HideAndEnd},
};

namespace {

// The effect's localTime at the previous update, one value for the program.
float g_barsLastTime = 0.0f;

constexpr float BarsReach = 2.0f;  // beyond the view on every side

void BarsBlue() { glColor3f(0.0f, 0.502f, 0.753f); }
void BarsGrey() { glColor3f(0.753f, 0.753f, 0.753f); }

}  // namespace

// Phase 0 gives 2 x 0.07 + 0.035 = 0.175, phase pi gives 0.035.
float BarsBandEdge(float phase) { return (std::cos(phase) + 1.0f) * 0.07f + 0.035f; }

void ResetBarsShared() { g_barsLastTime = 0.0f; }

Effect* CreateBarsEffect() { return new (std::nothrow) BarsEffect; }

ResultCode BarsEffect::Load() {
  yOffset = BarsStartYOffset;
  xOffset = BarsStartXOffset;
  for (float& p : phase) p = 0.0f;
  hidden = true;
  step = 0;
  return 0;
}

void BarsEffect::Update(float time, MusicPosition newPosition) {
  Effect::Update(time, newPosition);
  frameCopy = localFrame;
  // Negative both before the start and after the end, so phases and cues stand still then.
  if (frameCopy < 0.0f) return;

  float dt = localTime - g_barsLastTime;
  g_barsLastTime = localTime;
  // With 0.5 s since the last update, phase[1] grows by 1.013 x 0.5 = 0.5065.
  for (int i = 0; i < 4; ++i) phase[i] += BarsPhaseSpeeds[i] * dt;

  // If the music jumps to order 20 at step 0, Show, FlipX and FlipY are taken in three successive
  // updates.
  if (step >= BarsCueCount || position < kBarsCues[step].position) return;
  switch (kBarsCues[step].action) {
    case BarsCue::Show:
      hidden = false;
      break;
    case BarsCue::FlipX:
      xOffset = -xOffset;
      break;
    case BarsCue::FlipY:
      yOffset = -yOffset;
      break;
    case BarsCue::Hide:
      hidden = true;
      break;
    case BarsCue::FlipYAndShow:
      yOffset = -yOffset;
      hidden = false;
      break;
    case BarsCue::FlipBoth:
      xOffset = -xOffset;
      yOffset = -yOffset;
      break;
    case BarsCue::HideAndEnd:
      hidden = true;
      duration = 0.0f;  // Over from the next update
      break;
  }
  ++step;
}

void BarsEffect::Draw() {
  if (frameCopy < 0.0f || hidden) return;
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);

  // Band edges sorted so that every quad stays counter-clockwise.
  float a = BarsBandEdge(phase[0]);
  float b = BarsBandEdge(phase[1]);
  glPushMatrix();
  // At -0.5 the group covers y from -0.5 to -0.29.
  glTranslatef(0.0f, yOffset, 0.0f);
  glBegin(GL_QUADS);
  BarsBlue();
  QuadVertices(-BarsReach, BarsFirstLineEnd, BarsReach, 0.0f);
  QuadVertices(-BarsReach, BarsGroupWidth, BarsReach, BarsSecondLineStart);
  BarsGrey();
  QuadVertices(-BarsReach, std::max(a, b), BarsReach, std::min(a, b));
  glEnd();
  glPopMatrix();

  float c = BarsBandEdge(phase[2]);
  float d = BarsBandEdge(phase[3]);
  glPushMatrix();
  glTranslatef(xOffset, 0.0f, 0.0f);
  glBegin(GL_QUADS);
  BarsBlue();
  QuadVertices(0.0f, BarsReach, BarsFirstLineEnd, -BarsReach);
  QuadVertices(BarsSecondLineStart, BarsReach, BarsGroupWidth, -BarsReach);
  BarsGrey();
  // The smaller edge comes first here because it is the left side; in the horizontal group the
  // larger comes first, as the top.
  QuadVertices(std::min(c, d), BarsReach, std::max(c, d), -BarsReach);
  glEnd();
  glPopMatrix();

  glDisable(GL_BLEND);
  // These are set to fixed values, not to what they were before; texturing stays off, so later
  // drawing must enable it itself.
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
}
