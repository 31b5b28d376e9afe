#include "demo/ripple_grid_effect.h"

#include <cmath>
#include <new>

#include "demo/random.h"
#include "platform/gl_api.h"

namespace {

const GLfloat kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const GLfloat kGrey[4] = {0.7f, 0.7f, 0.7f, 0.7f};
const GLfloat kFogBlue[4] = {0.2f, 0.6f, 0.9f, 1.0f};

// Sum of the five bump fields at one point.
float BumpSum(const RippleBump (&bumps)[RippleBumpCount], float px, float py) {
  float sum = 0.0f;
  for (const RippleBump& bump : bumps) sum += RippleBumpField(bump, px, py);
  return sum;
}

}  // namespace

float RippleBumpField(const RippleBump& bump, float px, float py) {
  float dx = px - bump.centreX;
  float dy = py - bump.centreY;
  float d2 = dx * dx + dy * dy;
  if (!(d2 < bump.radiusSquared)) return 0.0f;
  float falloff = 1.0f - d2 / bump.radiusSquared;
  return bump.height * falloff * falloff;
}

void StepRippleBump(RippleBump* bump) {
  bump->phase += bump->phaseStep;
  bump->centreX = std::cos(bump->phase) * bump->amplitudeX;
  bump->centreY = std::cos(1.21f * bump->phase) * bump->amplitudeY;
}

RippleGridEffect::RippleGridEffect() { ResetGrid(&grid); }

ResultCode RippleGridEffect::Load() {
  for (RippleBump& bump : bumps) {
    bump.radiusSquared = 0.04f;
    bump.height = 1.5f;
    RandomSeed(static_cast<std::uint32_t>(RandomNext()));
    // The first step replaces the centre; it is drawn all the same, so that
    // the generator's sequence (which the logo shares) stays the show's.
    bump.centreX = static_cast<float>(RandomNext() % 500) * 0.001f - 0.025f;
    bump.centreY = static_cast<float>(RandomNext() % 500) * 0.001f - 0.025f;
    bump.phase = static_cast<float>(RandomNext() % 30000) * 0.0001f;                   // 0 .. 2.9999
    bump.phaseStep = static_cast<float>(RandomNext() % 20000) * 1.6666667e-6f + 0.01f;  // .. 0.0433
    bump.amplitudeX = 0.4f;
    bump.amplitudeY = 0.4f;
  }
  WarmUpDraw(this);  // the flat sheet, lit (and fogged) as the show draws it
  return 0;
}

void RippleGridEffect::Update(float time, MusicPosition newPosition) {
  Effect::Update(time, newPosition);
  frameCopy = localFrame;
  if (frameCopy < 0.0f) return;

  zOffset = RippleStartDistance;
  // While the cue row itself plays, the move start follows the clock, so the
  // sheet stands still until the row ends. A frame that misses the row
  // records it once, on the first update past the cue.
  MusicPosition cue = RecedeCue();
  if (position == cue || (position > cue && !moveStartRecorded)) {
    moveStart = localTime;
    moveStartRecorded = true;
  }
  if (position >= cue) {
    zOffset = RippleStartDistance - (localTime - moveStart) * RippleRecedeUnits / duration;
  }

  // Once per update: the bumps' motion follows the frame rate, not the clock.
  for (RippleBump& bump : bumps) StepRippleBump(&bump);
  ComputeGrid();
}

void RippleGridEffect::ComputeGrid() {
  for (GridRow& row : grid) {
    for (GridVertex& v : row) {
      float s = BumpSum(bumps, v.x, v.y);
      float sx = BumpSum(bumps, v.x + GridNormalStep, v.y);
      float sy = BumpSum(bumps, v.x, v.y + GridNormalStep);
      v.z = 0.2f * s;
      SetGridNormal(&v, s, sx, sy);
    }
  }
}

float RippleGridEffect::TiltDegrees() const { return 30.0f - 60.0f * EffectFraction(*this); }

void RippleGridEffect::Draw() {
  if (frameCopy < 0.0f) return;
  glPushMatrix();
  glTranslatef(0.0f, 0.0f, zOffset);
  glRotatef(TiltDegrees(), -0.9f, 0.707f, 0.0f);
  glDisable(GL_TEXTURE_2D);
  if (variant == Fogged) glEnable(GL_FOG);  // mode, density and colour are the Timeline's

  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 60.0f);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kWhite);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, kWhite);
  DrawStrips(true);
  DrawStrips(false);

  glPopMatrix();
  if (variant == Fogged) glDisable(GL_FOG);
}

// Each grid line (a row, or a column) twice: flattened to half height, then
// at full height, each with its own diffuse colour.
void RippleGridEffect::DrawStrips(bool alongRows) const {
  const GLfloat* echoColour = variant == Fogged ? kFogBlue : kGrey;
  const GLfloat* sheetColour = variant == Fogged ? kFogBlue : kWhite;
  for (int line = 0; line < GridSize; ++line) {
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, echoColour);
    DrawGridLine(grid, line, alongRows, 0.5f);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, sheetColour);
    DrawGridLine(grid, line, alongRows, 1.0f);
  }
}

Effect* CreatePlainRippleGrid() { return new (std::nothrow) RippleGridEffect(); }

Effect* CreateFoggedRippleGrid() {
  RippleGridEffect* effect = new (std::nothrow) RippleGridEffect();
  if (effect != nullptr) effect->variant = RippleGridEffect::Fogged;
  return effect;
}
