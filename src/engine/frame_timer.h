#pragma once
// The show's clock: seconds since Start, read from the performance counter,
// or from the millisecond clock where there is no such counter. The count
// difference is taken on the full 64 bits before dividing, so a counter that
// is already large loses nothing; only the stored float limits resolution.
#include <cstdint>

class FrameTimer {
 public:
  FrameTimer();
  // Time reads `base` from now on until the next Advance.
  void Start(float base);
  // Current time = (counter now - counter at Start) / frequency + base.
  void Advance();
  // The counter: the performance counter, the millisecond clock when there
  // is none; a reading of 0 is taken again.
  std::int64_t ReadCounter();

  float baseTime = 0.0f;     // seconds
  float currentTime = 0.0f;  // seconds, as of the last Advance
  float frequency = 0.0f;    // ticks per second
  std::int64_t startCount = 0;
  std::int64_t currentCount = 0;
  std::int64_t frequencyCount = 0;  // ticks per second, 1000 for the millisecond clock
};
