#pragma once
// Small tracker modules made in memory for tests and benchmarks: 4-channel
// ProTracker ("M.K.") files with one looped square-wave sample and one
// pattern per order, so every order can be told apart by its number.
//
// At speed 1 and tempo 255 a row lasts one tick, 2.5 / 255 s (about 432
// frames at 44.1 kHz), and an order of 64 rows about 0.63 s.
#include <cstdint>
#include <vector>

struct TestModuleShape {
  int orders = 3;          // 1..64
  int speed = 1;           // ticks per row, 1..31
  int tempo = 255;         // 32..255
  bool jumpBack = false;   // the last row of the last order jumps to order 0
  bool silent = false;     // no notes at all
};

std::vector<std::uint8_t> MakeTestModule(const TestModuleShape& shape = TestModuleShape{});

// Frames one row lasts at `rate` Hz: speed * 2.5 / tempo seconds.
double TestModuleRowFrames(const TestModuleShape& shape, std::uint32_t rate);
