// Bringing the timeline forward to a start point: the frames replayed, their
// times as the capture's clock gives them, and where the replay stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/frame_timer.h"
#include "engine/show_start.h"
#include "platform/audio_offline.h"
#include "platform/system.h"
#include "platform/system_null.h"

namespace {

// A song of `rows` rows of `rowFrames` audio frames each, 64 rows an order.
class ScriptedSong : public SongCursor {
 public:
  ScriptedSong(std::uint64_t rowFrames, int rows) : rowFrames_(rowFrames), rows_(rows) {}
  MusicPosition Heard() override {
    if (rendered_ == 0) return 0;
    const auto row = static_cast<int>((rendered_ - 1) / rowFrames_);
    return MakeMusicPosition(row / 64, row % 64);
  }
  bool Playing() override { return rendered_ < rowFrames_ * static_cast<std::uint64_t>(rows_); }
  bool Advance(std::uint32_t frames) override {
    rendered_ += frames;
    return true;
  }
  std::uint32_t Rate() const override { return 44100; }

 private:
  std::uint64_t rowFrames_;
  int rows_;
  std::uint64_t rendered_ = 0;
};

struct Step {
  float time;
  MusicPosition position;
};

class RecordingEffect : public Effect {
 public:
  void Update(float time, MusicPosition heard) override { steps.push_back(Step{time, heard}); }
  void Draw() override { draws.push_back(steps.size()); }
  std::vector<Step> steps;
  std::vector<std::size_t> draws;  // how many updates came before each draw
};

StartPoint At(int order, int row) { return StartPoint{true, 0.0, MakeMusicPosition(order, row)}; }
StartPoint AtSeconds(double seconds) { return StartPoint{false, seconds, 0}; }

TEST(FrameTimerSeconds, IsWhatTheFrameTimerReadsFromTheCaptureCounter) {
  // The replayed frames must hand the timeline the very float a capture
  // from the beginning hands it, or phases summed over thousands of frames
  // drift apart.
  struct Case {
    unsigned numerator, denominator;
  };
  for (Case rate : {Case{30, 1}, Case{60000, 1001}, Case{25, 1}, Case{1000, 1}, Case{24000, 1001}}) {
    sys::null::Reset();
    sys::UseVirtualCounter(rate.numerator);
    sys::SetVirtualCounter(1);  // the capture's counter never reads 0
    FrameTimer timer;
    timer.Start(0.0f);
    for (std::uint64_t frame : {0ull, 1ull, 7ull, 4056ull, 4057ull, 99999ull, 1234567ull}) {
      sys::SetVirtualCounter(1 + static_cast<std::int64_t>(frame * rate.denominator));
      timer.Advance();
      EXPECT_EQ(FrameTimerSeconds(frame, rate.numerator, rate.denominator), timer.currentTime)
          << rate.numerator << "/" << rate.denominator << " frame " << frame;
    }
  }
  sys::UseVirtualCounter(0);
  sys::null::Reset();
}

TEST(CatchUpTo, ReplaysEveryFrameBeforeThePointAndStopsAtTheFirstThatReachesIt) {
  // 1470 audio frames a video frame at 30 fps; a row lasts 1800, so rows
  // and frames fall apart and some rows are seen in one frame only.
  struct Case {
    StartPoint point;
    unsigned numerator, denominator;
    std::uint64_t firstFrame;  // from the song's arithmetic
  };
  const Case cases[] = {
      {At(0, 0), 30, 1, 0},         // the beginning: nothing to replay
      {AtSeconds(0.0), 30, 1, 0},
      {At(0, 1), 30, 1, 2},         // row 1 starts at audio frame 1800: heard after frame 1's share
      {At(1, 0), 30, 1, 79},        // row 64 starts at 115200 = 78.4 frames' shares
      {At(0, 70), 30, 1, 79},       // no such row: the next position at or past it
      {AtSeconds(1.0), 30, 1, 30},
      {AtSeconds(1.0), 60000, 1001, 60},  // 59.94 frames a second: the first frame at or after 1 s
      {AtSeconds(2.0 / 3.0), 30, 1, 20},  // within the rounding of n / fps
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(DescribePoint(c.point) + " at " + std::to_string(c.numerator) + "/" + std::to_string(c.denominator));
    ScriptedSong song(1800, 128);
    RecordingEffect timeline;
    CatchUp result;
    std::string error;
    ASSERT_TRUE(CatchUpTo(c.point, c.numerator, c.denominator, &song, &timeline, &result, &error)) << error;
    EXPECT_EQ(result.frame, c.firstFrame);
    ASSERT_EQ(timeline.steps.size(), c.firstFrame);
    // Each replayed frame is drawn after its update, as the show draws it.
    ASSERT_EQ(timeline.draws.size(), c.firstFrame);
    for (std::size_t n = 0; n < timeline.draws.size(); ++n) EXPECT_EQ(timeline.draws[n], n + 1);
    std::uint64_t audio = 0;
    for (std::uint64_t n = 0; n < c.firstFrame; ++n) audio += AudioFramesForVideoFrame(44100, c.numerator, c.denominator, n);
    EXPECT_EQ(result.audioFrames, audio);
    EXPECT_EQ(result.position, song.Heard());
    EXPECT_EQ(result.lastPosition, c.firstFrame == 0 ? -1 : timeline.steps.back().position);
    for (std::uint64_t n = 0; n < timeline.steps.size(); ++n) {
      EXPECT_EQ(timeline.steps[n].time, FrameTimerSeconds(n, c.numerator, c.denominator)) << "frame " << n;
      if (n > 0) {
        EXPECT_GE(timeline.steps[n].position, timeline.steps[n - 1].position);
      }
    }
  }
}

TEST(CatchUpTo, APointBeyondTheSongsEndIsRefused) {
  // The song ends after 2 orders (3276800 / 1470 = 156.7 frames). The frame
  // after its last sound is no start either: a capture leaves it out.
  for (StartPoint point : {At(2, 0), At(99, 0), AtSeconds(6.0), AtSeconds(157.0 / 30)}) {
    SCOPED_TRACE(DescribePoint(point));
    ScriptedSong song(1800, 128);
    RecordingEffect timeline;
    CatchUp result;
    std::string error;
    EXPECT_FALSE(CatchUpTo(point, 30, 1, &song, &timeline, &result, &error));
    EXPECT_NE(error.find("lies beyond the end of the song (its last frame is 156, at 5.20 s and 1:63)"),
              std::string::npos)
        << error;
  }
  ScriptedSong silent(1800, 0);
  RecordingEffect timeline;
  CatchUp result;
  std::string error;
  EXPECT_FALSE(CatchUpTo(At(1, 0), 30, 1, &silent, &timeline, &result, &error));
  EXPECT_EQ(error, "-start 1:0 lies beyond the end of the song (no music plays)");
  EXPECT_TRUE(timeline.steps.empty());
}

}  // namespace
