// The audio library on SDL's own test drivers: "disk" writes what the
// device plays into a file at the real-time pace, "dummy" plays to nowhere.
// Each test runs in its own process (CTest runs tests one by one), so the
// driver chosen through SDL's environment variables holds for the test.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "audio_test_module.h"
#include "platform/audio_library.h"

namespace {

constexpr std::uint32_t kRate = 44100;

std::string TempPath(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/grelbit_" + std::to_string(::getpid()) + "_" + name;
}

TEST(AudioDevice, NoOutputDeviceFailsWithCodeThree) {
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  EXPECT_EQ(BASS_Init(-1, kRate, 16, nullptr), 0);
  EXPECT_EQ(BASS_ErrorGetCode(), AudioErrorNoDevice);
  EXPECT_NE(BASS_Free(), 0);  // the show frees after a failed start too
  // The failure left nothing open: a working driver starts afterwards.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_NE(BASS_Init(-1, kRate, 16, nullptr), 0);
  EXPECT_NE(BASS_Start(), 0);
  BASS_Free();
}

TEST(AudioDevice, PlaysInRealTimeToTheDiskDriverAndReportsTheHeardPosition) {
  std::string output = TempPath("disk_audio.raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
  ASSERT_NE(BASS_Init(-1, kRate, 16, nullptr), 0) << "error " << BASS_ErrorGetCode();
  ASSERT_NE(BASS_Start(), 0);
  TestModuleShape shape;
  shape.orders = 2;
  std::vector<std::uint8_t> module = MakeTestModule(shape);
  HMUSIC music = BASS_MusicLoad(1, module.data(), 0, static_cast<std::uint32_t>(module.size()), 1);
  ASSERT_NE(music, 0u);
  auto playedAt = std::chrono::steady_clock::now();
  ASSERT_NE(BASS_MusicPlay(music), 0);

  // Poll as the show does, once a "frame", until the music ends; the song
  // lasts 1.25 s, so a generous limit only guards against a hang.
  const double songSeconds = 2 * 64 * TestModuleRowFrames(shape, kRate) / kRate;
  auto start = std::chrono::steady_clock::now();
  std::uint32_t last = 0;
  int polls = 0;
  bool moved = false;
  while (BASS_ChannelIsActive(music) == AudioChannelPlaying) {
    std::uint32_t raw = BASS_ChannelGetPosition(music);
    int absolute = static_cast<int>((raw & 0xFFFF) * 64 + (raw >> 16));
    int lastAbsolute = static_cast<int>((last & 0xFFFF) * 64 + (last >> 16));
    ASSERT_GE(absolute, lastAbsolute) << "the heard position never goes back";
    // Heard, not decoded: the row named has begun by now. The decoder runs
    // a device buffer (about two rows here) ahead of the listener.
    double rowStarts = absolute * TestModuleRowFrames(shape, kRate) / kRate;
    double sincePlay = std::chrono::duration<double>(std::chrono::steady_clock::now() - playedAt).count();
    // 3 ms of slack: libopenmpt rounds a tick to whole samples, so its rows
    // start slightly before the exact times computed here.
    ASSERT_LE(rowStarts, sincePlay + 0.003) << "row " << absolute << " named before it could be heard";
    moved = moved || absolute > 0;
    last = raw;
    ++polls;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::duration<double>(songSeconds + 10));
  }
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(moved);
  EXPECT_GT(polls, 10);
  // The end is seen once heard, not when decoded, and never early.
  EXPECT_GE(took, songSeconds * 0.9);
  EXPECT_EQ(BASS_ChannelGetPosition(music), (63u << 16) | 1u) << "the last row, not order 0";
  BASS_Free();

  std::FILE* file = std::fopen(output.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  std::vector<std::int16_t> samples(kRate);
  std::size_t got = std::fread(samples.data(), sizeof(std::int16_t), samples.size(), file);
  std::fclose(file);
  std::remove(output.c_str());
  int loud = 0;
  for (std::size_t i = 0; i < got; ++i) loud += std::abs(samples[i]) > 1000;
  EXPECT_GT(loud, 1000) << "the disk audio file holds the music, not silence";
}

}  // namespace
