#include "demo/flash_effect.h"

#include <new>

#include "demo/overlay.h"
#include "platform/gl_api.h"

const MusicPosition kFlashCues[FlashCueCount] = {
    MakeMusicPosition(10, 0), MakeMusicPosition(14, 0),  MakeMusicPosition(16, 0),
    MakeMusicPosition(22, 0), MakeMusicPosition(26, 0),  MakeMusicPosition(34, 0),
    MakeMusicPosition(36, 0), MakeMusicPosition(38, 0),  MakeMusicPosition(38, 32),
    MakeMusicPosition(42, 0), MakeMusicPosition(42, 32), MakeMusicPosition(44, 0),
    MakeMusicPosition(44, 32), MakeMusicPosition(48, 0)};

namespace {
// One set for the program: seconds of the effect's local time, and whether
// any cue has been taken yet.
float g_flashStart = 0.0f;
float g_flashEnd = 0.0f;
int g_flashSeen = 0;
}  // namespace

void ResetFlashShared() {
  g_flashStart = 0.0f;
  g_flashEnd = 0.0f;
  g_flashSeen = 0;
}

Effect* CreateFlashEffect() { return new (std::nothrow) FlashEffect; }

ResultCode FlashEffect::Load() {
  intensity = -1.0f;
  nextCue = 0;
  return 0;
}

void FlashEffect::Update(float time, MusicPosition newPosition) {
  Effect::Update(time, newPosition);
  frameCopy = localFrame;
  if (frameCopy < 0.0f) return;

  if (nextCue < FlashCueCount && position >= kFlashCues[nextCue]) {
    g_flashStart = localTime;
    g_flashEnd = localTime + FlashSeconds;
    g_flashSeen = 1;
    ++nextCue;
    // Over from the next update on: the last cue's flash shows for one frame.
    if (nextCue >= FlashCueCount) duration = 0.0f;
  }

  if (g_flashSeen != 0) {
    intensity = 1.0f - (localTime - g_flashStart) / (g_flashEnd - g_flashStart);
  } else {
    intensity = -1.0f;
  }
}

void FlashEffect::Draw() {
  if (frameCopy < 0.0f || intensity < 0.0f) return;
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glColor3f(intensity, intensity, intensity);
  // Larger than the view; drawn with the timeline's view matrix.
  glBegin(GL_QUADS);
  QuadVertices(-1.4666667f, 1.1f, 1.4666667f, -1.1f);
  glEnd();
  glDisable(GL_BLEND);
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
}
