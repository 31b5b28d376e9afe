#pragma once
// White flashes at fourteen music positions: at each cue the whole screen is
// lit additively with white that fades to nothing in 0.33 s. Drawn last, over
// everything. The effect runs from the start of the show, dark until the
// first cue, takes at most one cue per update (a jump past several gives one
// flash per frame) and ends itself with the last cue, so that flash is drawn
// for its one frame only.
//
// The flash leaves its colour as the current GL colour; effects that draw
// with the current colour on later frames (the logo's circles) see it.
//
// The flash's start, end and whether any flash was seen are one set for the
// whole program.
#include "demo/effect.h"

constexpr int FlashCueCount = 14;
constexpr float FlashSeconds = 0.33f;

// The cue positions, in order.
extern const MusicPosition kFlashCues[FlashCueCount];

class FlashEffect : public Effect {
 public:
  // Dark, waiting for the first cue. Always 0; holds no GL resources.
  ResultCode Load() override;
  void Update(float time, MusicPosition position) override;
  void Draw() override;

  float frameCopy = 0.0f;
  float intensity = -1.0f;  // brightness of the flash; negative = no flash
  int nextCue = 0;          // index into kFlashCues, 0..FlashCueCount
};

// Forgets the flash seen and its times, as at program start (tests that make
// a second FlashEffect in one process).
void ResetFlashShared();

// The timeline's creator: a new FlashEffect, or null when memory runs out.
Effect* CreateFlashEffect();
