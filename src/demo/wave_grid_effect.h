#pragma once
// WaveGridEffect: a lit, golden wire-frame sheet on which a circular standing
// wave rises at three music kicks. Each kick adds 0.5 to the wave's amplitude,
// which then dies away at 1 per second; the sheet turns half a revolution over
// the effect's 15 s, and the effect ends itself at order 26, row 0.
//
// The height at distance r from the centre is
//   h = cos(24 r) * 33.333336 * amplitude / r,   z = 0.001 h,
// with 1/r replaced by 0.015 at the centre vertex (r = 0). The grid of an
// update uses the amplitude before that update's decay and kick.
//
// The whole sheet is recomputed on the processor every update; the effect
// holds no GL resources and allocates nothing after construction.
#include "demo/effect.h"
#include "demo/wire_grid.h"

constexpr float WaveNumber = 24.0f;               // radians per unit of distance
constexpr float WaveAmplitudeScale = 33.333336f;
constexpr float WaveCentreFactor = 0.015f;        // stands in for 1/r at r = 0
constexpr float WaveKick = 0.5f;                  // amplitude added by each kick
constexpr float WaveDecayPerSecond = 1.0f;

// The cues the effect waits for, one at a time: three kicks, then its end.
constexpr MusicPosition WaveKickCues[3] = {MakeMusicPosition(24, 22), MakeMusicPosition(25, 22),
                                           MakeMusicPosition(25, 46)};
constexpr MusicPosition WaveEndCue = MakeMusicPosition(26, 0);

class WaveGridEffect : public Effect {
 public:
  WaveGridEffect();

  // Flat wave, first cue next. Always 0.
  ResultCode Load() override;
  void Update(float time, MusicPosition position) override;
  void Draw() override;

  // The sheet's rotation about the axis (0, -0.25, 0.7): 180 * fraction + 10,
  // the fraction taken of the run's length also on the end cue's frame.
  float TurnDegrees() const;

  int step = 0;  // index of the cue waited for: 0..2 kicks, 3 the end, 4 none left
  float frameCopy = 0.0f;
  float amplitude = 0.0f;
  Grid grid;
  float lastTime = 0.0f;  // local time of the previous update
  float turnDuration = 0.0f;  // the run's length, kept when the end cue zeroes `duration`

 private:
  void ComputeGrid();
  void DrawStrips(bool alongRows) const;
};

// The Timeline's creator. Null when memory runs out.
Effect* CreateWaveGrid();
