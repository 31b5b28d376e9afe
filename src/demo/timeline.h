#pragma once
// The Timeline is the show: it owns the twelve effect slots, sets the global
// light and fog state at load time, drives every effect each frame with the
// show time and the music position, and draws them in the show's layering
// order over a background colour that fades in at order 5, row 60 and out at
// order 49, row 0.
//
// The slots are filled from one table (timeline_table.cpp) in the order the
// show creates them; a slot whose effect is not built has no creator and stays
// empty, and every loop over the slots skips empty ones. The Timeline is
// itself an Effect whose clock starts at 0 and runs forever.
//
// No GL call happens before Load. Load and Unload return the first negative
// result of an effect at once, leaving the effects after it untouched.
#include <memory>

#include "demo/effect.h"

enum TimelineSlot {
  SlotLogo,
  SlotFinalPicture,
  SlotPictures,
  SlotHedra,
  SlotMakai,
  SlotGroupScene,
  SlotRippleGrid1,
  SlotRippleGrid2,
  SlotFlash,
  SlotWaveGrid,
  SlotBars,
  SlotDiscRing,
  TimelineSlotCount
};

// One row of the show's effect table. `create` returns a new effect (its own
// variant settings applied) or null when memory runs out; a null `create`
// means the effect is not part of this build yet.
struct TimelineEntry {
  TimelineSlot slot;
  const char* name;
  float startTime;  // seconds; irrelevant for triggered effects
  float duration;   // seconds
  float frameRate;  // frames per second
  MusicPosition trigger;  // -1: none
  Effect* (*create)();
};

// The show's table, in creation order (timeline_table.cpp).
extern const TimelineEntry kTimelineTable[TimelineSlotCount];

// The visiting orders of the show.
extern const TimelineSlot kLoadOrder[TimelineSlotCount];
extern const TimelineSlot kUpdateOrder[TimelineSlotCount];
extern const TimelineSlot kDrawOrder[TimelineSlotCount];
extern const TimelineSlot kUnloadOrder[TimelineSlotCount];
extern const TimelineSlot kDestroyOrder[TimelineSlotCount];

struct BackgroundColour {
  float red = 0.0f;
  float green = 0.0f;
  float blue = 0.0f;
};

constexpr MusicPosition FadeInCue = MakeMusicPosition(5, 60);
constexpr MusicPosition FadeOutCue = MakeMusicPosition(49, 0);
constexpr float FadeInFrames = 8.0f;     // Timeline frames, 30 per second
constexpr float FadeOutSeconds = 8.5f;
constexpr BackgroundColour SkyBlue{0.651f, 0.823f, 1.0f};

class Timeline : public Effect {
 public:
  // Creates every effect of the table and sets its timing and trigger.
  // `table` replaces the show's table (tests); it must hold TimelineSlotCount rows.
  explicit Timeline(const TimelineEntry* table = kTimelineTable);
  ~Timeline() override;

  // The global GL state, the texture gamma, then every effect's Load.
  // E_OUTOFMEMORY when an effect could not be created.
  ResultCode Load() override;
  ResultCode Unload() override;
  void Update(float time, MusicPosition position) override;
  void Draw() override;

  // The effect in a slot, or null when the slot is empty.
  Effect* Slot(TimelineSlot slot) const { return effects_[slot].get(); }

  float frameCopy = 0.0f;
  int fadeInState = 0;   // 0 idle, 1 fading, -1 done
  int fadeOutState = 0;  // 0 idle, 1 fading, -1 done

 private:
  std::unique_ptr<Effect> effects_[TimelineSlotCount];
  ResultCode constructionResult_ = S_OK;
};

// The shared background colour (clear colour and fog colour) and the fade
// range both fades use. Process-wide, zero at start.
BackgroundColour GetBackgroundColour();
void GetFadeRange(float* start, float* end);
// Back to zero, for a second Timeline in one process (tests, capture).
void ResetTimelineShared();
