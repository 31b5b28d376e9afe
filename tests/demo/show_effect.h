#pragma once
// Test helpers for the show's effects on the null backend (GL calls do
// nothing): an effect made with its row of the show's table, as the Timeline
// makes it, and a music clock that plays the song forward.
#include <memory>

#include "demo/timeline.h"

// A new effect of type T with the timing and trigger of its row in the show's
// table (the rows are in creation order, not slot order).
template <class T>
std::unique_ptr<T> MakeAsInShow(TimelineSlot slot) {
  std::unique_ptr<T> effect(new T);
  const TimelineEntry* found = kTimelineTable;
  while (found->slot != slot) ++found;  // every slot has its row
  const TimelineEntry& row = *found;
  effect->SetTiming(row.startTime, row.duration, row.frameRate);
  if (row.trigger > 0) effect->triggerPosition = row.trigger;
  return effect;
}

// The music as the show's song plays it: 64 rows an order, 2.727 s an order
// (tempo 176, speed 3), from order 0, row 0 at show time 0.
constexpr float SecondsPerRow = 2.5f * 3.0f / 176.0f;

inline MusicPosition SongPositionAt(float seconds) {
  int rows = static_cast<int>(seconds / SecondsPerRow);
  return MakeMusicPosition(rows / 64, rows % 64);
}

inline float SongSecondsAt(int order, int row) {
  return static_cast<float>(order * 64 + row) * SecondsPerRow;
}
