/*
 * Measures seconds from a tick counter: Start notes a count, and Advance converts the ticks since
 * then and adds the base.
 */
#include "engine/frame_timer.h"

#include "platform/system.h"

FrameTimer::FrameTimer() {
  // 1000 ticks a second suits the millisecond fallback in ReadCounter.
  if (!sys::QueryPerformanceFrequency(&frequencyCount) || frequencyCount <= 0) frequencyCount = 1000;
  frequency = static_cast<float>(frequencyCount);
}

void FrameTimer::Start(float base) {
  baseTime = base;
  currentTime = base;
  startCount = ReadCounter();
}

void FrameTimer::Advance() {
  currentCount = ReadCounter();
  long double elapsed = static_cast<long double>(currentCount - startCount);
  // At 1000 ticks a second, counts 5000 to 7500 with base 1 give 3.5.
  currentTime = static_cast<float>(elapsed / static_cast<long double>(frequency) + baseTime);
}

std::int64_t FrameTimer::ReadCounter() {
  std::int64_t count = 0;
  if (!sys::QueryPerformanceCounter(&count)) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(sys::GetTickCountMs()));
  }
  // A counter read as 0 is a transient failure of the read itself.
  for (int tries = 0; count == 0 && tries < 1000; ++tries) {
    if (!sys::QueryPerformanceCounter(&count)) break;
  }
  return count;
}
