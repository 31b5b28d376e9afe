// The audio library driven offline, where the sample heard is the last one
// rendered, so positions and the end of the music can be checked exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <libopenmpt/libopenmpt.hpp>

#include <map>
#include <sstream>
#include <string>

#include "audio_test_module.h"
#include "platform/audio_library.h"
#include "platform/audio_mixer.h"
#include "platform/audio_offline.h"

namespace {

constexpr std::uint32_t kRate = 44100;

struct Position {
  std::uint32_t order, row;
  bool operator==(const Position& other) const { return order == other.order && row == other.row; }
};

Position Split(std::uint32_t raw) { return Position{raw & 0xFFFF, raw >> 16}; }

class OfflineAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    AudioSelectOutput(AudioOutput::Offline);
    ASSERT_NE(BASS_Init(-1, kRate, 16, nullptr), 0);
    ASSERT_NE(BASS_Start(), 0);
  }
  void TearDown() override {
    BASS_Free();
    AudioSelectOutput(AudioOutput::Device);
  }

  static HMUSIC Load(const std::vector<std::uint8_t>& module) {
    return BASS_MusicLoad(1, module.data(), 0, static_cast<std::uint32_t>(module.size()), 1);
  }

  // Renders in video-frame steps until the channel stops, noting the
  // position after every step. Gives up after `limitSeconds` of music.
  static std::vector<Position> PlayThrough(HMUSIC music, std::vector<std::int16_t>* audio = nullptr,
                                           double limitSeconds = 30) {
    std::vector<Position> seen;
    std::vector<std::int16_t> buffer;
    for (std::uint64_t frame = 0; frame < limitSeconds * 30; ++frame) {
      std::uint32_t frames = AudioFramesForVideoFrame(kRate, 30, 1, frame);
      buffer.resize(2 * frames);
      EXPECT_TRUE(AudioRenderOffline(buffer.data(), frames));
      if (audio) audio->insert(audio->end(), buffer.begin(), buffer.end());
      seen.push_back(Split(BASS_ChannelGetPosition(music)));
      if (BASS_ChannelIsActive(music) == AudioChannelStopped) break;
    }
    return seen;
  }
};

TEST_F(OfflineAudio, PlaysEveryOrderInTurnAndEndsWithoutJumpingBackToOrderZero) {
  // The jump-back song is where libopenmpt names order 0 once more as the
  // song ends; the plain one ends at its last row.
  for (bool jumpBack : {false, true}) {
    SCOPED_TRACE(jumpBack ? "song jumping back to order 0" : "song ending at its last row");
    TestModuleShape shape;
    shape.orders = 4;
    shape.jumpBack = jumpBack;
    HMUSIC music = Load(MakeTestModule(shape));
    ASSERT_NE(music, 0u);
    EXPECT_EQ(BASS_ChannelIsActive(music), AudioChannelStopped) << "loaded, never started";
    ASSERT_NE(BASS_MusicPlay(music), 0);
    EXPECT_EQ(BASS_ChannelIsActive(music), AudioChannelPlaying);
    EXPECT_EQ(Split(BASS_ChannelGetPosition(music)), (Position{0, 0}));

    std::vector<Position> seen = PlayThrough(music);
    ASSERT_EQ(BASS_ChannelIsActive(music), AudioChannelStopped);
    for (std::size_t i = 1; i < seen.size(); ++i)
      ASSERT_LE(seen[i - 1].order * 64 + seen[i - 1].row, seen[i].order * 64 + seen[i].row)
          << "position went backwards at step " << i;
    EXPECT_EQ(seen.back(), (Position{3, 63}));
    // About 4 orders x 64 rows x 432 frames at 30 video frames a second.
    double expectedSteps = 4 * 64 * TestModuleRowFrames(shape, kRate) / kRate * 30;
    EXPECT_NEAR(static_cast<double>(seen.size()), expectedSteps, 2.0);
    // Polling on after the end keeps the last row.
    std::vector<std::int16_t> more(2 * 4410);
    ASSERT_TRUE(AudioRenderOffline(more.data(), 4410));
    EXPECT_EQ(Split(BASS_ChannelGetPosition(music)), (Position{3, 63}));
    EXPECT_TRUE(std::all_of(more.begin(), more.end(), [](std::int16_t s) { return s == 0; }))
        << "a stopped channel is silent";
    EXPECT_NE(BASS_MusicFree(music), 0);
  }
}

TEST_F(OfflineAudio, PositionIsTheRowOfTheLastSampleRendered) {
  TestModuleShape shape;
  HMUSIC music = Load(MakeTestModule(shape));
  ASSERT_NE(BASS_MusicPlay(music), 0);
  const double rowFrames = TestModuleRowFrames(shape, kRate);
  // Render up to the middle of rows 10, 37 and 64 (= order 1, row 0).
  std::uint64_t rendered = 0;
  for (int row : {10, 37, 64}) {
    auto target = static_cast<std::uint64_t>((row + 0.5) * rowFrames);
    std::vector<std::int16_t> buffer(2 * (target - rendered));
    ASSERT_TRUE(AudioRenderOffline(buffer.data(), static_cast<std::uint32_t>(target - rendered)));
    rendered = target;
    Position heard = Split(BASS_ChannelGetPosition(music));
    int absolute = static_cast<int>(heard.order * 64 + heard.row);
    // The position is noted every 128 frames, less than a third of a row.
    EXPECT_GE(absolute, row - 1) << "row " << row;
    EXPECT_LE(absolute, row) << "row " << row;
  }
}

TEST_F(OfflineAudio, RendersTheSameSamplesEveryTimeAndKeepsItsOwnCopyOfTheModule) {
  TestModuleShape shape;
  shape.orders = 2;
  std::vector<std::int16_t> first, second;
  {
    std::vector<std::uint8_t> bytes = MakeTestModule(shape);
    HMUSIC music = Load(bytes);
    ASSERT_NE(music, 0u);
    // The caller frees its bytes right after the load.
    std::fill(bytes.begin(), bytes.end(), 0xEE);
    bytes.clear();
    bytes.shrink_to_fit();
    ASSERT_NE(BASS_MusicPlay(music), 0);
    PlayThrough(music, &first);
    // Playing again starts from the beginning, also after the end.
    ASSERT_NE(BASS_MusicPlay(music), 0);
    EXPECT_EQ(BASS_ChannelIsActive(music), AudioChannelPlaying);
    PlayThrough(music, &second);
  }
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, second);
  long peak = 0;
  for (std::int16_t s : first) peak = std::max(peak, std::labs(s));
  EXPECT_GT(peak, 1000) << "the module is heard, not silence";
}

TEST_F(OfflineAudio, TheSamplesAreLibopenmptsOwnRenderOfTheModule) {
  // What a capture's audio track is checked against: libopenmpt rendering
  // the module by itself, played once to its end.
  TestModuleShape shape;
  shape.orders = 3;
  const std::vector<std::uint8_t> bytes = MakeTestModule(shape);
  std::ostringstream quiet;
  openmpt::module reference(bytes.data(), bytes.size(), quiet, {{"play.at_end", "stop"}});
  std::vector<std::int16_t> expected;
  std::vector<std::int16_t> chunk(2 * 1000);
  std::size_t got;
  while ((got = reference.read_interleaved_stereo(kRate, 1000, chunk.data())) > 0)
    expected.insert(expected.end(), chunk.begin(), chunk.begin() + 2 * got);

  HMUSIC music = Load(bytes);
  ASSERT_NE(BASS_MusicPlay(music), 0);
  std::vector<std::int16_t> ours;
  PlayThrough(music, &ours);
  ASSERT_GE(ours.size(), expected.size());
  // Past the end the library renders silence until the video frame is full.
  EXPECT_TRUE(std::all_of(ours.begin() + expected.size(), ours.end(), [](std::int16_t s) { return s == 0; }));
  ours.resize(expected.size());
  int worst = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) worst = std::max(worst, std::abs(ours[i] - expected[i]));
  EXPECT_LE(worst, 2) << "more than dithering noise apart";
}

TEST_F(OfflineAudio, PlayingFromAFrameSoundsAsPlayingThereFromTheBeginning) {
  TestModuleShape shape;
  shape.orders = 3;
  const std::vector<std::uint8_t> bytes = MakeTestModule(shape);
  HMUSIC whole = Load(bytes);
  ASSERT_NE(BASS_MusicPlay(whole), 0);
  std::vector<std::int16_t> fromStart;
  PlayThrough(whole, &fromStart);
  ASSERT_NE(BASS_MusicFree(whole), 0);
  const double rowFrames = TestModuleRowFrames(shape, kRate);
  const auto songFrames = static_cast<std::uint64_t>(3 * 64 * rowFrames);
  ASSERT_GE(fromStart.size() / 2, songFrames);

  // Frames in the middle of a row (libopenmpt holds the song's first row
  // for two rows' time), one of them off the 128-frame grid of the
  // positions, and the last row but one.
  for (std::uint64_t from : {static_cast<std::uint64_t>(71.5 * rowFrames),
                             static_cast<std::uint64_t>(102.5 * rowFrames) + 5, songFrames - 100}) {
    SCOPED_TRACE(from);
    // What a play from the beginning hears there.
    HMUSIC reference = Load(bytes);
    ASSERT_NE(BASS_MusicPlay(reference), 0);
    std::vector<std::int16_t> skipped(2 * from);
    ASSERT_TRUE(AudioRenderOffline(skipped.data(), static_cast<std::uint32_t>(from)));
    const Position there = Split(BASS_ChannelGetPosition(reference));
    ASSERT_NE(BASS_MusicFree(reference), 0);

    HMUSIC music = Load(bytes);
    ASSERT_NE(BASS_MusicPlayFrom(music, from), 0);
    EXPECT_EQ(BASS_ChannelIsActive(music), AudioChannelPlaying);
    // That row is heard at once, before anything is rendered.
    EXPECT_EQ(Split(BASS_ChannelGetPosition(music)), there);
    std::vector<std::int16_t> rest(2 * (songFrames - from));
    ASSERT_TRUE(AudioRenderOffline(rest.data(), static_cast<std::uint32_t>(songFrames - from)));
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), fromStart.begin() + 2 * from)) << "not the same sound";
    ASSERT_NE(BASS_MusicFree(music), 0);
  }

  // Past the end of the song there is nothing to play.
  for (std::uint64_t from : {songFrames + 1000, songFrames * 10}) {
    HMUSIC music = Load(bytes);
    EXPECT_EQ(BASS_MusicPlayFrom(music, from), 0) << from;
    EXPECT_EQ(BASS_ErrorGetCode(), AudioErrorBadParameter);
    EXPECT_EQ(BASS_ChannelIsActive(music), AudioChannelStopped);
    ASSERT_NE(BASS_MusicFree(music), 0);
  }
  EXPECT_EQ(BASS_MusicPlayFrom(12345, 0), 0);
  EXPECT_EQ(BASS_ErrorGetCode(), AudioErrorBadHandle);
}

TEST_F(OfflineAudio, PauseHoldsThePositionAndResumeGoesOn) {
  HMUSIC music = Load(MakeTestModule());
  EXPECT_EQ(BASS_ChannelPause(music), 0) << "not playing yet";
  EXPECT_EQ(BASS_ErrorGetCode(), AudioErrorNotPlaying);
  ASSERT_NE(BASS_MusicPlay(music), 0);
  std::vector<std::int16_t> buffer(2 * 8000);
  ASSERT_TRUE(AudioRenderOffline(buffer.data(), 8000));
  std::uint32_t before = BASS_ChannelGetPosition(music);
  ASSERT_NE(BASS_ChannelPause(music), 0);
  EXPECT_EQ(BASS_ChannelIsActive(music), AudioChannelPaused);
  EXPECT_EQ(BASS_ChannelResume(music) && BASS_ChannelPause(music), 1);
  ASSERT_TRUE(AudioRenderOffline(buffer.data(), 8000));
  EXPECT_EQ(BASS_ChannelGetPosition(music), before);
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::int16_t s) { return s == 0; }));
  ASSERT_NE(BASS_ChannelResume(music), 0);
  EXPECT_EQ(BASS_ChannelResume(music), 0) << "already playing";
  ASSERT_TRUE(AudioRenderOffline(buffer.data(), 8000));
  EXPECT_GT(Split(BASS_ChannelGetPosition(music)).row, Split(before).row);
  EXPECT_EQ(BASS_ChannelIsActive(music), AudioChannelPlaying);
  // Stop keeps the position where it was heard.
  std::uint32_t stoppedAt = BASS_ChannelGetPosition(music);
  ASSERT_NE(BASS_ChannelStop(music), 0);
  EXPECT_EQ(BASS_ChannelIsActive(music), AudioChannelStopped);
  ASSERT_TRUE(AudioRenderOffline(buffer.data(), 8000));
  EXPECT_EQ(BASS_ChannelGetPosition(music), stoppedAt);
}

TEST_F(OfflineAudio, RefusedModulesGiveNegativeCodesAndBadHandlesAreHarmless) {
  const std::vector<std::uint8_t> garbage(2000, 0x5A);
  const std::vector<std::uint8_t> module = MakeTestModule();
  struct Case {
    const char* what;
    int fromMemory;
    const void* data;
    std::uint32_t length;
  } cases[] = {
      {"not a module", 1, garbage.data(), static_cast<std::uint32_t>(garbage.size())},
      {"a module cut to its first 100 bytes", 1, module.data(), 100},
      {"length 0: the size is never guessed", 1, module.data(), 0},
      {"a null pointer", 1, nullptr, 100},
      {"from a file", 0, "music.xm", 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BASS_MusicLoad(c.fromMemory, c.data, 0, c.length, 1), 0u) << c.what;
    EXPECT_EQ(BASS_ErrorGetCode(), AudioErrorModuleRefused) << c.what;
    EXPECT_LT(BASS_ErrorGetCode(), 0) << c.what;
  }

  HMUSIC music = Load(module);
  ASSERT_NE(music, 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), AudioOk);
  ASSERT_NE(BASS_MusicFree(music), 0);
  for (HMUSIC handle : {HMUSIC{0}, music, music + 1, HMUSIC{0xFFFFFFFF}}) {
    EXPECT_EQ(BASS_ChannelGetPosition(handle), AudioNoPosition);
    EXPECT_EQ(BASS_ErrorGetCode(), AudioErrorBadHandle);
    EXPECT_EQ(BASS_ChannelIsActive(handle), AudioChannelStopped);
    EXPECT_EQ(BASS_MusicPlay(handle), 0);
    EXPECT_EQ(BASS_ChannelStop(handle), 0);
    EXPECT_EQ(BASS_ChannelPause(handle), 0);
    EXPECT_EQ(BASS_ChannelResume(handle), 0);
    EXPECT_EQ(BASS_MusicFree(handle), 0);
    EXPECT_EQ(BASS_ErrorGetCode(), AudioErrorBadHandle);
  }
  // A new load never gets the freed module's handle back.
  HMUSIC again = Load(module);
  EXPECT_NE(again, 0u);
  EXPECT_NE(again, music);
}

TEST_F(OfflineAudio, MixesSeveralModulesAndFreesAllOnClose) {
  HMUSIC a = Load(MakeTestModule());
  HMUSIC b = Load(MakeTestModule());
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  ASSERT_NE(BASS_MusicPlay(a), 0);
  std::vector<std::int16_t> one(2 * 4000), two(2 * 4000);
  ASSERT_TRUE(AudioRenderOffline(one.data(), 4000));
  BASS_ChannelStop(a);
  ASSERT_NE(BASS_MusicPlay(a), 0);
  ASSERT_NE(BASS_MusicPlay(b), 0);
  ASSERT_TRUE(AudioRenderOffline(two.data(), 4000));
  // Two identical songs in step: twice the amplitude, saturating. A seek
  // back to the start leaves the decoder's filters not quite as new, hence
  // the small tolerance.
  for (std::size_t i = 0; i < one.size(); i += 97) {
    int doubled = std::clamp(2 * one[i], -32768, 32767);
    EXPECT_NEAR(two[i], doubled, 8 + std::abs(doubled) / 100) << "sample " << i;
  }
  BASS_Free();
  EXPECT_EQ(BASS_ChannelIsActive(a), AudioChannelStopped);
  EXPECT_EQ(BASS_ErrorGetCode(), AudioErrorNotStarted);
}

TEST(AudioLibrary, CallsOutsideAnOpenLibraryFailCleanly) {
  BASS_Free();
  BASS_Free();  // twice, and before any BASS_Init: harmless
  std::uint8_t byte = 0;
  EXPECT_EQ(BASS_Start(), 0);
  EXPECT_EQ(BASS_ErrorGetCode(), AudioErrorNotStarted);
  EXPECT_EQ(BASS_MusicLoad(1, &byte, 0, 1, 1), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), AudioErrorModuleNoLibrary);
  EXPECT_EQ(BASS_ChannelGetPosition(1), AudioNoPosition);
  EXPECT_EQ(BASS_ChannelIsActive(1), AudioChannelStopped);
  std::int16_t sample[2] = {7, 7};
  EXPECT_FALSE(AudioRenderOffline(sample, 1));
  EXPECT_EQ(sample[0], 7);
  EXPECT_EQ(AudioOutputRate(), 0u);

  struct Case {
    int device;
    std::uint32_t rate;
    int code;
  } refused[] = {{1, 44100, AudioErrorBadDevice}, {-2, 44100, AudioErrorBadDevice},
                 {0, 0, AudioErrorBadParameter}, {0, 1000000, AudioErrorBadParameter}};
  for (const Case& c : refused) {
    EXPECT_EQ(BASS_Init(c.device, c.rate, 16, nullptr), 0);
    EXPECT_EQ(BASS_ErrorGetCode(), c.code) << "device " << c.device << " rate " << c.rate;
  }
  ASSERT_NE(BASS_Init(0, 48000, 16, nullptr), 0);
  EXPECT_EQ(AudioOutputRate(), 48000u);
  EXPECT_EQ(BASS_Init(0, 48000, 16, nullptr), 0);
  EXPECT_EQ(BASS_ErrorGetCode(), AudioErrorAlreadyStarted);
  EXPECT_TRUE(AudioRenderOffline(sample, 1));
  BASS_Free();
}

TEST(AudioLibrary, TheHeardFrameLagsTheDecoderByAtMostOneBuffer) {
  // A device asked for the buffer at frame 10240 (1024 frames long).
  struct Case {
    std::uint64_t elapsed, heard;
  } cases[] = {{0, 9216}, {1, 9217}, {512, 9728}, {1023, 10239}, {1024, 10240}, {100000, 10240}};
  for (const Case& c : cases) EXPECT_EQ(audio::EstimateHeardFrame(10240, 1024, c.elapsed), c.heard) << c.elapsed;
  // The first buffer: nothing has been heard yet.
  EXPECT_EQ(audio::EstimateHeardFrame(0, 1024, 0), 0u);
  EXPECT_EQ(audio::EstimateHeardFrame(0, 1024, 600), 0u);
  EXPECT_EQ(audio::EstimateHeardFrame(1024, 1024, 600), 600u);
}

TEST(AudioLibrary, VideoFramesCarryTheRemainderSoAudioNeverDrifts) {
  struct Case {
    std::uint32_t rate, numerator, denominator;
    std::uint64_t frames;
  } cases[] = {{44100, 30, 1, 9000}, {44100, 60000, 1001, 100000}, {48000, 24000, 1001, 7},
               {44100, 7, 3, 1000}, {192000, 240, 1, 1u << 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz at " << c.numerator << "/" << c.denominator);
    double perFrame = static_cast<double>(c.rate) * c.denominator / c.numerator;
    std::uint64_t sum = 0;
    for (std::uint64_t n = 0; n < c.frames; ++n) {
      std::uint32_t frames = AudioFramesForVideoFrame(c.rate, c.numerator, c.denominator, n);
      ASSERT_TRUE(frames == std::floor(perFrame) || frames == std::ceil(perFrame)) << "frame " << n;
      sum += frames;
    }
    EXPECT_EQ(sum, static_cast<std::uint64_t>(static_cast<unsigned __int128>(c.frames) * c.rate * c.denominator /
                                              c.numerator));
  }
  EXPECT_EQ(AudioFramesForVideoFrame(44100, 0, 1, 5), 0u);
  EXPECT_EQ(AudioFramesForVideoFrame(44100, 30, 0, 5), 0u);
}

}  // namespace
