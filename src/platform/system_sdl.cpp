// The SDL2 backend: one SDL window with an OpenGL context stands in for the
// main window; SDL events become Messages; SDL message boxes are the report
// dialogs; SDL's performance counter is the counter.
//
// Fullscreen asks SDL for an exact display mode. SDL may report success while
// the X server keeps its size (Xvfb has a single mode), so the mode is read
// back after the change and a screen of another size counts as "no such mode".
//
// The window is created with the requested client size: the frame comes on
// top of it, never out of it.
//
// SIGINT and SIGTERM are taken by a watcher thread (interrupt_watch.h), not
// by SDL's handlers: it wakes the event loop with an event of our own.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/interrupt_watch.h"
#include "platform/stderr_lines.h"
#include "platform/system_backend.h"
#include "platform/system_sdl_os.h"

namespace sys {

struct Window {
  SDL_Window* sdl = nullptr;
  Uint32 id = 0;
  bool fullscreen = false;   // a display-mode change is in force
  bool desktop = false;      // fullscreen at the desktop's mode
  bool destroyed = false;
};

namespace {

struct Backend {
  bool videoReady = false;
  Window main;
  bool windowMade = false;
  SDL_GLContext context = nullptr;
  bool dialogsEnabled = true;
  bool preferHeadless = false;
  bool vsync = true;
  int multisampleRequest = 0;
  const char* initFailure = "";
};

// The event type that carries an interrupt from the watcher thread.
std::atomic<Uint32> interruptEventType{0};

void WakeForInterrupt(int signal) {
  const Uint32 type = interruptEventType.load();
  if (type == 0) return;
  SDL_Event event{};
  event.type = type;
  event.user.code = signal;
  SDL_PushEvent(&event);  // thread-safe; fails harmlessly once SDL is down
}

// The levels to try for a request of `samples`: that one, the other common
// levels from the nearest (a tie goes to the lower), then none.
std::vector<int> MultisampleCandidates(int samples) {
  std::vector<int> levels;
  if (samples > 0) levels.push_back(samples);
  auto log2 = [](int n) {
    int bits = 0;
    while (n > 1) n >>= 1, ++bits;
    return bits;
  };
  auto steps = [&](int level) { return std::abs(log2(level) - log2(samples)); };
  std::vector<int> others;
  for (int level : {2, 4, 8, 16}) {
    if (samples > 0 && level != samples) others.push_back(level);
  }
  std::stable_sort(others.begin(), others.end(), [&](int a, int b) { return steps(a) < steps(b); });
  levels.insert(levels.end(), others.begin(), others.end());
  levels.push_back(0);
  return levels;
}

void SetMultisampleAttributes(int samples) {
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
}

// Whether a window made with the attributes set now gets `samples` samples
// per pixel. On Windows a pixel format the driver lacks does not fail the
// window: SDL falls back to a format without multisampling, so each level is
// tried on a hidden window of its own before the real one is made.
bool WindowGetsSamples(int samples) {
#if defined(_WIN32)
  if (samples <= 0) return true;
  SDL_Window* probe = SDL_CreateWindow("", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (probe == nullptr) return false;
  int buffers = 0, got = 0;
  if (SDL_GLContext context = SDL_GL_CreateContext(probe)) {
    SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &buffers);
    SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &got);
    SDL_GL_DeleteContext(context);
  }
  SDL_DestroyWindow(probe);
  return buffers > 0 && got >= samples;
#else
  (void)samples;
  return true;
#endif
}

Backend& B() {
  static Backend backend;
  return backend;
}

bool Alive(WindowHandle window) {
  return window != nullptr && window == &B().main && B().windowMade && !window->destroyed;
}

std::uintptr_t KeyCode(SDL_Keycode key) {
  switch (key) {
    case SDLK_ESCAPE: return KeyEscape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KeyReturn;
    case SDLK_SPACE: return KeySpace;
    default: break;
  }
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<std::uintptr_t>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<std::uintptr_t>(key);
  return KeyOther;
}

void Post(std::uint32_t id, std::uintptr_t wParam, std::intptr_t lParam) {
  Message message;
  message.window = &B().main;
  message.id = id;
  message.wParam = wParam;
  message.lParam = lParam;
  PostMessage(message);
}

std::intptr_t SizeParam(int width, int height) {
  return static_cast<std::intptr_t>((static_cast<std::uint32_t>(height) & 0xFFFFu) << 16 |
                                    (static_cast<std::uint32_t>(width) & 0xFFFFu));
}

void Translate(const SDL_Event& event) {
  if (!Alive(&B().main)) return;
  if (event.type == interruptEventType.load() && event.type != 0) {
    Post(MsgInterrupt, static_cast<std::uintptr_t>(event.user.code), 0);
    return;
  }
  switch (event.type) {
    case SDL_QUIT:
      Post(MsgClose, 0, 0);
      break;
    case SDL_KEYDOWN:
      if (event.key.windowID == B().main.id) Post(MsgKeyDown, KeyCode(event.key.keysym.sym), 0);
      break;
    case SDL_WINDOWEVENT:
      if (event.window.windowID != B().main.id) break;
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: Post(MsgClose, 0, 0); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          if (detail::FocusActivates()) Post(MsgActivate, 1, 0);
          break;
        case SDL_WINDOWEVENT_RESTORED: Post(MsgActivate, 1, 0); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          if (detail::FocusActivates()) Post(MsgActivate, 0, 0);
          break;
        case SDL_WINDOWEVENT_MINIMIZED: Post(MsgActivate, 0, 0); break;
        case SDL_WINDOWEVENT_MAXIMIZED: Post(MsgSysCommand, SysCommandMaximize, 0); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // The size the window is made with comes with the GL context
          // (SetWindowMode); a page's canvas reports its own size at once,
          // before there is anything to draw with.
          if (B().context != nullptr) Post(MsgSize, 0, SizeParam(event.window.data1, event.window.data2));
          break;
        default: break;
      }
      break;
    default: break;
  }
}

using GetStringFunction = const unsigned char* (*)(unsigned int);

// SDL's own messages (at SDL's default priorities only the critical ones of
// its drivers, such as the disk audio driver's notice) come out as lines of
// ours, saying where they come from, instead of in SDL's own form.
void WriteSdlLogLine(void*, int, SDL_LogPriority, const char* message) { WriteStderrLine("SDL: %s", message); }

// A window sits in the top left corner of the screen's usable area (below a
// task bar at the top), with its frame: placed by its client area's corner
// at (0, 0), the frame the window system draws around it would stand above
// and left of the screen, its title bar out of reach.
void PlaceInTopLeftCorner(SDL_Window* sdl) {
  int top = 0, left = 0, bottom = 0, right = 0;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{};
  if (!detail::WindowFrame(sdl, &top, &left, &bottom, &right)) top = left = 0;
  SDL_SetWindowPosition(sdl, usable.x + left, usable.y + top);
}

}  // namespace

namespace detail {

bool PumpEvents(bool wait) {
  if (!B().videoReady || !Alive(&B().main)) return false;
  SDL_Event event;
  if (wait) {
    if (SDL_WaitEvent(&event) == 0) return false;
    Translate(event);
  } else {
    detail::MessagesPolled();
  }
  while (SDL_PollEvent(&event) != 0) Translate(event);
  return true;
}

void ReleaseWindow(WindowHandle window) {
  if (!Alive(window)) return;
  window->destroyed = true;
  SDL_HideWindow(window->sdl);
}

}  // namespace detail

void PreferHeadless(bool headless) { B().preferHeadless = headless; }

bool Init() {
  if (B().videoReady) return true;
  const bool driverNamed = SDL_getenv("SDL_VIDEODRIVER") != nullptr;
  if (B().preferHeadless && !driverNamed) {
    if (const char* headless = detail::HeadlessVideoDriver()) SDL_SetHint(SDL_HINT_VIDEODRIVER, headless);
  }
  SDL_LogSetOutputFunction(WriteSdlLogLine, nullptr);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  detail::PrepareVideoSystem();
  detail::StartInterruptWatch(WakeForInterrupt);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    WriteStderrLine("video system unavailable: %s", SDL_GetError());
    B().initFailure = "the video system did not start";
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool showsNothing = driver != nullptr && (std::strcmp(driver, "offscreen") == 0 ||
                                                  std::strcmp(driver, "dummy") == 0);
  if (showsNothing && !B().preferHeadless && !driverNamed) {
    // SDL fell back to a surface nobody sees; playing there would only
    // wait out the music with nothing on screen.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    B().initFailure = "no display";
    return false;
  }
  if (interruptEventType.load() == 0) {
    const Uint32 type = SDL_RegisterEvents(1);
    if (type != static_cast<Uint32>(-1)) interruptEventType.store(type);
  }
  B().initFailure = "";
  B().videoReady = true;
  return true;
}

const char* InitFailure() { return B().initFailure; }

int InterruptSignal() { return detail::InterruptSignalSeen(); }

void Shutdown() {
  Backend& b = B();
  DeleteGLContext();
  if (b.windowMade) {
    RestoreDisplayMode(&b.main);
    SDL_DestroyWindow(b.main.sdl);
    b.main = Window{};
    b.windowMade = false;
  }
  if (b.videoReady) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  b.videoReady = false;
  b.preferHeadless = false;
  detail::ResetMessages();
}

WindowHandle CreateMainWindow(const char* title, int clientWidth, int clientHeight,
                              WindowProcedure procedure) {
  Backend& b = B();
  if (!b.videoReady || b.windowMade) return nullptr;
  // The visual is picked when the window is made, so ask for the smallest
  // format the show uses; the context's own request can then only be met.
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 6);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // A multisampled format the window system lacks fails the window itself,
  // so the levels are tried from the one asked for down to none.
  SDL_Window* sdl = nullptr;
  for (int samples : MultisampleCandidates(b.multisampleRequest)) {
    SetMultisampleAttributes(samples);
    if (!WindowGetsSamples(samples)) continue;
    sdl = SDL_CreateWindow(title, 0, 0, clientWidth, clientHeight,
                           SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | detail::WindowFlags(b.preferHeadless));
    if (sdl != nullptr) break;
  }
  if (sdl == nullptr) {
    WriteStderrLine("window creation failed: %s", SDL_GetError());
    return nullptr;
  }
  PlaceInTopLeftCorner(sdl);
  b.main = Window{};
  b.main.sdl = sdl;
  b.main.id = SDL_GetWindowID(sdl);
  b.windowMade = true;
  detail::SetWindowProcedure(&b.main, procedure);
  detail::SendMessage(&b.main, MsgCreate, 0, 0);
  // A newly shown window is the active one; focus events follow if it changes.
  detail::SendMessage(&b.main, MsgActivate, 1, 0);
  return &b.main;
}

void ShowCursor(bool show) {
  if (B().videoReady) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void SetWindowMode(WindowHandle window, bool fullscreen, int clientWidth, int clientHeight) {
  if (!Alive(window)) return;
  SDL_SetWindowBordered(window->sdl, fullscreen ? SDL_FALSE : SDL_TRUE);
  if (!window->fullscreen && !window->desktop) {
    SDL_SetWindowSize(window->sdl, clientWidth, clientHeight);
    PlaceInTopLeftCorner(window->sdl);
  }
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window->sdl, &width, &height);
  detail::SendMessage(window, MsgSize, 0, SizeParam(width, height));
}

bool GetClientSize(WindowHandle window, int* width, int* height) {
  if (!Alive(window)) return false;
  SDL_GetWindowSize(window->sdl, width, height);
  return true;
}

bool GetDrawableSize(WindowHandle window, int* width, int* height) {
  if (!Alive(window)) return false;
  SDL_GL_GetDrawableSize(window->sdl, width, height);
  return true;
}

int ChangeDisplayMode(WindowHandle window, int width, int height, int refreshHz) {
  if (!Alive(window)) return -1;
  int display = SDL_GetWindowDisplayIndex(window->sdl);
  if (display < 0) return -1;
  SDL_DisplayMode wanted{};
  bool found = false;
  int count = SDL_GetNumDisplayModes(display);
  for (int i = 0; i < count && !found; ++i) {
    SDL_DisplayMode mode{};
    if (SDL_GetDisplayMode(display, i, &mode) != 0) continue;
    if (mode.w == width && mode.h == height && mode.refresh_rate == refreshHz) {
      wanted = mode;
      found = true;
    }
  }
  if (!found) return -2;
  if (SDL_SetWindowDisplayMode(window->sdl, &wanted) != 0) return -1;
  if (SDL_SetWindowFullscreen(window->sdl, SDL_WINDOW_FULLSCREEN) != 0) return -1;
  window->fullscreen = true;
  SDL_DisplayMode now{};
  if (SDL_GetCurrentDisplayMode(display, &now) != 0 || now.w != width || now.h != height) {
    RestoreDisplayMode(window);
    return -2;
  }
  return 0;
}

void RestoreDisplayMode(WindowHandle window) {
  if (window == nullptr || window != &B().main || !B().windowMade) return;
  if (!window->fullscreen && !window->desktop) return;
  SDL_SetWindowFullscreen(window->sdl, 0);
  window->fullscreen = false;
  window->desktop = false;
}

bool ScreenArea(int* width, int* height) {
  if (!B().videoReady) return false;
  SDL_Rect area{};
  if (SDL_GetNumVideoDisplays() < 1 || SDL_GetDisplayUsableBounds(0, &area) != 0 || area.w <= 0 || area.h <= 0) {
    return false;
  }
  // What is left for the picture once the window's frame is there too.
  int top = 0, left = 0, bottom = 0, right = 0;
  if (detail::WindowFrame(nullptr, &top, &left, &bottom, &right)) {
    area.w -= left + right;
    area.h -= top + bottom;
  }
  *width = area.w;
  *height = area.h;
  return true;
}

int EnterDesktopFullscreen(WindowHandle window) {
  if (!Alive(window)) return -1;
  if (detail::WindowIsScreen()) {
    window->desktop = true;
    return 0;
  }
  SDL_Rect screen{};
  const int display = SDL_GetWindowDisplayIndex(window->sdl);
  if (display < 0 || SDL_GetDisplayBounds(display, &screen) != 0) return -1;
  // A borderless window over the whole screen first: that is all a bare X
  // server without a window manager gives; a window manager then also takes
  // the fullscreen request below (above panels and docks).
  SDL_SetWindowBordered(window->sdl, SDL_FALSE);
  SDL_SetWindowPosition(window->sdl, screen.x, screen.y);
  SDL_SetWindowSize(window->sdl, screen.w, screen.h);
  if (SDL_SetWindowFullscreen(window->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return -1;
  window->desktop = true;
  return 0;
}

ContextResult CreateGLContext(WindowHandle window, int colourBits, int depthBits) {
  Backend& b = B();
  if (!Alive(window)) return ContextResult::NoPixelFormat;
  if (b.context != nullptr) DeleteGLContext();
  bool deep = colourBits > 16;
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, deep ? 8 : 5);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, deep ? 8 : 6);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, deep ? 8 : 5);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GLContext context = SDL_GL_CreateContext(window->sdl);
  if (context == nullptr) {
    WriteStderrLine("GL context creation failed: %s", SDL_GetError());
    return ContextResult::NotCreated;
  }
  b.context = context;
  if (SDL_GL_MakeCurrent(window->sdl, context) != 0) return ContextResult::NotCurrent;
  // The show's time comes from the clock, so waiting for the refresh only
  // removes tearing; adaptive waiting lets a late frame through at once.
  if (!detail::SwapIntervalApplies()) {
    // The browser shows each frame at its own refresh.
  } else if (!b.vsync) {
    SDL_GL_SetSwapInterval(0);
  } else if (SDL_GL_SetSwapInterval(-1) != 0) {
    SDL_GL_SetSwapInterval(1);
  }
  return ContextResult::Ok;
}

void SetVsync(bool wait) { B().vsync = wait; }

void SetMultisampleRequest(int samples) { B().multisampleRequest = samples > 0 ? samples : 0; }

int MultisampleSamples() {
  if (B().context == nullptr) return 0;
  int buffers = 0, samples = 0;
  SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &buffers);
  SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
  return buffers > 0 ? samples : 0;
}

PixelFormat DescribeGLContext() {
  PixelFormat format;
  if (B().context == nullptr) return format;
  int red = 0, green = 0, blue = 0, depth = 0;
  SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &red);
  SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &green);
  SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &blue);
  SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
  format.colourBits = red + green + blue;
  format.depthBits = depth;
  auto getString = reinterpret_cast<GetStringFunction>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* renderer = getString != nullptr ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
  if (renderer != nullptr) {
    const char* name = reinterpret_cast<const char*>(renderer);
    // Mesa's software renderers, and Microsoft's own ("GDI Generic").
    format.generic = std::strstr(name, "llvmpipe") != nullptr ||
                     std::strstr(name, "softpipe") != nullptr ||
                     std::strstr(name, "Software Rasterizer") != nullptr ||
                     std::strstr(name, "GDI Generic") != nullptr;
    format.accelerated = false;
  }
  return format;
}

void DeleteGLContext() {
  Backend& b = B();
  if (b.context == nullptr) return;
  SDL_GL_MakeCurrent(b.windowMade ? b.main.sdl : nullptr, nullptr);
  SDL_GL_DeleteContext(b.context);
  b.context = nullptr;
}

bool HasGLContext() { return B().context != nullptr; }

void SwapBuffers(WindowHandle window) {
  if (window != nullptr && window == &B().main && B().windowMade && B().context != nullptr) {
    SDL_GL_SwapWindow(window->sdl);
    detail::FrameSwapped();
  }
}

void* GetGLProcAddress(const char* name) {
  return B().videoReady ? SDL_GL_GetProcAddress(name) : nullptr;
}

bool ShowReportDialog(DialogKind kind, const char* text) {
  if (!B().dialogsEnabled || detail::InterruptSignalSeen() != 0) return false;
  SDL_Window* owner = Alive(&B().main) ? B().main.sdl : nullptr;
  detail::SetDialogShowing(true);
  const int systemDialog = detail::ShowSystemReportDialog(kind, text, owner);
  detail::SetDialogShowing(false);
  if (systemDialog >= 0) return systemDialog == 1 && detail::InterruptSignalSeen() == 0;
  SDL_MessageBoxButtonData ok{};
  ok.flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;  // and no Escape default
  ok.buttonid = 1;
  ok.text = "OK";
  SDL_MessageBoxData box{};
  box.flags = kind == DialogKind::Warning ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_ERROR;
  box.window = owner;
  box.title = kind == DialogKind::Warning ? "WARNING" : "CRITICAL ERROR";
  box.message = text;
  box.numbuttons = 1;
  box.buttons = &ok;
  int pressed = 0;
  detail::SetDialogShowing(true);
  const bool shown = SDL_ShowMessageBox(&box, &pressed) == 0;
  detail::SetDialogShowing(false);
  return shown && detail::InterruptSignalSeen() == 0;
}

void SetWindowIcon(WindowHandle window, const std::uint8_t* rgba, int width, int height) {
  if (!Alive(window) || rgba == nullptr || width <= 0 || height <= 0) return;
  if (detail::WindowIconFromExecutable()) return;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba), width, height, 32,
                                                         width * 4, SDL_PIXELFORMAT_RGBA32);
  if (icon == nullptr) return;
  SDL_SetWindowIcon(window->sdl, icon);
  SDL_FreeSurface(icon);
}

void SetDialogsEnabled(bool enabled) { B().dialogsEnabled = enabled; }

bool QueryPerformanceCounter(std::int64_t* count) {
  if (detail::VirtualCounter().frequency > 0) {
    *count = detail::VirtualCounter().ticks;
    return true;
  }
  *count = static_cast<std::int64_t>(SDL_GetPerformanceCounter());
  return true;
}

bool QueryPerformanceFrequency(std::int64_t* ticksPerSecond) {
  if (detail::VirtualCounter().frequency > 0) {
    *ticksPerSecond = detail::VirtualCounter().frequency;
    return true;
  }
  *ticksPerSecond = static_cast<std::int64_t>(SDL_GetPerformanceFrequency());
  return *ticksPerSecond > 0;
}

std::uint32_t GetTickCountMs() { return SDL_GetTicks(); }

bool ProgramFolder(char* folder, int size) {
  char* path = SDL_GetBasePath();  // works before SDL_Init
  if (path == nullptr) return false;
  const bool fits = static_cast<int>(std::strlen(path)) < size;
  if (fits) std::strcpy(folder, path);
  SDL_free(path);
  return fits;
}

void DebugOutput(const char* text) { WriteStderrLines(text); }

}  // namespace sys
