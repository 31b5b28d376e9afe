#pragma once
// Effect: the base of every visual effect and of the Timeline. It owns the
// local clock every effect shares: an effect either starts at a fixed show
// time or waits for the music to reach its trigger position, then runs for
// its duration. While running, localTime counts seconds since the start and
// localFrame = localTime * frameRate; before the start both read NotStarted
// (-1), after the end Over (-2).
//
// Music positions hold the order in the high 16 bits and the row in the low
// 16 bits and are always compared signed, so -1 lies below every position.
#include <cstdint>

#include "services/result_code.h"

using MusicPosition = std::int32_t;

constexpr MusicPosition MakeMusicPosition(int order, int row) {
  return static_cast<MusicPosition>((static_cast<std::uint32_t>(order) << 16) |
                                    (static_cast<std::uint32_t>(row) & 0xFFFFu));
}

constexpr float Forever = 1.0e38f;   // a duration for effects that end only by their own decision
constexpr float NotStarted = -1.0f;  // localTime / localFrame before the start
constexpr float Over = -2.0f;        // localTime / localFrame after the end

class Effect {
 public:
  Effect();
  virtual ~Effect() = default;
  // Acquire / release GL resources; negative means failure. Base: 0.
  virtual ResultCode Load();
  virtual ResultCode Unload();
  // Advances the local clock; every override calls this first. `time` is the
  // show time in seconds.
  virtual void Update(float time, MusicPosition position);
  virtual void Draw();

  // Stores the three values and zeroes the local clock; leaves the trigger alone.
  void SetTiming(float startTime, float duration, float frameRate);

  float startTime;
  float frameRate;
  MusicPosition triggerPosition;  // > 0 waiting; <= 0 no trigger or already fired
  MusicPosition previousPosition;
  float duration;
  float localTime;
  float localFrame;
  MusicPosition position;
  bool positionChanged = false;
};

// How far through its run an effect is: localTime / duration while
// localTime > 0, else 0.
float EffectFraction(const Effect& effect);

// Subtracts `period` while the frame is greater, leaving a value in (0, period].
float WrapFrame(float frame, float period);

// Draws the effect once, at load time, under the Timeline's camera and with
// every GL attribute and matrix restored afterwards. A software renderer
// compiles its pipeline for each new combination of state at the first draw
// that uses it; drawing once while loading moves that cost out of the show's
// frames. What is drawn goes to the back buffer, which the next frame clears.
void WarmUpDraw(Effect* effect);
