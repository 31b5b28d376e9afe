#pragma once
// A small ProTracker module made for tests: one looping square-wave sample,
// four channels, `orders` orders of one 64-row pattern each, every row a
// note so the sound is never silent, speed 1 at tempo `tempo` (one row per
// 2.5 / tempo seconds). With the defaults (7 orders, tempo 255) the song
// lasts about 4.4 s and passes order 5, row 60 after about 3.8 s.
#include <cstdint>
#include <string>
#include <vector>

struct TestModuleSettings {
  int orders = 7;    // 1..128
  int tempo = 255;   // 32..255 BPM
};

std::vector<std::uint8_t> MakeTestModule(const TestModuleSettings& settings = TestModuleSettings{});

// Seconds from the song's start to the first tick of `row` in `order`.
double TestModuleSeconds(const TestModuleSettings& settings, int order, int row);

// Writes the module packed as the show's music file (engine/packed_module.h).
// False when the file cannot be written.
bool WritePackedTestModule(const std::string& path,
                           const TestModuleSettings& settings = TestModuleSettings{});
