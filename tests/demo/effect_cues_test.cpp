// Every music cue of the show, on the null backend (GL calls do nothing): the
// whole Timeline plays the song one update per row, and after each update
// every visible change of every effect is noted with the row it happened
// on. The notes must be exactly the show's cue sheet below: each change on
// its own row, none on the row before and none anywhere else.
//
// Changes that follow a cue by a time rather than a row (an effect's end
// after its duration, the group's end two seconds after its cue) are placed
// on the first row whose song time is past that time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <tuple>
#include <string>
#include <vector>

#include "demo/bars_effect.h"
#include "demo/disc_ring_effect.h"
#include "demo/flash_effect.h"
#include "demo/group_scene_effect.h"
#include "demo/hedra_effect.h"
#include "demo/makai_effect.h"
#include "demo/picture_effect.h"
#include "demo/random.h"
#include "demo/ripple_grid_effect.h"
#include "demo/wave_grid_effect.h"
#include "show_effect.h"
#include "vfs/xfile.h"

namespace {

struct Note {
  int order, row;
  std::string effect;
  std::string what;
  bool operator<(const Note& o) const {
    return std::tie(order, row, effect, what) < std::tie(o.order, o.row, o.effect, o.what);
  }
  bool operator==(const Note& o) const {
    return order == o.order && row == o.row && effect == o.effect && what == o.what;
  }
};

std::string Text(const Note& n) {
  return std::to_string(n.order) + ":" + std::to_string(n.row) + " " + n.effect + " " + n.what;
}

std::string Value(const char* name, float v) {
  char text[64];
  std::snprintf(text, sizeof text, "%s %g", name, v);
  return text;
}

// The first row at which an effect started on (order, row) has run more than
// `seconds` (it is over there), or, with `reaching`, at least `seconds`.
Note RowAfter(int order, int row, float seconds, const char* effect, const char* what,
              bool reaching = false) {
  const float start = SongSecondsAt(order, row);
  for (int r = order * 64 + row;; ++r) {
    const float d = SongSecondsAt(r / 64, r % 64) - start;
    if (reaching ? d >= seconds : d > seconds) return {r / 64, r % 64, effect, what};
  }
}

// The show's cue sheet, as each effect's description gives it.
std::vector<Note> CueSheet() {
  std::vector<Note> s = {
      {5, 60, "timeline", "fade in"},
      {49, 0, "timeline", "fade out"},
      RowAfter(0, 0, 23.5f, "logo", "over"),

      {6, 0, "rippleGrid1", "starts"},
      {10, 1, "rippleGrid1", "recedes"},  // from where it stood on row 10:0
      RowAfter(6, 0, 11.71f, "rippleGrid1", "over"),

      {9, 48, "bars", "starts"},
      {10, 0, "bars", "shown"},
      {14, 0, "bars", "x -0.75"},
      {16, 0, "bars", "y -0.5"},
      {22, 0, "bars", "hidden"},
      {26, 0, "bars", "y 0.5"},
      {26, 0, "bars", "shown"},
      {36, 0, "bars", "x 0.75"},
      {36, 0, "bars", "y -0.5"},
      {48, 0, "bars", "hidden"},
      {48, 0, "bars", "ends"},
      {48, 1, "bars", "over"},

      {10, 0, "hedra", "starts"},
      {14, 1, "hedra", "x 0.2"},
      {15, 33, "hedra", "slides"},  // timed from row 15:32
      RowAfter(10, 0, 17.784f, "hedra", "over"),

      {15, 48, "discRing", "starts"},
      {16, 0, "discRing", "shown"},
      {22, 0, "discRing", "hidden"},
      {26, 0, "discRing", "shown"},
      {26, 0, "discRing", "y -0.15"},
      {26, 0, "discRing", "discs 3"},
      {34, 0, "discRing", "discs 4"},
      {36, 0, "discRing", "x -0.15"},
      {36, 0, "discRing", "y 0.15"},
      {48, 0, "discRing", "hidden"},
      {48, 0, "discRing", "ends"},
      {48, 1, "discRing", "over"},

      {16, 0, "makai", "starts"},
      {22, 0, "makai", "hidden"},
      {26, 0, "makai", "shown"},
      {26, 0, "makai", "fog"},
      {34, 1, "makai", "ends"},  // the step taken at 34:0 ends it on the next update
      {34, 2, "makai", "over"},

      {22, 0, "waveGrid", "starts"},
      {24, 22, "waveGrid", "kick"},
      {25, 22, "waveGrid", "kick"},
      {25, 46, "waveGrid", "kick"},
      {26, 0, "waveGrid", "ends"},
      {26, 1, "waveGrid", "over"},

      {36, 0, "groupScene", "starts"},
      {48, 0, "groupScene", "flies away"},
      RowAfter(48, 0, 2.0f, "groupScene", "ends", true),

      {37, 0, "pictures", "starts"},
      {38, 0, "pictures", "shown"},
      {38, 32, "pictures", "hidden"},
      {42, 0, "pictures", "shown"},
      {42, 0, "pictures", "picture 1"},
      {42, 32, "pictures", "hidden"},
      {44, 0, "pictures", "shown"},
      {44, 0, "pictures", "picture 0"},
      {44, 32, "pictures", "hidden"},
      {44, 32, "pictures", "ends"},
      {44, 33, "pictures", "over"},

      {48, 0, "rippleGrid2", "starts"},
      {49, 1, "rippleGrid2", "recedes"},
      RowAfter(48, 0, 13.0f, "rippleGrid2", "over"),

      {50, 0, "finalPicture", "starts"},
      RowAfter(50, 0, 17.58f, "finalPicture", "over"),
  };
  Note groupOver = RowAfter(48, 0, 2.0f, "groupScene", "over", true);
  const int next = groupOver.order * 64 + groupOver.row + 1;  // the update after the one that ends it
  groupOver.order = next / 64;
  groupOver.row = next % 64;
  s.push_back(groupOver);
  const int flashes[][2] = {{10, 0}, {14, 0}, {16, 0}, {22, 0}, {26, 0},  {34, 0},  {36, 0},
                            {38, 0}, {38, 32}, {42, 0}, {42, 32}, {44, 0}, {44, 32}, {48, 0}};
  for (const auto& f : flashes) s.push_back({f[0], f[1], "flash", "flash"});
  s.push_back({48, 0, "flash", "ends"});
  s.push_back({48, 1, "flash", "over"});
  return s;
}

// What can be seen of one effect after an update. Every change of a named
// value is a cue; `memory` is a value that changes all the time, kept only
// to tell the events of the next update.
struct Look {
  float localFrame = 0.0f;
  float duration = 0.0f;
  std::vector<std::pair<std::string, float>> values;
  float memory = 0.0f;
  std::vector<std::string> events;  // things that happened in this update
};

using Looker = Look (*)(Effect*, const Look* before);

Look Base(Effect* e) {
  Look l;
  l.localFrame = e->localFrame;
  l.duration = e->duration;
  return l;
}

std::vector<std::string> Changes(const Look& before, const Look& now) {
  std::vector<std::string> c = now.events;
  if (before.localFrame < 0.0f && before.localFrame != Over && now.localFrame >= 0.0f) c.push_back("starts");
  if (before.localFrame != Over && now.localFrame == Over) c.push_back("over");
  if (before.duration != 0.0f && now.duration == 0.0f) c.push_back("ends");
  for (size_t i = 0; i < now.values.size(); ++i) {
    const auto& v = now.values[i];
    if (v.second == before.values[i].second) continue;
    if (v.first == "hidden") {
      c.push_back(v.second != 0.0f ? "hidden" : "shown");
    } else if (v.first == "fog") {
      if (v.second != 0.0f) c.push_back("fog");
    } else {
      c.push_back(Value(v.first.c_str(), v.second));
    }
  }
  return c;
}

Look ClockOnly(Effect* e, const Look*) { return Base(e); }

Look PicturesLook(Effect* e, const Look*) {
  auto* p = static_cast<PictureEffect*>(e);
  Look l = Base(e);
  l.values = {{"hidden", p->hidden}, {"picture", float(p->picture)}};
  return l;
}

Look BarsLook(Effect* e, const Look*) {
  auto* b = static_cast<BarsEffect*>(e);
  Look l = Base(e);
  l.values = {{"hidden", b->hidden}, {"x", b->xOffset}, {"y", b->yOffset}};
  return l;
}

Look DiscRingLook(Effect* e, const Look*) {
  auto* d = static_cast<DiscRingEffect*>(e);
  Look l = Base(e);
  l.values = {{"hidden", d->hidden}, {"discs", float(d->count)}, {"x", d->x}, {"y", d->y}};
  return l;
}

Look FlashLook(Effect* e, const Look*) {
  Look l = Base(e);
  // A flash starts at full intensity and is below it from the next update on.
  if (e->localFrame >= 0.0f && static_cast<FlashEffect*>(e)->intensity == 1.0f) l.events.push_back("flash");
  return l;
}

Look WaveGridLook(Effect* e, const Look* before) {
  Look l = Base(e);
  l.memory = static_cast<WaveGridEffect*>(e)->amplitude;  // decays between kicks
  if (before != nullptr && l.memory > before->memory) l.events.push_back("kick");
  return l;
}

Look HedraLook(Effect* e, const Look* before) {
  Look l = Base(e);
  l.memory = static_cast<HedraEffect*>(e)->xOffset;
  const float was = before != nullptr ? before->memory : l.memory;
  if (l.memory == 0.2f && was != 0.2f) l.events.push_back("x 0.2");
  if (l.memory > 0.2f && !(was > 0.2f)) l.events.push_back("slides");
  return l;
}

Look MakaiLook(Effect* e, const Look*) {
  auto* m = static_cast<MakaiEffect*>(e);
  Look l = Base(e);
  l.values = {{"hidden", m->step == 1}, {"fog", m->fog}};
  return l;
}

Look GroupSceneLook(Effect* e, const Look* before) {
  Look l = Base(e);
  l.memory = float(static_cast<GroupSceneEffect*>(e)->zoomState);
  if (before != nullptr && l.memory == 1.0f && before->memory == 0.0f) l.events.push_back("flies away");
  return l;
}

Look RippleGridLook(Effect* e, const Look* before) {
  Look l = Base(e);
  l.memory = static_cast<RippleGridEffect*>(e)->zOffset;  // 1.2 until it recedes
  if (before != nullptr && l.memory < 1.2f && !(before->memory < 1.2f)) l.events.push_back("recedes");
  return l;
}

struct Watched {
  const char* name;
  TimelineSlot slot;
  Looker look;
};

const Watched kWatched[] = {
    {"logo", SlotLogo, ClockOnly},
    {"finalPicture", SlotFinalPicture, ClockOnly},
    {"pictures", SlotPictures, PicturesLook},
    {"bars", SlotBars, BarsLook},
    {"discRing", SlotDiscRing, DiscRingLook},
    {"flash", SlotFlash, FlashLook},
    {"waveGrid", SlotWaveGrid, WaveGridLook},
    {"hedra", SlotHedra, HedraLook},
    {"makai", SlotMakai, MakaiLook},
    {"groupScene", SlotGroupScene, GroupSceneLook},
    {"rippleGrid1", SlotRippleGrid1, RippleGridLook},
    {"rippleGrid2", SlotRippleGrid2, RippleGridLook},
};

TEST(EffectCues, EveryCueFallsOnItsRowAndNoChangeHappensAnywhereElse) {
  ASSERT_TRUE(XF_SetSearchPath(GRELBIT_TEST_SHOW_DIR "/res"));
  ResetTimelineShared();
  ResetFlashShared();
  ResetBarsShared();
  ResetDiscRingShared();
  RandomSeed(1);
  Timeline timeline;
  ASSERT_EQ(timeline.Load(), 0);

  std::vector<Look> looks;
  for (const Watched& w : kWatched) looks.push_back(w.look(timeline.Slot(w.slot), nullptr));
  std::vector<Note> notes;
  int fadeIn = timeline.fadeInState, fadeOut = timeline.fadeOutState;
  for (int r = 0; r < 58 * 64; ++r) {
    const int order = r / 64, row = r % 64;
    timeline.Update(SongSecondsAt(order, row), MakeMusicPosition(order, row));
    if (timeline.fadeInState == 1 && fadeIn != 1) notes.push_back({order, row, "timeline", "fade in"});
    if (timeline.fadeOutState == 1 && fadeOut != 1) notes.push_back({order, row, "timeline", "fade out"});
    fadeIn = timeline.fadeInState;
    fadeOut = timeline.fadeOutState;
    for (size_t i = 0; i < looks.size(); ++i) {
      const Look now = kWatched[i].look(timeline.Slot(kWatched[i].slot), &looks[i]);
      for (const std::string& c : Changes(looks[i], now)) notes.push_back({order, row, kWatched[i].name, c});
      looks[i] = now;
    }
  }

  std::vector<Note> expected = CueSheet();
  std::sort(expected.begin(), expected.end());
  std::sort(notes.begin(), notes.end());
  std::vector<Note> missing, unexpected;
  std::set_difference(expected.begin(), expected.end(), notes.begin(), notes.end(), std::back_inserter(missing));
  std::set_difference(notes.begin(), notes.end(), expected.begin(), expected.end(), std::back_inserter(unexpected));
  for (const Note& n : missing) ADD_FAILURE() << "missing: " << Text(n);
  for (const Note& n : unexpected) ADD_FAILURE() << "unexpected: " << Text(n);
  EXPECT_EQ(timeline.Unload(), 0);
}

}  // namespace
