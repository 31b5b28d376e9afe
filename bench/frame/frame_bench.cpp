// A frame of the show as the engine draws it (timeline update and draw with
// every effect of the table loaded, glFinish, swap) while the logo and the
// first ripple grid run, and the frame's read-back. Needs a GL context: run
// under an X server (xvfb-run -a) or with SDL_VIDEODRIVER=offscreen.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include "bench_display.h"
#include "demo/timeline.h"

namespace {

// The music held at 8:0 from show time 0 on, 60 frames a second: the first
// update passes the background's fade-in cue and the first ripple grid's
// trigger, so the frames are those of the logo (bound to show time, 23.5 s;
// fading in over its first 2.35 s) with its ten circles and the first ripple
// grid (11.71 s) in front of it, over the sky. 600 frames (10 s of show)
// keep both running whatever the machine's speed; the other ten effects only
// check their clocks.
void BM_LogoAndRippleGridFrame(benchmark::State& state) {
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
BENCHMARK(BM_LogoAndRippleGridFrame)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(600)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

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
