// The Timeline without a GL context (its GL calls then do nothing): the
// effect table, the visiting orders, failures and the two background fades.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/timeline.h"
#include "vfs/xfile.h"

namespace {

std::vector<std::string> g_calls;
// Name of the effect whose Load returns E_FAIL, or null when every load is to succeed. It is read
// at Load, so a test may set it after building the Timeline.
const char* g_failingLoad = nullptr;

class RecordingEffect : public Effect {
 public:
  // Keeps the pointer, not a copy. The destructor still reads the name, so the string must outlive
  // the effect.
  explicit RecordingEffect(const char* name) : name_(name) {}
  ~RecordingEffect() override { g_calls.push_back(std::string("destroy ") + name_); }
  ResultCode Load() override {
    g_calls.push_back(std::string("load ") + name_);
    return g_failingLoad != nullptr && std::string(g_failingLoad) == name_ ? E_FAIL : 0;
  }
  ResultCode Unload() override {
    g_calls.push_back(std::string("unload ") + name_);
    return 0;
  }
  // Unlike the other overrides, this one runs the base class too, so the base's handling of time
  // and trigger stays in play during the tests.
  void Update(float time, MusicPosition now) override {
    Effect::Update(time, now);
    g_calls.push_back(std::string("update ") + name_);
  }
  void Draw() override { g_calls.push_back(std::string("draw ") + name_); }

 private:
  const char* name_;
};

// A creator is a plain function without arguments, so the slot has to be a template argument for
// the effect to know its name.
template <int Slot>
Effect* Make() {
  return new RecordingEffect(kTimelineTable[Slot].name);
}
Effect* MakeNothing() { return nullptr; }

// The show's table with every creator replaced by a recording effect.
std::vector<TimelineEntry> RecordingTable() {
  std::vector<TimelineEntry> table(kTimelineTable, kTimelineTable + TimelineSlotCount);
  // Creator n must stand at index n, since it takes its name from slot n. With more slots than
  // creators listed, the remaining entries would be null and count as effects not built.
  Effect* (*creators[TimelineSlotCount])() = {Make<0>, Make<1>, Make<2>, Make<3>,  Make<4>,  Make<5>,
                                              Make<6>, Make<7>, Make<8>, Make<9>, Make<10>, Make<11>};
  for (int i = 0; i < TimelineSlotCount; ++i) table[i].create = creators[i];
  return table;
}

// Matches only at the start of a call, so "load " does not pick up "unload logo". The prefix needs
// its trailing space, which is cut off with it to leave the bare name.
std::vector<std::string> CallsWith(const std::string& prefix) {
  std::vector<std::string> names;
  for (const std::string& call : g_calls) {
    if (call.compare(0, prefix.size(), prefix) == 0) names.push_back(call.substr(prefix.size()));
  }
  return names;
}

class TimelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_failingLoad = nullptr;
    ResetTimelineShared();
  }
};

TEST_F(TimelineTest, VisitsTheEffectsInTheShowsOrders) {
  std::vector<TimelineEntry> table = RecordingTable();
  {
    Timeline timeline(table.data());
    EXPECT_EQ(timeline.Load(), 0);
    timeline.Update(0.0f, 0);
    timeline.Draw();
    EXPECT_EQ(timeline.Unload(), 0);
  }
  using V = std::vector<std::string>;
  EXPECT_EQ(CallsWith("load "), (V{"logo", "finalPicture", "pictures", "rippleGrid1", "rippleGrid2",
                                   "groupScene", "hedra", "makai", "flash", "waveGrid", "bars",
                                   "discRing"}));
  EXPECT_EQ(CallsWith("update "), (V{"logo", "finalPicture", "pictures", "rippleGrid1", "rippleGrid2",
                                     "hedra", "makai", "groupScene", "flash", "waveGrid", "bars",
                                     "discRing"}));
  EXPECT_EQ(CallsWith("draw "), (V{"logo", "finalPicture", "bars", "discRing", "rippleGrid1",
                                   "rippleGrid2", "hedra", "makai", "groupScene", "waveGrid",
                                   "pictures", "flash"}));
  EXPECT_EQ(CallsWith("unload "), (V{"logo", "finalPicture", "pictures", "rippleGrid1", "rippleGrid2",
                                     "hedra", "makai", "groupScene", "flash", "waveGrid", "bars",
                                     "discRing"}));
  EXPECT_EQ(CallsWith("destroy "), (V{"groupScene", "hedra", "makai", "rippleGrid1", "rippleGrid2",
                                      "logo", "finalPicture", "pictures", "flash", "waveGrid", "bars",
                                      "discRing"}));
}

TEST_F(TimelineTest, SetsEachEffectsTimingAndTrigger) {
  std::vector<TimelineEntry> table = RecordingTable();
  Timeline timeline(table.data());
  struct Expected {
    TimelineSlot slot;
    float duration;
    MusicPosition trigger;
  };
  // Triggers hold the order in the upper 16 bits and the row in the lower: 0x160000 is order 22,
  // row 0, and 0x90030 is order 9, row 48.
  const Expected expected[] = {
      {SlotLogo, 23.5f, -1},          {SlotBars, Forever, 0x90030},
      {SlotDiscRing, Forever, 0xF0030}, {SlotFlash, Forever, -1},
      {SlotFinalPicture, 17.58f, 0x320000}, {SlotWaveGrid, 15.0f, 0x160000},
      {SlotPictures, Forever, 0x250000}, {SlotRippleGrid1, 11.71f, 0x60000},
      {SlotHedra, 17.784f, 0xA0000},   {SlotMakai, 317.68f, 0x100000},
      {SlotGroupScene, 50.0f, 0x240000}, {SlotRippleGrid2, 13.0f, 0x300000},
  };
  for (const Expected& e : expected) {
    Effect* effect = timeline.Slot(e.slot);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->duration, e.duration) << kTimelineTable[e.slot].name;
    EXPECT_EQ(effect->triggerPosition, e.trigger) << kTimelineTable[e.slot].name;
    EXPECT_EQ(effect->frameRate, 30.0f);
    EXPECT_EQ(effect->startTime, 0.0f);
  }
}

TEST_F(TimelineTest, FailedLoadStopsThereAndPassesTheCodeOn) {
  std::vector<TimelineEntry> table = RecordingTable();
  Timeline timeline(table.data());
  g_failingLoad = "groupScene";
  EXPECT_EQ(timeline.Load(), E_FAIL);
  EXPECT_EQ(CallsWith("load ").back(), "groupScene");
  EXPECT_EQ(CallsWith("load ").size(), 6u);  // hedra, makai, flash, waveGrid, bars, discRing never loaded
}

TEST_F(TimelineTest, EffectsNotBuiltAreAbsentAndAFailedCreationIsReportedAtLoad) {
  std::vector<TimelineEntry> table = RecordingTable();
  table[0].create = nullptr;  // logo not part of this build
  {
    Timeline timeline(table.data());
    EXPECT_EQ(timeline.Slot(SlotLogo), nullptr);
    EXPECT_EQ(timeline.Load(), 0);
    timeline.Update(0.0f, 0);
    timeline.Draw();
    EXPECT_EQ(CallsWith("load ").size(), 11u);
  }
  // A null creator is tolerated, as above, but a creator that returns null makes Load fail. Logo
  // is still absent here, so only the bars can cause the error.
  table[1].create = MakeNothing;  // memory ran out for the bars
  Timeline timeline(table.data());
  EXPECT_EQ(timeline.Load(), E_OUTOFMEMORY);

  // The show's own table as it stands builds and runs too, with the show's
  // data on the search path (its scene effects fail without their scenes).
  ASSERT_TRUE(XF_SetSearchPath(GRELBIT_TEST_SHOW_DIR "/res"));
  Timeline show;
  EXPECT_EQ(show.Load(), 0);
  show.Update(0.0f, 0);
  show.Draw();
  EXPECT_EQ(show.Unload(), 0);
}

void ExpectColour(float red, float green, float blue, const char* where) {
  BackgroundColour c = GetBackgroundColour();
  EXPECT_NEAR(c.red, red, 1e-5f) << where;
  EXPECT_NEAR(c.green, green, 1e-5f) << where;
  EXPECT_NEAR(c.blue, blue, 1e-5f) << where;
}

TEST_F(TimelineTest, BackgroundFadesInOverEightFramesAtOrder5Row60) {
  Timeline timeline(RecordingTable().data());
  timeline.Update(0.0f, 0);
  // One row short of the cue, so nothing may have started yet.
  timeline.Update(10.0f, MakeMusicPosition(5, 59));
  ExpectColour(0, 0, 0, "before the cue");
  EXPECT_EQ(timeline.fadeInState, 0);

  const float cue = 12.0f;  // frame 360
  timeline.Update(cue, MakeMusicPosition(5, 60));
  EXPECT_EQ(timeline.fadeInState, 1);
  float start = 0, end = 0;
  GetFadeRange(&start, &end);
  EXPECT_EQ(start, 360.0f);
  EXPECT_EQ(end, 368.0f);
  ExpectColour(0, 0, 0, "at the cue");

  // Four of the eight frames have passed: (364 - 360) / 8 = 0.5 of the full colour.
  timeline.Update(cue + 4.0f / 30.0f, MakeMusicPosition(5, 61));
  ExpectColour(0.651f * 0.5f, 0.823f * 0.5f, 0.5f, "halfway");

  timeline.Update(cue + 8.0f / 30.0f, MakeMusicPosition(5, 62));
  ExpectColour(0.651f, 0.823f, 1.0f, "eight frames on");
  EXPECT_EQ(timeline.fadeInState, -1);
  timeline.Update(cue + 1.0f, MakeMusicPosition(6, 0));
  ExpectColour(0.651f, 0.823f, 1.0f, "stays");
}

TEST_F(TimelineTest, BackgroundFadesOutOverEightAndAHalfSecondsAtOrder49) {
  Timeline timeline(RecordingTable().data());
  // Completes the fade-in first: it starts at frame 300 and ends at 308, and the next update is
  // already at frame 330.
  timeline.Update(10.0f, MakeMusicPosition(5, 60));
  timeline.Update(11.0f, MakeMusicPosition(6, 0));
  ExpectColour(0.651f, 0.823f, 1.0f, "sky blue");

  timeline.Update(130.0f, MakeMusicPosition(49, 0));
  EXPECT_EQ(timeline.fadeOutState, 1);
  ExpectColour(0.651f, 0.823f, 1.0f, "full at the cue");
  // The fade-out counts in seconds: 4.25 / 8.5 = 0.5, leaving half the colour.
  timeline.Update(130.0f + 4.25f, MakeMusicPosition(49, 20));
  ExpectColour(0.651f * 0.5f, 0.823f * 0.5f, 0.5f, "halfway");
  timeline.Update(130.0f + 8.5f, MakeMusicPosition(50, 0));
  ExpectColour(0, 0, 0, "black");
  EXPECT_EQ(timeline.fadeOutState, -1);
  timeline.Update(200.0f, MakeMusicPosition(55, 0));
  ExpectColour(0, 0, 0, "stays black");
}

TEST_F(TimelineTest, AJumpPastBothCuesLetsTheFadeOutDecide) {
  Timeline timeline(RecordingTable().data());
  timeline.Update(0.0f, 0);
  timeline.Update(10.0f, MakeMusicPosition(49, 0));  // both cues in one update
  EXPECT_EQ(timeline.fadeInState, 1);
  EXPECT_EQ(timeline.fadeOutState, 1);
  // Both fades write the same range, so the one that starts last in the update is the one seen
  // here.
  float start = 0, end = 0;
  GetFadeRange(&start, &end);
  EXPECT_EQ(start, 10.0f);  // the fade-out's seconds replaced the fade-in's frames
  EXPECT_EQ(end, 18.5f);
  ExpectColour(0.651f, 0.823f, 1.0f, "fade-out starts full");

  // Next update: the fade-in meets frame 303 >= 18.5 and completes; the
  // fade-out then sets the colour.
  timeline.Update(10.1f, MakeMusicPosition(49, 1));
  EXPECT_EQ(timeline.fadeInState, -1);
  // t is about 0.98824. A colour left full by the completed fade-in would be off by about 0.012 in
  // blue, far beyond the 1e-5 tolerance, so this tells which fade had the last word.
  float t = 1.0f - 0.1f / 8.5f;
  ExpectColour(0.651f * t, 0.823f * t, t, "fade-out decides");
}

}  // namespace
