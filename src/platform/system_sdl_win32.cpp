// Windows: the main window belongs to the class "VtlGrelbit1_WndClass" and
// shows icon 106; reports use dialogs 101 and 108 with their banners, all
// from the executable's resources. The window is DPI-aware (also declared in
// the manifest), so Windows never stretches a blurred 640x480 picture.
#include "platform/system_sdl_os.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <SDL_syswm.h>

#include "platform/report_dialog_win32.h"

namespace sys::detail {
namespace {

constexpr int IconResource = 106;

bool HasIconResource() {
  return FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IconResource),
                       reinterpret_cast<LPCWSTR>(RT_GROUP_ICON)) != nullptr;
}

}  // namespace

// The icon hints are read when the class is registered, so they come first.
void PrepareVideoSystem() {
  if (HasIconResource()) {
    SDL_SetHint(SDL_HINT_WINDOWS_INTRESOURCE_ICON, "106");
    SDL_SetHint(SDL_HINT_WINDOWS_INTRESOURCE_ICON_SMALL, "106");
  }
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  static bool registered = false;
  if (!registered) {
    SDL_RegisterApp("VtlGrelbit1_WndClass", CS_OWNDC | CS_HREDRAW | CS_VREDRAW, GetModuleHandleW(nullptr));
    registered = true;
  }
}

// A Windows session always has a desktop to make a context on.
const char* HeadlessVideoDriver() { return nullptr; }

int ShowSystemReportDialog(DialogKind kind, const char* text, SDL_Window* owner) {
  HWND ownerWindow = nullptr;
  if (owner != nullptr) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(owner, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_WINDOWS) {
      ownerWindow = info.info.win.window;
    }
  }
  const bool shown = ShowResourceDialog(kind == DialogKind::Warning, text, ownerWindow);
  // Without the resources (a build that left them out) SDL's box stands in.
  return shown ? 1 : -1;
}

bool WindowFrame(SDL_Window* window, int* top, int* left, int* bottom, int* right) {
  if (window == nullptr) {
    // The style SDL gives a window that is not resizable.
    RECT outer{0, 0, 100, 100};
    if (!AdjustWindowRectEx(&outer, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, FALSE, 0)) return false;
    *top = -outer.top;
    *left = -outer.left;
    *bottom = outer.bottom - 100;
    *right = outer.right - 100;
    return true;
  }
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WINDOWS) return false;
  HWND handle = info.info.win.window;
  RECT outer, client;
  POINT corner{0, 0};
  if (!GetWindowRect(handle, &outer) || !GetClientRect(handle, &client) || !ClientToScreen(handle, &corner)) {
    return false;
  }
  *top = corner.y - outer.top;
  *left = corner.x - outer.left;
  *bottom = outer.bottom - (corner.y + client.bottom);
  *right = outer.right - (corner.x + client.right);
  return true;
}

bool WindowIconFromExecutable() { return HasIconResource(); }

Uint32 WindowFlags(bool) { return SDL_WINDOW_ALLOW_HIGHDPI; }

bool WindowIsScreen() { return false; }

bool FocusActivates() { return true; }

bool SwapIntervalApplies() { return true; }

void FrameSwapped() {}

void MessagesPolled() {}

}  // namespace sys::detail
