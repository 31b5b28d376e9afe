#pragma once
// The GL display the frame benchmarks share: one 640x480 window opened on
// first use and kept for the whole run, and the show's data folder on the
// search path so that effects load their real textures and scenes. Needs an X
// server (xvfb-run -a) or SDL_VIDEODRIVER=offscreen.
#include <benchmark/benchmark.h>

#include "engine/gl_display.h"

struct BenchDisplay {
  bool ok = false;
  GLDisplay display;
  BenchDisplay();
  ~BenchDisplay();
};

// The shared display, opened on the first call.
BenchDisplay& SharedDisplay();

// True when the display is open and the show's data is on the search path;
// otherwise marks the benchmark skipped with the reason and returns false.
bool RequireShowDisplay(benchmark::State& state);
