#pragma once
// A ring of two to four translucent dark discs (darkdisc.png with its alpha)
// spaced evenly on a circle that turns at 75 degrees per second. The ring
// sits off-centre; at music cues it shows, hides, gains discs and jumps to
// the mirrored quarter of the screen.
//
// Started hidden at its trigger; the cue list shows it at order 16 and ends
// it at order 48, one cue per update. The ring turns whenever the effect
// runs, hidden or not; the time of the previous update is one value for the
// whole program. The texture is released by the first update after the end.

#include "demo/effect.h"
#include "platform/gl_api.h"

struct DiscRingCue {
  MusicPosition position;
  enum Action { Show, Hide, FlipYShowAndAddDisc, AddDisc, FlipBoth, HideAndEnd } action;
};

constexpr int DiscRingCueCount = 6;
extern const DiscRingCue kDiscRingCues[DiscRingCueCount];

constexpr float DiscRingDegreesPerSecond = 75.0f;
constexpr float DiscRingStartCentre = 0.15f;  // x and y of the ring's centre at the start
constexpr int DiscRingStartCount = 2;
constexpr float DiscOffset = 0.275f;     // each disc's centre from the ring's, along x and y
constexpr float DiscHalfSize = 0.25f;    // each disc is a 0.5 x 0.5 square

class DiscRingEffect : public Effect {
 public:
  // Loads the disc texture (a failed load leaves the discs out) and resets
  // the ring. Always 0.
  ResultCode Load() override;
  void Update(float time, MusicPosition position) override;
  void Draw() override;

  int step = 0;  // index of the next cue in kDiscRingCues; DiscRingCueCount when all are taken
  float frameCopy = 0.0f;
  bool hidden = true;
  GLuint texture = 0;
  bool loaded = false;
  int count = DiscRingStartCount;  // discs on the ring
  float x = DiscRingStartCentre;
  float y = DiscRingStartCentre;
  float angle = 0.0f;  // degrees
};

// Forgets the shared time of the previous update (tests that make a second
// DiscRingEffect in one process).
void ResetDiscRingShared();

// The timeline's creator: a new DiscRingEffect, or null when memory runs out.
Effect* CreateDiscRingEffect();
