#include "bench_display.h"

#include "platform/system.h"
#include "vfs/xfile.h"

namespace {

std::intptr_t Procedure(sys::WindowHandle window, std::uint32_t id, std::uintptr_t wParam,
                        std::intptr_t lParam) {
  return sys::DefWindowProc(window, id, wParam, lParam);
}

}  // namespace

BenchDisplay::BenchDisplay() {
  sys::SetDialogsEnabled(false);
  // Frames are timed, not shown: a swap must not wait for the refresh.
  sys::SetVsync(false);
  if (!sys::Init()) return;
  sys::WindowHandle window = sys::CreateMainWindow("Vantorel Grelbit", 640, 480, Procedure);
  if (window == nullptr) return;
  ok = display.Open(window, 640, 480, 16, 0, 85) >= 0;
}

BenchDisplay::~BenchDisplay() {
  display.Close();
  sys::Shutdown();
}

BenchDisplay& SharedDisplay() {
  static BenchDisplay display;
  return display;
}

bool RequireShowDisplay(benchmark::State& state) {
  if (!SharedDisplay().ok) {
    state.SkipWithError("no GL context (run under xvfb-run -a or with SDL_VIDEODRIVER=offscreen)");
    return false;
  }
  // The build's show folder: res/ and res.vtl made from our assets.
  if (!XF_SetSearchPath(GRELBIT_BENCH_SHOW_DIR "/res")) {
    state.SkipWithError("the show's data folder does not fit the search path");
    return false;
  }
  return true;
}
