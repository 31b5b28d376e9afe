#include "demo/wave_grid_effect.h"
#include "platform/gl_api.h"

#include <cmath>
#include <new>

namespace {

const GLfloat kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const GLfloat kGold[4] = {1.0f, 0.749f, 0.1f, 1.0f};

constexpr int StepEnd = 3;   // the cue that ends the effect
constexpr int StepDone = 4;  // every cue taken

// The wave's cosine at a point, before the amplitude and the distance factor.
float WaveCosine(float x, float y) { return std::cos(WaveNumber * std::sqrt(x * x + y * y)); }

}  // namespace

WaveGridEffect::WaveGridEffect() { ResetGrid(&grid); }

ResultCode WaveGridEffect::Load() {
  amplitude = 0.0f;
  step = 0;
  WarmUpDraw(this);
  return 0;
}

void WaveGridEffect::Update(float time, MusicPosition newPosition) {
  Effect::Update(time, newPosition);
  frameCopy = localFrame;
  if (frameCopy < 0.0f) return;

  float dt = localTime - lastTime;
  lastTime = localTime;

  ComputeGrid();

  if (amplitude > 0.0f) {
    amplitude -= dt * WaveDecayPerSecond;
    if (amplitude < 0.0f) amplitude = 0.0f;
  }

  // At most one cue per update, so kicks that one frame passes together
  // land on successive updates.
  if (step < StepEnd && position >= WaveKickCues[step]) {
    amplitude += WaveKick;
    ++step;
  } else if (step == StepEnd && position >= WaveEndCue) {
    // Over from the next update. This update's frame is still drawn, and its
    // turn must not divide by the zeroed duration (an infinite angle leaves
    // the sheet with a matrix of NaNs): it keeps the run's own length.
    turnDuration = duration;
    duration = 0.0f;
    step = StepDone;
  }
}

void WaveGridEffect::ComputeGrid() {
  float a = WaveAmplitudeScale * amplitude;
  for (GridRow& row : grid) {
    for (GridVertex& v : row) {
      float r = std::sqrt(v.x * v.x + v.y * v.y);
      // The shifted points take the factor of the vertex itself.
      float f = r > 0.0f ? 1.0f / r : WaveCentreFactor;
      float h = std::cos(WaveNumber * r) * a * f;
      float hx = WaveCosine(v.x + GridNormalStep, v.y) * a * f;
      float hy = WaveCosine(v.x, v.y + GridNormalStep) * a * f;
      v.z = 0.001f * h;
      SetGridNormal(&v, h, hx, hy);
    }
  }
}

float WaveGridEffect::TurnDegrees() const {
  float fraction = duration > 0.0f ? EffectFraction(*this) : localTime > 0.0f ? localTime / turnDuration : 0.0f;
  return 180.0f * fraction + 10.0f;
}

void WaveGridEffect::Draw() {
  if (frameCopy < 0.0f) return;
  glPushMatrix();
  glTranslatef(0.0f, 0.0f, 1.0f);
  glDisable(GL_TEXTURE_2D);
  glRotatef(TurnDegrees(), 0.0f, -0.25f, 0.7f);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 80.0f);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kWhite);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kGold);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, kWhite);
  DrawStrips(true);
  DrawStrips(false);
  glPopMatrix();
}

void WaveGridEffect::DrawStrips(bool alongRows) const {
  for (int line = 0; line < GridSize; ++line) DrawGridLine(grid, line, alongRows, 1.0f);
}

Effect* CreateWaveGrid() { return new (std::nothrow) WaveGridEffect(); }
