// ProTracker layout: 20-byte title, 31 sample headers of 30 bytes, song
// length, restart byte, 128-entry order table, "M.K.", patterns of 64 rows x
// 4 channels x 4 bytes, then the sample data. Sizes are big-endian words.
#include "test_module.h"

#include <cstdio>

#include "engine/packed_module.h"

namespace {

constexpr int kSampleWords = 32;  // 64 bytes of square wave

void PutWordBE(std::vector<std::uint8_t>& out, std::size_t at, int value) {
  out[at] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

}  // namespace

std::vector<std::uint8_t> MakeTestModule(const TestModuleSettings& settings) {
  std::vector<std::uint8_t> mod(1084, 0);
  const char title[] = "grelbit test";
  for (std::size_t i = 0; i + 1 < sizeof title; ++i) mod[i] = static_cast<std::uint8_t>(title[i]);
  // Sample 1: length, finetune 0, volume 64, loop over the whole sample.
  std::size_t sample = 20;
  PutWordBE(mod, sample + 22, kSampleWords);
  mod[sample + 25] = 64;
  PutWordBE(mod, sample + 26, 0);
  PutWordBE(mod, sample + 28, kSampleWords);
  for (int s = 1; s < 31; ++s) PutWordBE(mod, 20 + 30 * s + 28, 1);  // empty samples: loop length 1

  mod[950] = static_cast<std::uint8_t>(settings.orders);
  mod[951] = 127;
  for (int order = 0; order < settings.orders; ++order) mod[952 + order] = 0;  // one pattern for all
  mod[1080] = 'M';
  mod[1081] = '.';
  mod[1082] = 'K';
  mod[1083] = '.';

  std::vector<std::uint8_t> pattern(64 * 4 * 4, 0);
  const int periods[4] = {428, 381, 339, 320};  // C, D, E, F
  for (int row = 0; row < 64; ++row) {
    for (int channel = 0; channel < 4; ++channel) {
      std::uint8_t* cell = &pattern[(row * 4 + channel) * 4];
      if (channel < 2) {
        int period = periods[(row / 4 + channel) % 4];
        cell[0] = static_cast<std::uint8_t>(0x00 | ((period >> 8) & 0x0F));  // sample 1: high nibble 0
        cell[1] = static_cast<std::uint8_t>(period & 0xFF);
        cell[2] = 0x10;  // sample 1 low nibble
      }
    }
    if (row == 0) {
      // Speed 1 in channel 3, tempo in channel 4 (Fxx: below 32 speed, else tempo).
      pattern[(0 * 4 + 2) * 4 + 2] = 0x0F;
      pattern[(0 * 4 + 2) * 4 + 3] = 0x01;
      pattern[(0 * 4 + 3) * 4 + 2] = 0x0F;
      pattern[(0 * 4 + 3) * 4 + 3] = static_cast<std::uint8_t>(settings.tempo);
    }
  }
  mod.insert(mod.end(), pattern.begin(), pattern.end());
  for (int i = 0; i < kSampleWords * 2; ++i) mod.push_back(i < kSampleWords ? 0x50 : 0xB0);
  return mod;
}

double TestModuleSeconds(const TestModuleSettings& settings, int order, int row) {
  double secondsPerRow = 2.5 / settings.tempo;  // speed 1: one tick per row
  return (order * 64 + row) * secondsPerRow;
}

bool WritePackedTestModule(const std::string& path, const TestModuleSettings& settings) {
  std::vector<std::uint8_t> module = MakeTestModule(settings);
  std::vector<std::uint8_t> file;
  if (PackModule(module.data(), module.size(), &file) < 0) return false;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  return std::fclose(out) == 0 && ok;
}
