// The soundtrack as the show hears it: form, length, level and accents,
// measured on libopenmpt's rendering of the module built from the score.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include <libopenmpt/libopenmpt.hpp>

#include "song_measure.h"

namespace soundtrack_test {
namespace {

TEST(SoundtrackSong, FiftySevenOrdersLastingAboutOneHundredFiftyFiveSeconds) {
  ASSERT_FALSE(SongModule().empty());
  std::ostringstream log;
  openmpt::module mod(SongModule(), log);
  EXPECT_EQ(log.str(), "") << "libopenmpt complained while loading";
  EXPECT_EQ(mod.get_metadata("warnings"), "");
  EXPECT_EQ(mod.get_metadata("type_long"), "FastTracker 2 v1.04");
  EXPECT_EQ(mod.get_num_orders(), 57);
  EXPECT_EQ(mod.get_num_channels(), 16);
  EXPECT_GE(mod.get_duration_seconds(), 150.0);
  EXPECT_LE(mod.get_duration_seconds(), 160.0);
  // The effects' durations assume 2.727 s an order: speed 3 at 176 BPM.
  EXPECT_EQ(mod.get_current_speed(), 3);
  EXPECT_EQ(mod.get_current_tempo(), 176);
  const soundtrack::Rendering &r = SongRendering();
  const double order10 = soundtrack::FrameOf(r, 10, 0) / 44100.0;
  EXPECT_NEAR(order10, 27.27, 0.05);
  EXPECT_LT(soundtrack::FrameOf(r, 56, 0), r.stereo.size() / 2) << "order 56 is never played";
}

TEST(SoundtrackSong, TheEffectsDurationsFitThePace) {
  const soundtrack::Rendering &r = SongRendering();
  auto at = [&](int order, int row) { return soundtrack::FrameOf(r, order, row) / 44100.0; };
  const double end = r.stereo.size() / 2 / 44100.0;
  // The first ripple grid (11.71 s from order 6) still runs when order 10 comes.
  EXPECT_GT(at(6, 0) + 11.71, at(10, 0));
  // The polyhedron (17.784 s from order 10) is still there for its slide at 15/32.
  EXPECT_LT(at(15, 32), at(10, 0) + 17.784);
  // The final picture (17.58 s from order 50) ends before the music does.
  EXPECT_LT(at(50, 0) + 17.58, end);
  EXPECT_NEAR(end, 155.3, 1.0);
}

TEST(SoundtrackSong, NoSampleReachesFullScale) {
  const double peak = soundtrack::Peak(SongRendering());
  std::printf("peak %.4f (%.2f dBFS)\n", peak, 20 * std::log10(peak));
  EXPECT_LT(20 * std::log10(peak), -0.3);
  EXPECT_GT(20 * std::log10(peak), -12.0) << "the mix is far quieter than it needs to be";
}

TEST(SoundtrackSong, EveryOrderBeforeTheOutroIsAudibleAndTheMainPartsAreEven) {
  const soundtrack::Rendering &r = SongRendering();
  double loudest = -200, quietest = 0;
  for (int order = 0; order < 57; ++order) {
    const double db = OrderRmsDb(r, order);
    std::printf("order %2d RMS %6.1f dBFS\n", order, db);
    if (order < 49) {
      EXPECT_GT(db, -36.0) << "order " << order << " is nearly silent";
    }
    if (order >= 10 && order < 49) {
      loudest = std::max(loudest, db);
      quietest = std::min(quietest, db);
    }
  }
  // From the main theme to the outro (breakdown included) within 10 dB.
  EXPECT_LT(loudest - quietest, 10.0);
}

TEST(SoundtrackSong, EnergyJumpsAtEveryFlashCueAndWaveKick) {
  const soundtrack::Rendering &r = SongRendering();
  std::vector<Cue> cues = kFlashCues;
  cues.insert(cues.end(), kWaveKicks.begin(), kWaveKicks.end());
  for (const Cue &cue : cues) {
    const double jump = EnergyJumpDb(r, cue);
    std::printf("cue %2d/%2d jump %+5.1f dB\n", cue.order, cue.row, jump);
    EXPECT_GT(jump, 4.5) << "no accent at " << cue.order << "/" << cue.row;
  }
}

}  // namespace
}  // namespace soundtrack_test
