// The capture's WAV writer: exact header bytes, samples, and failures that
// never pass for a complete file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio_wav.h"

namespace {

std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The top byte is cast before its shift because a byte of 0x80 or more moved up 24 bits does not
// fit a signed int. Indexing is unchecked, so the caller must know that at + 3 lies inside the
// vector.
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint16_t Le16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// The process id keeps test runs that go on at the same time from writing to one file.
std::string TempPath(const char* name) {
  return "/tmp/grelbit_wav_" + std::to_string(getpid()) + "_" + name;
}

TEST(AudioWavWriter, WritesAStandardHeaderAndTheSamplesInOrder) {
  std::string path = TempPath("ok.wav");
  std::vector<std::int16_t> first = {1, -1, 32767, -32768};
  std::vector<std::int16_t> second = {0x1234, -2, 5, 6, 7, 8};
  {
    AudioWavWriter wav;
    ASSERT_TRUE(wav.Open(path.c_str(), 44100));
    EXPECT_FALSE(wav.Open(path.c_str(), 44100)) << "already open";
    // Counts are in stereo frames, not values: 2 frames use up the four values of `first`, the
    // next 3 the six of `second`.
    ASSERT_TRUE(wav.Write(first.data(), 2));
    ASSERT_TRUE(wav.Write(second.data(), 3));
    // An empty write succeeds and adds nothing, so the count stays at 2 + 3 = 5.
    ASSERT_TRUE(wav.Write(second.data(), 0));
    EXPECT_EQ(wav.FramesWritten(), 5u);
    ASSERT_TRUE(wav.Close());
    EXPECT_FALSE(wav.Close());
    EXPECT_FALSE(wav.Write(first.data(), 1)) << "closed";
  }
  std::vector<std::uint8_t> bytes = ReadAll(path);
  std::remove(path.c_str());
  // This must stop the test on a mismatch, as the reads below index without a check: 44 header
  // bytes + 5 frames * 4 bytes = 64.
  ASSERT_EQ(bytes.size(), 44u + 5 * 4);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  // The RIFF size leaves out its own tag and size field: 64 - 8 = 56.
  EXPECT_EQ(Le32(bytes, 4), bytes.size() - 8);
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
  // Derived values: 176400 bytes a second is 44100 * 4, a frame is 2 channels * 2 bytes = 4, and
  // the data size is 5 * 4 = 20.
  struct Field {
    std::size_t at;
    std::uint32_t value;
    int width;
  } fields[] = {{16, 16, 4}, {20, 1, 2}, {22, 2, 2}, {24, 44100, 4}, {28, 176400, 4}, {32, 4, 2}, {34, 16, 2},
                {40, 20, 4}};
  for (const Field& f : fields)
    EXPECT_EQ(f.width == 4 ? Le32(bytes, f.at) : Le16(bytes, f.at), f.value) << "offset " << f.at;
  EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
  std::vector<std::int16_t> expected = first;
  expected.insert(expected.end(), second.begin(), second.end());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(static_cast<std::int16_t>(Le16(bytes, 44 + 2 * i)), expected[i]) << "value " << i;
}

TEST(AudioWavWriter, FailuresAreReportedAndNeverLookComplete) {
  AudioWavWriter wav;
  std::int16_t samples[2] = {0, 0};
  EXPECT_FALSE(wav.Write(samples, 1)) << "not open";
  EXPECT_FALSE(wav.Open("/nonexistent_dir/x.wav", 44100));
  EXPECT_FALSE(wav.Open(nullptr, 44100));
  // A full disk: /dev/full takes the open and refuses every byte.
  if (access("/dev/full", W_OK) == 0) {
    ASSERT_TRUE(wav.Open("/dev/full", 44100));
    std::vector<std::int16_t> lots(2 * 65536, 1);
    // Buffering may hide the error for a while, so two writes of 256 KiB each are tried and the
    // failure may surface in either one or in Close.
    bool wrote = wav.Write(lots.data(), 65536) && wav.Write(lots.data(), 65536);
    EXPECT_FALSE(wrote && wav.Close()) << "a full disk must fail the write or the close";
    // When a write failed, the && above skipped its Close, so the file is closed here.
    wav.Close();
  }
  // An unclosed file (a crash mid-capture) has data size 0, not a lie.
  std::string path = TempPath("open.wav");
  {
    AudioWavWriter open;
    ASSERT_TRUE(open.Open(path.c_str(), 48000));
    ASSERT_TRUE(open.Write(samples, 1));
    // Flushes all open stdio output streams, so a header still held in a buffer reaches the file
    // before it is read back.
    std::fflush(nullptr);
    std::vector<std::uint8_t> midway = ReadAll(path);
    ASSERT_GE(midway.size(), 44u);
    EXPECT_EQ(Le32(midway, 40), 0u);
  }
  std::remove(path.c_str());
}

}  // namespace
