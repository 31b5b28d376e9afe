/*
 * Runs the show's effects as one: the constructor builds them from the table, and Load sets the
 * common GL state before loading them. Each Update works out the background colour first, then
 * passes the time and music position on; Draw uses that colour for fog and clearing, then layers
 * the effects. The colour and the fade range are file-wide, so a second Timeline inherits them
 * unless ResetTimelineShared runs first.
 */
#include "demo/timeline.h"

#include "platform/gl_api.h"
#include "texture/texture.h"

namespace {

// Shared by both fades and by Draw, one set for the program.
BackgroundColour g_background;
float g_fadeStart = 0.0f;
float g_fadeEnd = 0.0f;
float g_fogColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};

void SetBackground(float t) {
  g_background.red = SkyBlue.red * t;
  g_background.green = SkyBlue.green * t;
  g_background.blue = SkyBlue.blue * t;
}

}  // namespace

BackgroundColour GetBackgroundColour() { return g_background; }

void GetFadeRange(float* start, float* end) {
  *start = g_fadeStart;
  *end = g_fadeEnd;
}

void ResetTimelineShared() {
  g_background = BackgroundColour{};
  g_fadeStart = 0.0f;
  g_fadeEnd = 0.0f;
  for (float& component : g_fogColour) component = 0.0f;
}

Timeline::Timeline(const TimelineEntry* table) {
  SetTiming(0.0f, Forever, 30.0f);
  for (int i = 0; i < TimelineSlotCount; ++i) {
    const TimelineEntry& entry = table[i];
    if (entry.create == nullptr) continue;
    Effect* effect = entry.create();
    if (effect == nullptr) {
      // A constructor has no result to return, so the failure is kept for Load, and the remaining
      // rows are still created.
      constructionResult_ = E_OUTOFMEMORY;
      continue;
    }
    effect->SetTiming(entry.startTime, entry.duration, entry.frameRate);
    if (entry.trigger > 0) effect->triggerPosition = entry.trigger;
    // The slot takes ownership; a second row for the same slot would delete the first row's
    // effect.
    effects_[entry.slot].reset(effect);
  }
}

Timeline::~Timeline() {
  // Left to itself the array would be destroyed in reverse slot order.
  for (TimelineSlot slot : kDestroyOrder) effects_[slot].reset();
}

ResultCode Timeline::Load() {
  if (constructionResult_ < 0) return constructionResult_;

  // The modelview matrix is the identity while the light is placed, so its
  // position is in eye coordinates.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_LIGHTING);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
  const GLfloat ambient[4] = {0.01f, 0.01f, 0.01f, 1.0f};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  const GLfloat lightPosition[4] = {10.0f, 10.0f, 30.0f, 1.0f};
  const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glLightfv(GL_LIGHT0, GL_SPECULAR, white);
  glEnable(GL_LIGHT0);
  glFogi(GL_FOG_MODE, GL_EXP2);
  glFogf(GL_FOG_DENSITY, 0.3f);
  // Fog stays off by default; the fogged ripple grid switches it on just around its own drawing.
  glDisable(GL_FOG);

  // Before the first texture loads: the program's gamma wins over the option.
  SetTextureGamma(0.5);

  for (TimelineSlot slot : kLoadOrder) {
    if (!effects_[slot]) continue;
    ResultCode result = effects_[slot]->Load();
    if (result < 0) return result;
  }
  return 0;
}

ResultCode Timeline::Unload() {
  for (TimelineSlot slot : kUnloadOrder) {
    if (!effects_[slot]) continue;
    ResultCode result = effects_[slot]->Unload();
    if (result < 0) return result;
  }
  return 0;
}

void Timeline::Update(float time, MusicPosition newPosition) {
  Effect::Update(time, newPosition);
  frameCopy = localFrame;
  if (frameCopy < 0.0f) return;

  // The >= catches a cue row that no update fell in, and the state lets the fade start only once.
  if (fadeInState == 0 && position >= FadeInCue) {
    g_fadeStart = frameCopy;
    g_fadeEnd = frameCopy + FadeInFrames;
    fadeInState = 1;
  }
  if (fadeInState > 0) {
    if (frameCopy >= g_fadeEnd) {
      g_background = SkyBlue;
      fadeInState = -1;
    } else {
      // Two frames into the eight, t is 0.25 and red is 0.651 * 0.25, about 0.163.
      SetBackground((frameCopy - g_fadeStart) / (g_fadeEnd - g_fadeStart));
    }
  }

  if (fadeOutState == 0 && position >= FadeOutCue) {
    // The range held frames for the fade-in and now holds seconds, so the fade-in has to be
    // finished by this point.
    g_fadeStart = localTime;
    g_fadeEnd = localTime + FadeOutSeconds;
    fadeOutState = 1;
  }
  if (fadeOutState > 0) {
    if (localTime >= g_fadeEnd) {
      g_background = BackgroundColour{};
      fadeOutState = -1;
    } else {
      SetBackground(1.0f - (localTime - g_fadeStart) / (g_fadeEnd - g_fadeStart));
    }
  }

  for (TimelineSlot slot : kUpdateOrder) {
    if (effects_[slot]) effects_[slot]->Update(time, newPosition);
  }
}

void Timeline::Draw() {
  if (frameCopy < 0.0f) return;
  g_fogColour[0] = g_background.red;
  g_fogColour[1] = g_background.green;
  g_fogColour[2] = g_background.blue;
  g_fogColour[3] = 1.0f;
  glFogfv(GL_FOG_COLOR, g_fogColour);
  glClearColor(g_background.red, g_background.green, g_background.blue, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // This acts on the current matrix mode, so an effect that changes it must return to
  // GL_MODELVIEW.
  glLoadIdentity();
  gluLookAt(0.0, 0.0, 2.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
  for (TimelineSlot slot : kDrawOrder) {
    if (effects_[slot]) effects_[slot]->Draw();
  }
}
