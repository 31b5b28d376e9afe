// When a capture reports its progress: rewritten in a terminal at most twice
// a second, one line per tenth of the song into a log.
#include <gtest/gtest.h>

#include <vector>

#include "app/capture_progress.h"

namespace {

TEST(SongPercent, WholePercentRoundedDown) {
  struct Case {
    double show, song;
    int expected;
  };
  const Case cases[] = {
      {0.0, 100.0, 0},    {9.99, 100.0, 9},   {10.0, 100.0, 10}, {99.9, 100.0, 99},
      {120.0, 100.0, 120},  // the frame drawn past the end
      {9.0 / 30.0, 3.0, 10},  // 9 frames at 30 fps of a 3 s song: 9.999...% by floating point
      {-1.0, 10.0, 0},
      {5.0, 0.0, -1},  // the song's length is not known
      {5.0, -1.0, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(SongPercent(c.show, c.song), c.expected) << c.show << " of " << c.song;
}

struct Step {
  double wallSeconds;
  int percent;
  bool last;
  bool shown;
};

struct ProgressRun {
  const char* what;
  bool terminal;
  std::vector<Step> steps;
};

TEST(CaptureProgress, TerminalEveryHalfSecondLogEveryTenth) {
  const ProgressRun runs[] = {
      {"terminal: the first frame, then at most every 0.5 s, and always at the end",
       true,
       {{100.0, 0, false, true},
        {100.2, 1, false, false},
        {100.5, 2, false, true},
        {100.6, 30, false, false},  // a tenth passed means nothing here
        {100.7, 31, true, true}}},
      {"log: a line as each tenth is passed, none at the end",
       false,
       {{0.0, 0, false, false},
        {10.0, 9, false, false},
        {10.1, 10, false, true},
        {10.2, 15, false, false},
        {10.3, 20, false, true},
        {10.4, 55, false, true},  // three tenths at once: one line
        {10.5, 59, false, false},
        {10.6, 100, false, true},
        {10.7, 100, true, false}}},
      {"log begun part-way: the first frame past a tenth says where it stands",
       false,
       {{0.0, 55, false, true}, {1.0, 56, false, false}, {2.0, 60, false, true}}},
      {"log of a song of unknown length: nothing until the summary",
       false,
       {{0.0, -1, false, false}, {100.0, -1, false, false}, {101.0, -1, true, false}}},
  };
  for (const ProgressRun& run : runs) {
    CaptureProgress progress(run.terminal);
    EXPECT_EQ(progress.RewritesLine(), run.terminal) << run.what;
    for (const Step& step : run.steps) {
      EXPECT_EQ(progress.ShowNow(step.wallSeconds, step.percent, step.last), step.shown)
          << run.what << ", at " << step.wallSeconds << " s, " << step.percent << "%";
    }
  }
}

}  // namespace
