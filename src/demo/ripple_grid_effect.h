#pragma once
// RippleGridEffect: a lit wire-frame sheet pushed up by five smooth bumps that
// wander over it on Lissajous paths. Every grid line is drawn twice, at full
// height and flattened to half height, so the sheet shows its relief and a
// softer echo. The sheet tilts from +30 to -30 degrees over the run and, from
// its recede cue on, moves away by 10 units per full duration.
//
// Two instances run in the show: the plain one (grey and white lines) recedes
// from order 10, row 0; the fogged one (blue lines in the background's fog)
// from order 49, row 0. Each instance records the local time at which it
// starts to recede: on every update within the cue row, or, when no update
// falls in that row (a slow machine, a capture at a low frame rate), on its
// first update past the cue. Either way the sheet recedes from where it
// stands instead of jumping away.
//
// The whole sheet is recomputed on the processor every update; the effect
// holds no GL resources and allocates nothing after construction.
#include "demo/effect.h"
#include "demo/wire_grid.h"

// One bump: a dome of the given height falling to 0 at sqrt(radiusSquared)
// from its centre, whose centre follows
//   (cos(phase) * amplitudeX, cos(1.21 * phase) * amplitudeY)
// with the phase advanced by phaseStep on every update.
struct RippleBump {
  float centreX, centreY;
  float amplitudeX, amplitudeY;
  float phase, phaseStep;  // radians, radians per update
  float radiusSquared;
  float height;
};

// The bump's height at (px, py): height * (1 - d^2 / radiusSquared)^2 inside
// the radius, 0 outside.
float RippleBumpField(const RippleBump& bump, float px, float py);
// Advances the phase by one step and moves the centre along its path.
void StepRippleBump(RippleBump* bump);

constexpr int RippleBumpCount = 5;
constexpr float RippleStartDistance = 1.2f;  // z offset of the sheet until it recedes
constexpr float RippleRecedeUnits = 10.0f;   // distance receded over one full duration
constexpr MusicPosition PlainRecedeCue = MakeMusicPosition(10, 0);
constexpr MusicPosition FoggedRecedeCue = MakeMusicPosition(49, 0);

class RippleGridEffect : public Effect {
 public:
  enum Variant { Plain = 0, Fogged = 1 };

  RippleGridEffect();

  // Places the five bumps with draws from the program's random generator.
  // Always 0.
  ResultCode Load() override;
  void Update(float time, MusicPosition position) override;
  void Draw() override;

  // The sheet's rotation about the axis (-0.9, 0.707, 0): 30 - 60 * fraction.
  float TiltDegrees() const;
  MusicPosition RecedeCue() const { return variant == Fogged ? FoggedRecedeCue : PlainRecedeCue; }

  float frameCopy = 0.0f;
  int variant = Plain;
  float zOffset = RippleStartDistance;
  RippleBump bumps[RippleBumpCount] = {};
  Grid grid;
  float moveStart = 0.0f;          // local time at which the recede began
  bool moveStartRecorded = false;

 private:
  void ComputeGrid();
  void DrawStrips(bool alongRows) const;
};

// The Timeline's creators: the plain instance and the fogged one (variant
// flag set). Null when memory runs out.
Effect* CreatePlainRippleGrid();
Effect* CreateFoggedRippleGrid();
