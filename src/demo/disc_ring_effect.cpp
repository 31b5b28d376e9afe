/*
 * Draws a turning ring of textured discs and changes it by a cue table. Load fetches the texture
 * and resets the ring, Update turns it, takes at most one cue and frees the texture after the end,
 * and Draw places the discs from count, angle, x and y.
 */
#include "demo/disc_ring_effect.h"

#include <new>

#include "demo/overlay.h"

// Must stay in ascending order, since only the entry at step is tested.
const DiscRingCue kDiscRingCues[DiscRingCueCount] = {
    {MakeMusicPosition(16, 0), DiscRingCue::Show},
    {MakeMusicPosition(22, 0), DiscRingCue::Hide},
    {MakeMusicPosition(26, 0), DiscRingCue::FlipYShowAndAddDisc},
    {MakeMusicPosition(34, 0), DiscRingCue::AddDisc},
    {MakeMusicPosition(36, 0), DiscRingCue::FlipBoth},
    {MakeMusicPosition(48, 0), DiscRingCue::HideAndEnd},
};

namespace {
// The effect's localTime at the previous update, one value for the program.
float g_discRingLastTime = 0.0f;
}  // namespace

void ResetDiscRingShared() { g_discRingLastTime = 0.0f; }

Effect* CreateDiscRingEffect() { return new (std::nothrow) DiscRingEffect; }

ResultCode DiscRingEffect::Load() {
  texture = LoadOverlayTexture("darkdisc.png", KeepImageAlpha);
  // Set even when loading failed; glDeleteTextures ignores the name 0.
  loaded = true;
  step = 0;
  x = DiscRingStartCentre;
  y = DiscRingStartCentre;
  angle = 0.0f;
  hidden = true;
  count = DiscRingStartCount;
  return 0;
}

void DiscRingEffect::Update(float time, MusicPosition newPosition) {
  Effect::Update(time, newPosition);
  frameCopy = localFrame;
  if (frameCopy < 0.0f) {
    // NotStarted (-1) is not below -1 and returns here; Over (-2) passes once, while loaded is
    // still true.
    if (!(frameCopy < -1.0f && loaded)) return;
    glDeleteTextures(1, &texture);
    loaded = false;
    // The rest of this update still runs, but nothing of it is drawn.
  }

  float dt = localTime - g_discRingLastTime;
  g_discRingLastTime = localTime;
  angle += DiscRingDegreesPerSecond * dt;

  if (step >= DiscRingCueCount || position < kDiscRingCues[step].position) return;
  switch (kDiscRingCues[step].action) {
    case DiscRingCue::Show:
      hidden = false;
      break;
    case DiscRingCue::Hide:
      hidden = true;
      break;
    case DiscRingCue::FlipYShowAndAddDisc:
      hidden = false;
      y = -y;
      // Draw spaces the discs by count, so adding one moves the others: 180 degrees apart for two,
      // 120 for three, 90 for four.
      ++count;
      break;
    case DiscRingCue::AddDisc:
      ++count;
      break;
    case DiscRingCue::FlipBoth:
      x = -x;
      y = -y;
      break;
    case DiscRingCue::HideAndEnd:
      hidden = true;
      // The base Update finds any elapsed time above 0 to be past the end and sets localFrame to
      // Over, which leads to the release above.
      duration = 0.0f;  // Over from the next update
      break;
  }
  ++step;
}

void DiscRingEffect::Draw() {
  if (frameCopy < 0.0f || hidden) return;
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // White leaves the texture's own colours unchanged under GL_MODULATE.
  glColor3f(1.0f, 1.0f, 1.0f);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  glPushMatrix();
  glTranslatef(x, y, 0.0f);
  // Rotating after the translation turns the ring about its own centre, not about the middle of
  // the view.
  glRotatef(angle, 0.0f, 0.0f, 1.0f);
  // Disc i's centre lies 0.389 (0.275 x sqrt 2) from the ring's centre, at
  // 45 + i x 360 / count + angle degrees.
  for (int i = 0; texture != 0 && i < count; ++i) {
    glPushMatrix();
    glRotatef(static_cast<float>(i) * 360.0f / static_cast<float>(count), 0.0f, 0.0f, 1.0f);
    glTranslatef(DiscOffset, DiscOffset, 0.0f);
    DrawTexturedQuad(DiscHalfSize, DiscHalfSize);
    glPopMatrix();
  }
  glPopMatrix();

  glDisable(GL_BLEND);
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
}
