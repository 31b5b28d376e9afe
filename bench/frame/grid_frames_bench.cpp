// The lit wire grids' cost: the processor's update (900 vertices from five
// bumps, or from three cosines and square roots each) and the immediate-mode
// draw (120 or 60 line strips) apart, then whole frames of the show while a
// grid runs, with every effect of that moment. Whole frames report their
// median, 99th percentile and worst time in ms: the show's budget is 11.7 ms
// (85 frames a second), p99 included. Needs a GL context for the draws and
// frames: run under xvfb-run -a or with SDL_VIDEODRIVER=offscreen.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench_display.h"
#include "demo/ripple_grid_effect.h"
#include "demo/timeline.h"
#include "demo/wave_grid_effect.h"

namespace {

constexpr float SecondsPerOrder = 2.727f;  // the soundtrack's pace: 64 rows at speed 3, tempo 176
constexpr float FrameSeconds = 1.0f / 85.0f;

// The music position `seconds` after `start`, at the soundtrack's pace.
MusicPosition PositionAfter(MusicPosition start, float seconds) {
  int rows = (start >> 16) * 64 + (start & 0xFFFF) + static_cast<int>(seconds / SecondsPerOrder * 64.0f);
  return MakeMusicPosition(rows / 64, rows % 64);
}

// An effect started at show time 0 by its trigger, as the Timeline drives it.
template <typename GridEffect>
void Start(GridEffect* effect, float duration, MusicPosition trigger) {
  effect->SetTiming(0.0f, duration, 30.0f);
  effect->triggerPosition = trigger;
  effect->Load();
  effect->Update(0.0f, trigger);
}

// The processor's part: one update a frame, the clock restarting before the
// effect would end.
template <typename GridEffect>
void UpdateLoop(benchmark::State& state, GridEffect* effect, float duration, MusicPosition trigger) {
  Start(effect, duration, trigger);
  float time = 0.0f;
  for (auto _ : state) {
    time += FrameSeconds;
    if (time > duration * 0.9f) {
      state.PauseTiming();
      Start(effect, duration, trigger);
      time = FrameSeconds;
      state.ResumeTiming();
    }
    effect->Update(time, PositionAfter(trigger, time));
    benchmark::DoNotOptimize(effect->grid[15][15].z);
  }
}

void BM_RippleGridUpdate(benchmark::State& state) {
  RippleGridEffect grid;
  UpdateLoop(state, &grid, 11.71f, MakeMusicPosition(6, 0));
}
BENCHMARK(BM_RippleGridUpdate)->Unit(benchmark::kMicrosecond);

void BM_WaveGridUpdate(benchmark::State& state) {
  WaveGridEffect grid;
  UpdateLoop(state, &grid, 15.0f, MakeMusicPosition(22, 0));
}
BENCHMARK(BM_WaveGridUpdate)->Unit(benchmark::kMicrosecond);

// The GL part: the sheet of one update drawn again and again, with the
// Timeline's light and camera, finished each time (glFinish) so the software
// renderer's work is counted.
template <typename GridEffect>
void DrawLoop(benchmark::State& state, GridEffect* effect, float duration, MusicPosition trigger) {
  if (!RequireShowDisplay(state)) return;
  Timeline lighting;  // sets the light and fog state in Load
  lighting.Load();
  Start(effect, duration, trigger);
  effect->Update(2.0f, PositionAfter(trigger, 2.0f));
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    gluLookAt(0.0, 0.0, 2.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    effect->Draw();
    glFinish();
  }
  lighting.Unload();
}

void BM_RippleGridDraw(benchmark::State& state) {
  RippleGridEffect grid;
  grid.variant = static_cast<int>(state.range(0));
  DrawLoop(state, &grid, 11.71f, grid.variant == RippleGridEffect::Fogged ? MakeMusicPosition(48, 0)
                                                                           : MakeMusicPosition(6, 0));
  state.SetLabel(grid.variant == RippleGridEffect::Fogged ? "fogged" : "plain");
}
BENCHMARK(BM_RippleGridDraw)->Arg(RippleGridEffect::Plain)->Arg(RippleGridEffect::Fogged)
    ->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_WaveGridDraw(benchmark::State& state) {
  WaveGridEffect grid;
  DrawLoop(state, &grid, 15.0f, MakeMusicPosition(22, 0));
}
BENCHMARK(BM_WaveGridDraw)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Whole frames of the show as the engine makes them (timeline update and
// draw, glFinish, swap), from a music position on at 85 frames a second:
// 6:0 (plain sheet), 24:0 (wave grid through its three kicks), 48:40
// (fogged sheet receding in the fading fog). 400 frames, 4.7 s of show.
void BM_ShowFrameWithGrid(benchmark::State& state) {
  if (!RequireShowDisplay(state)) return;
  const MusicPosition start = static_cast<MusicPosition>(state.range(0));
  ResetTimelineShared();
  Timeline timeline;
  if (timeline.Load() < 0) {
    state.SkipWithError("the show's effects did not load");
    return;
  }
  std::vector<double> milliseconds;
  // The show time that goes with the position, so that only the effects of
  // that moment run (the logo, bound to show time, is long over by 6:0 + 7 s).
  const float startSeconds = static_cast<float>((start >> 16) * 64 + (start & 0xFFFF)) * SecondsPerOrder / 64.0f;
  float time = startSeconds;
  for (auto _ : state) {
    auto begin = std::chrono::steady_clock::now();
    timeline.Update(time, PositionAfter(start, time - startSeconds));
    timeline.Draw();
    glFinish();
    SharedDisplay().display.Swap();
    auto end = std::chrono::steady_clock::now();
    milliseconds.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
    time += FrameSeconds;
  }
  timeline.Unload();
  std::sort(milliseconds.begin(), milliseconds.end());
  auto at = [&](double q) { return milliseconds[static_cast<size_t>(q * (milliseconds.size() - 1))]; };
  state.counters["median_ms"] = at(0.5);
  state.counters["p99_ms"] = at(0.99);
  state.counters["max_ms"] = milliseconds.back();
  state.SetLabel(start == MakeMusicPosition(6, 0) ? "plain sheet" : start == MakeMusicPosition(24, 0) ? "wave grid" : "fogged sheet");
}
BENCHMARK(BM_ShowFrameWithGrid)
    ->Arg(MakeMusicPosition(6, 0))
    ->Arg(MakeMusicPosition(24, 0))
    ->Arg(MakeMusicPosition(48, 40))
    ->Iterations(400)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
