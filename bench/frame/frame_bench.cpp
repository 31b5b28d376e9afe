// The empty show's frame, as the engine draws it: timeline update and draw
// (clear, camera, every effect in the table), glFinish, swap. Later effects
// show up here as the cost they add. Needs a GL context: run under an X
// server (xvfb-run -a) or with SDL_VIDEODRIVER=offscreen.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cstdio>

#include "demo/timeline.h"
#include "engine/gl_display.h"
#include "platform/system.h"

namespace {

std::intptr_t Procedure(sys::WindowHandle window, std::uint32_t id, std::uintptr_t wParam,
                        std::intptr_t lParam) {
  return sys::DefWindowProc(window, id, wParam, lParam);
}

struct Display {
  bool ok = false;
  GLDisplay display;
  Display() {
    sys::SetDialogsEnabled(false);
    if (!sys::Init()) return;
    sys::WindowHandle window = sys::CreateMainWindow("Vantorel Grelbit", 640, 480, Procedure);
    if (window == nullptr) return;
    ok = display.Open(window, 640, 480, 16, 0, 85) >= 0;
  }
  ~Display() {
    display.Close();
    sys::Shutdown();
  }
};

Display& SharedDisplay() {
  static Display display;
  return display;
}

// One frame of the show at a music position past the background fade.
void BM_EmptyShowFrame(benchmark::State& state) {
  if (!SharedDisplay().ok) {
    state.SkipWithError("no GL context (run under xvfb-run or with SDL_VIDEODRIVER=offscreen)");
    return;
  }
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
