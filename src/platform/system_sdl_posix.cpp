#include "platform/system_sdl_os.h"

#include <cstring>
#include <string>

namespace sys::detail {

namespace {

// Whether libwayland has a way to a compositor: a socket handed down, an
// absolute WAYLAND_DISPLAY, or a runtime folder to find the named one in.
// Without any, its connect fails and says so on stderr ("XDG_RUNTIME_DIR is
// invalid or not set"), although nothing is wrong with the run: SDL only
// tries Wayland on its way to the driver that works (X11, or none at all).
bool WaylandReachable() {
  const char* socket = SDL_getenv("WAYLAND_SOCKET");
  const char* display = SDL_getenv("WAYLAND_DISPLAY");
  const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
  return (socket != nullptr && socket[0] != '\0') || (display != nullptr && display[0] == '/') ||
         (runtime != nullptr && runtime[0] == '/');
}

}  // namespace

// Where Wayland cannot be reached, SDL is given its own list of video drivers,
// in its own order, without Wayland. A driver chosen by the user or by the
// shell (SDL_VIDEODRIVER, or the headless hint) is left as it is.
void PrepareVideoSystem() {
  if (SDL_GetHint(SDL_HINT_VIDEODRIVER) != nullptr || WaylandReachable()) return;
  std::string drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* name = SDL_GetVideoDriver(i);
    if (name == nullptr || std::strcmp(name, "wayland") == 0) continue;
    if (!drivers.empty()) drivers += ',';
    drivers += name;
  }
  if (!drivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

// No X or Wayland display named: SDL's offscreen driver gives a GL context
// on EGL.
const char* HeadlessVideoDriver() {
  return SDL_getenv("DISPLAY") == nullptr && SDL_getenv("WAYLAND_DISPLAY") == nullptr ? "offscreen" : nullptr;
}

int ShowSystemReportDialog(DialogKind, const char*, SDL_Window*) { return -1; }

bool WindowFrame(SDL_Window* window, int* top, int* left, int* bottom, int* right) {
  return window != nullptr && SDL_GetWindowBordersSize(window, top, left, bottom, right) == 0;
}

bool WindowIconFromExecutable() { return false; }

Uint32 WindowFlags(bool) { return SDL_WINDOW_ALLOW_HIGHDPI; }

bool WindowIsScreen() { return false; }

bool FocusActivates() { return true; }

bool SwapIntervalApplies() { return true; }

void FrameSwapped() {}

void MessagesPolled() {}

}  // namespace sys::detail
