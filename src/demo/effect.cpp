#include "demo/effect.h"
#include "platform/gl_api.h"

#include <cmath>

Effect::Effect() {
  SetTiming(0.0f, Forever, 30.0f);
  previousPosition = 0;
  position = 0;
  triggerPosition = -1;
}

ResultCode Effect::Load() { return 0; }
ResultCode Effect::Unload() { return 0; }
void Effect::Draw() {}

void Effect::SetTiming(float startTime_, float duration_, float frameRate_) {
  startTime = startTime_;
  duration = duration_;
  frameRate = frameRate_;
  localTime = 0.0f;
  localFrame = 0.0f;
}

void Effect::Update(float time, MusicPosition newPosition) {
  // The comparison is against the position from two updates back: the stored
  // position moves to previousPosition only after the test.
  positionChanged = newPosition != previousPosition;
  previousPosition = position;
  position = newPosition;

  if (triggerPosition > 0) {
    if (positionChanged && position >= triggerPosition) {
      triggerPosition = -1;
      startTime = time;
      localTime = 0.0f;
      localFrame = 0.0f;
    } else {
      localTime = NotStarted;
      localFrame = NotStarted;
    }
    return;
  }

  float d = time - startTime;
  if (!(d <= duration)) {  // also a difference that is not a number
    localTime = Over;
    localFrame = Over;
  } else if (d < 0.0f) {
    localTime = NotStarted;
    localFrame = NotStarted;
  } else {
    localTime = d;
    localFrame = d * frameRate;
  }
}

float EffectFraction(const Effect& effect) {
  return effect.localTime > 0.0f ? effect.localTime / effect.duration : 0.0f;
}

float WrapFrame(float frame, float period) {
  // fmod gives what repeated subtraction of the period gives (each such
  // subtraction is exact for frames of the show), without looping a million
  // times for a huge frame or forever where subtracting no longer changes it.
  if (!(period > 0.0f) || !(frame > period)) return frame;
  float rest = std::fmod(frame, period);
  return rest == 0.0f ? period : rest;
}

void WarmUpDraw(Effect* effect) {
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  gluLookAt(0.0, 0.0, 2.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
  effect->Draw();
  glPopMatrix();
  glPopAttrib();
}
