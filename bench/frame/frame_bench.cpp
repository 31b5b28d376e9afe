// The empty show's frame, as the engine draws it: timeline update and draw
// (clear, camera, every effect in the table), glFinish, swap. Later effects
// show up here as the cost they add. Needs a GL context: run under an X
// server (xvfb-run -a) or with SDL_VIDEODRIVER=offscreen.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include "bench_display.h"
#include "demo/timeline.h"

namespace {

// One frame of the show at a music position past the background fade.
void BM_EmptyShowFrame(benchmark::State& state) {
  if (!RequireShowDisplay(state)) return;
  Timeline timeline;
  timeline.Load();
  float time = 0.0f;
  bool swap = state.range(0) != 0;
  for (auto _ : state) {
    time += 1.0f / 60.0f;
    timeline.Update(time, MakeMusicPosition(8, 0));
    timeline.Draw();
    glFinish();
    if (swap) SharedDisplay().display.Swap();
  }
  timeline.Unload();
  state.SetLabel(swap ? "update+draw+finish+swap" : "update+draw+finish");
}
BENCHMARK(BM_EmptyShowFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Reading the 640x480 frame back, as a capture does for every frame.
void BM_ReadBackFrame(benchmark::State& state) {
  if (!SharedDisplay().ok) {
    state.SkipWithError("no GL context");
    return;
  }
  static unsigned char pixels[640 * 480 * 4];
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  GLenum format = state.range(0) == 3 ? GL_RGB : GL_RGBA;
  for (auto _ : state) {
    glReadPixels(0, 0, 640, 480, format, GL_UNSIGNED_BYTE, pixels);
    benchmark::DoNotOptimize(pixels);
  }
  state.SetBytesProcessed(state.iterations() * 640 * 480 * state.range(0));
}
BENCHMARK(BM_ReadBackFrame)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
