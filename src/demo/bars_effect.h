#pragma once
// Sliding bars: a horizontal group (two blue lines with a grey band between
// them whose edges swing up and down) and a vertical group built the same
// way, off-centre, in the plane z = 0 and reaching beyond the view. At music
// cues the groups show, hide and jump to the mirrored side: the translate
// flips, not the shape.
//
// Started hidden at its trigger; the cue list below shows it at order 10 and
// ends it at order 48, one cue per update. The band oscillators advance only
// while the effect runs; the time of the previous update is one value for the
// whole program.
#include "demo/effect.h"

struct BarsCue {
  MusicPosition position;
  enum Action { Show, FlipX, FlipY, Hide, FlipYAndShow, FlipBoth, HideAndEnd } action;
};

constexpr int BarsCueCount = 7;
extern const BarsCue kBarsCues[BarsCueCount];

constexpr float BarsStartYOffset = 0.5f;   // horizontal group
constexpr float BarsStartXOffset = 0.75f;  // vertical group
// Across a group, from its offset: a line 0 to 0.035, the band between, a
// line 0.175 to 0.21.
constexpr float BarsFirstLineEnd = 0.035f;
constexpr float BarsSecondLineStart = 0.175f;
constexpr float BarsGroupWidth = 0.21f;

// Oscillator speeds of the four band edges, radians per second.
constexpr float BarsPhaseSpeeds[4] = {0.4f, 1.013f, 0.612f, 0.913f};

// A band edge from its oscillator phase: (cos + 1) x 0.07 + 0.035, within
// [0.035, 0.175], between the two lines.
float BarsBandEdge(float phase);

class BarsEffect : public Effect {
 public:
  // Hidden, offsets and phases at their start. Always 0; no GL resources.
  ResultCode Load() override;
  void Update(float time, MusicPosition position) override;
  void Draw() override;

  int step = 0;  // index of the next cue in kBarsCues; BarsCueCount when all are taken
  float frameCopy = 0.0f;
  bool hidden = true;
  float yOffset = BarsStartYOffset;
  float xOffset = BarsStartXOffset;
  float phase[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// Forgets the shared time of the previous update (tests that make a second
// BarsEffect in one process).
void ResetBarsShared();

// The timeline's creator: a new BarsEffect, or null when memory runs out.
Effect* CreateBarsEffect();
