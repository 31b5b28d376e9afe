#include "platform/system_sdl_os.h"

namespace sys::detail {

void PrepareVideoSystem() {}

// No X or Wayland display named: SDL's offscreen driver gives a GL context
// on EGL.
const char* HeadlessVideoDriver() {
  return SDL_getenv("DISPLAY") == nullptr && SDL_getenv("WAYLAND_DISPLAY") == nullptr ? "offscreen" : nullptr;
}

int ShowSystemReportDialog(DialogKind, const char*, SDL_Window*) { return -1; }

bool WindowIconFromExecutable() { return false; }

}  // namespace sys::detail
