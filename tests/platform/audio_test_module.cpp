/*
 * Builds a small ProTracker module in memory, giving the tests a song whose row length follows
 * from a formula. MakeTestModule sizes a zero-filled buffer first, then writes header, patterns
 * and one looped square wave into it in place, so cells not written stay empty.
 * TestModuleRowFrames uses the same speed and tempo that the module's first row sets, so both need
 * the same shape.
 */
#include "audio_test_module.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kChannels = 4;
constexpr int kRows = 64;
constexpr int kSampleBytes = 64;      // one period of the square wave, looped
constexpr std::uint16_t kPeriodC = 428;  // ProTracker period of C in the middle octave

void PutBigEndian16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t value) {
  out[at] = static_cast<std::uint8_t>(value >> 8);
  out[at + 1] = static_cast<std::uint8_t>(value);
}

// One 4-byte cell: sample number split over the high nibbles, 12-bit period,
// effect command and parameter.
void PutCell(std::uint8_t* cell, int sample, std::uint16_t period, int effect, int parameter) {
  // Sample 1 at period 428 (0x1AC) without effect becomes 01 AC 10 00.
  cell[0] = static_cast<std::uint8_t>((sample & 0xF0) | ((period >> 8) & 0x0F));
  cell[1] = static_cast<std::uint8_t>(period & 0xFF);
  cell[2] = static_cast<std::uint8_t>(((sample & 0x0F) << 4) | (effect & 0x0F));
  cell[3] = static_cast<std::uint8_t>(parameter);
}

}  // namespace

std::vector<std::uint8_t> MakeTestModule(const TestModuleShape& shape) {
  const int orders = std::clamp(shape.orders, 1, 64);
  // The header comes to 1084 bytes and a pattern to 1024, so two orders make 1084 + 2 * 1024 + 64
  // = 3196 bytes.
  const std::size_t headerSize = 20 + 31 * 30 + 1 + 1 + 128 + 4;
  const std::size_t patternSize = kRows * kChannels * 4;
  std::vector<std::uint8_t> out(headerSize + orders * patternSize + kSampleBytes, 0);

  std::memcpy(out.data(), "grelbit test", 12);
  // Sample 1: length and loop in 16-bit words, full volume, looped whole.
  std::size_t sample = 20;
  std::memcpy(out.data() + sample, "square", 6);
  PutBigEndian16(out, sample + 22, kSampleBytes / 2);
  out[sample + 25] = 64;
  PutBigEndian16(out, sample + 26, 0);
  PutBigEndian16(out, sample + 28, kSampleBytes / 2);
  for (int i = 1; i < 31; ++i) PutBigEndian16(out, 20 + i * 30 + 28, 1);  // empty samples: no loop

  std::size_t at = 20 + 31 * 30;
  out[at] = static_cast<std::uint8_t>(orders);
  out[at + 1] = 0x7F;
  for (int i = 0; i < orders; ++i) out[at + 2 + i] = static_cast<std::uint8_t>(i);
  std::memcpy(out.data() + at + 130, "M.K.", 4);

  for (int p = 0; p < orders; ++p) {
    std::uint8_t* pattern = out.data() + headerSize + p * patternSize;
    for (int row = 0; row < kRows; ++row) {
      std::uint8_t* cells = pattern + row * kChannels * 4;
      if (!shape.silent && row % 8 == 0) PutCell(cells, 1, static_cast<std::uint16_t>(kPeriodC >> (row % 16 ? 1 : 0)), 0, 0);
      // Effect F takes a parameter below 32 as speed and a higher one as tempo; a cell holds one
      // effect, so the two go in separate channels.
      if (p == 0 && row == 0) {
        PutCell(cells + 4, 0, 0, 0xF, shape.speed);
        PutCell(cells + 8, 0, 0, 0xF, shape.tempo);
      }
      if (shape.jumpBack && p == orders - 1 && row == kRows - 1) PutCell(cells + 12, 0, 0, 0xB, 0);
    }
  }

  std::uint8_t* wave = out.data() + headerSize + orders * patternSize;
  // The format's samples are signed bytes, so -96 is stored as 0xA0.
  for (int i = 0; i < kSampleBytes; ++i) wave[i] = static_cast<std::uint8_t>(i < kSampleBytes / 2 ? 96 : -96);
  return out;
}

double TestModuleRowFrames(const TestModuleShape& shape, std::uint32_t rate) {
  // A tick lasts 2.5 / tempo seconds and a row takes speed ticks: speed 1 and tempo 255 at 44100
  // Hz give about 432.4 frames.
  return rate * shape.speed * 2.5 / shape.tempo;
}
