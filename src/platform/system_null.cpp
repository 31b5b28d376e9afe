// The null backend: no window system, no GL context, no dialogs on screen.
// It keeps the message semantics of the real backend (sent and posted
// messages, the quit flag) and records what the program asked of it, so the
// shell and the engine can be tested without a display.
#include "platform/system_null.h"

#include <cstdio>

#include "platform/stderr_lines.h"
#include "platform/system_backend.h"

namespace sys {

// The record a WindowHandle points to. `desktop` pins the size against SetWindowMode, `fullscreen`
// notes a successful ChangeDisplayMode, and either one gives RestoreDisplayMode something to undo.
struct Window {
  bool destroyed = false;
  bool fullscreen = false;
  bool desktop = false;
  int width = 0;
  int height = 0;
};

namespace {

// All of the backend's own state in one value, so that Reset can renew it by a single assignment.
// The window is embedded, so its handle is the same address for every window made in the process.
struct Backend {
  null::Settings settings;
  std::vector<std::string> log;
  bool ready = false;
  bool windowMade = false;
  Window main;
  bool context = false;
  bool dialogsEnabled = true;
  std::int64_t counter = 1;
  std::uint32_t ticks = 0;
  int multisampleRequest = 0;
};

Backend& B() {
  static Backend backend;
  return backend;
}

// The address alone proves nothing, because a handle kept from before Shutdown still equals &main
// and the fresh record has `destroyed` false. `windowMade` is what turns such a handle away.
bool Alive(WindowHandle window) {
  return window != nullptr && window == &B().main && B().windowMade && !window->destroyed;
}

// Packs the size as MsgSize expects it: 1024 x 768 gives 0x03000400, height above width. The masks
// keep a width beyond 16 bits from spilling into the height.
std::intptr_t SizeParam(int width, int height) {
  return static_cast<std::intptr_t>((static_cast<std::uint32_t>(height) & 0xFFFFu) << 16 |
                                    (static_cast<std::uint32_t>(width) & 0xFFFFu));
}

}  // namespace

namespace detail {

// Tests post their messages themselves; nothing else ever arrives.
bool PumpEvents(bool wait) { return false; }

// Reached from DestroyMainWindow after MsgDestroy has been handled, so the window procedure still
// finds a live window during that message. `windowMade` stays set, which refuses a second window
// until Shutdown or Reset.
void ReleaseWindow(WindowHandle window) {
  if (!Alive(window)) return;
  window->destroyed = true;
  B().log.push_back("DestroyWindow");
}

}  // namespace detail

namespace null {

// Hands out the live settings, so a change takes effect at the next call that reads them.
Settings& Control() { return B().settings; }
std::vector<std::string>& Log() { return B().log; }

std::vector<std::string> LogWithout(const std::string& prefix) {
  std::vector<std::string> kept;
  for (const std::string& line : B().log) {
    // Compares only the start of the line. A line shorter than the prefix counts as different and
    // is kept.
    if (line.compare(0, prefix.size(), prefix) != 0) kept.push_back(line);
  }
  return kept;
}
void SetCounter(std::int64_t ticks) { B().counter = ticks; }
void SetTickCount(std::uint32_t milliseconds) { B().ticks = milliseconds; }

// Goes further than Shutdown, which leaves the settings, the log and the dialog switch alone. The
// virtual counter lives outside this state and keeps its frequency until UseVirtualCounter(0).
void Reset() {
  B() = Backend{};
  detail::ResetMessages();
}

}  // namespace null

void PreferHeadless(bool headless) {}

bool Init() {
  if (B().settings.initFails) return false;
  B().ready = true;
  return true;
}

void Shutdown() {
  // Goes first so that a context still held is logged as deleted; one already deleted adds no
  // second entry. The window itself is dropped without a MsgDestroy.
  DeleteGLContext();
  B().windowMade = false;
  B().main = Window{};
  B().ready = false;
  detail::ResetMessages();
}

WindowHandle CreateMainWindow(const char* title, int clientWidth, int clientHeight,
                              WindowProcedure procedure) {
  Backend& b = B();
  if (!b.ready || b.windowMade || b.settings.windowFails) return nullptr;
  b.main = Window{};
  b.main.width = clientWidth;
  b.main.height = clientHeight;
  b.windowMade = true;
  b.log.push_back(std::string("CreateMainWindow ") + title + " " + std::to_string(clientWidth) + "x" +
                  std::to_string(clientHeight));
  // The procedure must be registered before the sends, since SendMessage passes messages for an
  // unknown window to DefWindowProc and MsgCreate would never reach it.
  detail::SetWindowProcedure(&b.main, procedure);
  detail::SendMessage(&b.main, MsgCreate, 0, 0);
  detail::SendMessage(&b.main, MsgActivate, 1, 0);
  return &b.main;
}

void ShowCursor(bool show) { B().log.push_back(show ? "ShowCursor 1" : "ShowCursor 0"); }

void SetWindowMode(WindowHandle window, bool fullscreen, int clientWidth, int clientHeight) {
  if (!Alive(window)) return;
  const null::Settings& s = B().settings;
  if (!window->desktop) {
    // A nonzero setting stands in for a screen that grants another size: with clientWidth 800, a
    // request for 1024 yields 800. Each dimension is overridden separately.
    window->width = s.clientWidth != 0 ? s.clientWidth : clientWidth;
    window->height = s.clientHeight != 0 ? s.clientHeight : clientHeight;
  }
  // The log holds the size asked for, while MsgSize carries the size in force, so a test can tell
  // them apart.
  B().log.push_back(std::string("SetWindowMode ") + (fullscreen ? "fullscreen " : "windowed ") +
                    std::to_string(clientWidth) + "x" + std::to_string(clientHeight));
  detail::SendMessage(window, MsgSize, 0, SizeParam(window->width, window->height));
}

// On false the outputs are left untouched.
bool GetClientSize(WindowHandle window, int* width, int* height) {
  if (!Alive(window)) return false;
  *width = window->width;
  *height = window->height;
  return true;
}

bool GetDrawableSize(WindowHandle window, int* width, int* height) {
  if (!Alive(window)) return false;
  *width = window->width * B().settings.drawableScale;
  *height = window->height * B().settings.drawableScale;
  return true;
}

int ChangeDisplayMode(WindowHandle window, int width, int height, int refreshHz) {
  B().log.push_back("ChangeDisplayMode " + std::to_string(width) + "x" + std::to_string(height) +
                    "@" + std::to_string(refreshHz));
  int result = B().settings.displayModeResult;
  // Only the mark is set here; the window's size changes with the SetWindowMode that follows.
  if (result == 0 && Alive(window)) window->fullscreen = true;
  return result;
}

void RestoreDisplayMode(WindowHandle window) {
  // Checks the address rather than Alive, so a mode can still be restored after the window was
  // destroyed. Clearing both flags makes a repeat call silent.
  if (window == nullptr || window != &B().main || (!window->fullscreen && !window->desktop)) return;
  window->fullscreen = false;
  window->desktop = false;
  B().log.push_back("RestoreDisplayMode");
}

bool ScreenArea(int*, int*) { return false; }

int EnterDesktopFullscreen(WindowHandle window) {
  B().log.push_back("EnterDesktopFullscreen");
  if (!Alive(window)) return -1;
  window->desktop = true;
  window->width = B().settings.desktopWidth;
  window->height = B().settings.desktopHeight;
  return 0;
}

ContextResult CreateGLContext(WindowHandle window, int colourBits, int depthBits) {
  B().log.push_back("CreateGLContext " + std::to_string(colourBits) + "/" + std::to_string(depthBits));
  ContextResult result = Alive(window) ? B().settings.contextResult : ContextResult::NoPixelFormat;
  // NotCurrent still counts as a context, one that was made but not made current, so
  // DeleteGLContext has something to release. A dead window gives NoPixelFormat whatever the
  // settings say.
  B().context = result == ContextResult::Ok || result == ContextResult::NotCurrent;
  return result;
}

PixelFormat DescribeGLContext() { return B().context ? B().settings.pixelFormat : PixelFormat{}; }

void DeleteGLContext() {
  if (!B().context) return;
  B().context = false;
  B().log.push_back("DeleteGLContext");
}

bool HasGLContext() { return B().context; }

void SwapBuffers(WindowHandle window) {
  if (Alive(window) && B().context) B().log.push_back("SwapBuffers");
}

void* GetGLProcAddress(const char* name) { return nullptr; }

void SetMultisampleRequest(int samples) {
  B().multisampleRequest = samples;
  if (samples > 0) B().log.push_back("SetMultisampleRequest " + std::to_string(samples));
}

int MultisampleSamples() {
  // Needs both a context and an earlier request above 0; the number then comes from the settings,
  // not from the request.
  return B().context && B().multisampleRequest > 0 ? B().settings.multisampleOffered : 0;
}

// Returns at once, as if OK had been pressed, with the log entry as the only trace. A refused
// dialog leaves no entry.
bool ShowReportDialog(DialogKind kind, const char* text) {
  if (!B().dialogsEnabled || !B().settings.dialogsAvailable) return false;
  B().log.push_back(std::string("Dialog ") + (kind == DialogKind::Warning ? "Warning: " : "Critical: ") +
                    text);
  return true;
}

void SetDialogsEnabled(bool enabled) { B().dialogsEnabled = enabled; }

void SetVsync(bool wait) { B().log.push_back(wait ? "SetVsync 1" : "SetVsync 0"); }

void SetWindowIcon(WindowHandle window, const std::uint8_t* rgba, int width, int height) {
  if (Alive(window) && rgba != nullptr) {
    B().log.push_back("SetWindowIcon " + std::to_string(width) + "x" + std::to_string(height));
  }
}

int InterruptSignal() { return B().settings.interruptSignal; }

bool ProgramFolder(char* folder, int size) { return false; }

const char* InitFailure() { return B().settings.initFails ? "no display" : ""; }

bool QueryPerformanceCounter(std::int64_t* count) {
  // The virtual counter is asked first, so it works even when the settings deny a performance
  // counter. QueryPerformanceFrequency follows the same order, which keeps ticks and frequency
  // from the same source.
  if (detail::VirtualCounter().frequency > 0) {
    *count = detail::VirtualCounter().ticks;
    return true;
  }
  if (!B().settings.hasPerformanceCounter) return false;
  *count = B().counter;
  return true;
}

bool QueryPerformanceFrequency(std::int64_t* ticksPerSecond) {
  if (detail::VirtualCounter().frequency > 0) {
    *ticksPerSecond = detail::VirtualCounter().frequency;
    return true;
  }
  if (!B().settings.hasPerformanceCounter) return false;
  *ticksPerSecond = B().settings.frequency;
  return true;
}

std::uint32_t GetTickCountMs() { return B().ticks; }

void DebugOutput(const char* text) {
  // The log keeps the text as given; stderr gets it cut into prefixed lines without the empty
  // ones.
  B().log.push_back(std::string("Debug ") + text);
  WriteStderrLines(text);
}

}  // namespace sys
