#pragma once
// What the show needs from the operating system, in one contract: the main
// window and its messages, the GL context, display modes, the two report
// dialogs, the counters and debug output. Two backends fill it in: SDL2
// (system_sdl.cpp) and a null backend (system_null.cpp) for unit tests, which
// has no window and no GL context but keeps the same message semantics and
// lets a test steer the outcomes. Nothing outside src/platform includes SDL.
//
// Messages follow the window-procedure model: the backend translates its
// events into Message records kept in one queue; DispatchMessage hands a
// record to the window procedure registered with the window. A few messages
// are "sent", i.e. delivered synchronously from inside the call that caused
// them: MsgCreate from CreateMainWindow, MsgSize from SetWindowMode and
// MsgDestroy from DestroyMainWindow. A quit request is not a queued record but
// a flag, seen by the fetch functions after the queue is empty (as on the
// system this program was first written for).
//
// All functions run on the thread that called Init; none is thread-safe.
#include <cstdint>

namespace sys {

struct Window;  // opaque; one main window per process
using WindowHandle = Window*;

enum MessageId : std::uint32_t {
  MsgNull = 0,
  MsgCreate = 0x0001,
  MsgDestroy = 0x0002,
  MsgSize = 0x0005,        // lParam: client width in the low 16 bits, height in the high 16
  MsgActivate = 0x0006,    // wParam: 1 active, 0 inactive
  MsgClose = 0x0010,
  MsgQuit = 0x0012,        // wParam: exit status
  MsgKeyDown = 0x0100,     // wParam: key code (Key* below)
  MsgSysCommand = 0x0112,  // wParam: SysCommand* below, compared whole
  MsgInterrupt = 0x8001,   // SIGINT or SIGTERM arrived; wParam: the signal number
};

// Key codes in wParam of MsgKeyDown; other keys arrive as their ASCII
// letter/digit in upper case, or KeyOther.
constexpr std::uintptr_t KeyReturn = 0x0D;
constexpr std::uintptr_t KeyEscape = 0x1B;
constexpr std::uintptr_t KeySpace = 0x20;
constexpr std::uintptr_t KeyOther = 0xFF;

constexpr std::uintptr_t SysCommandSize = 0xF000;
constexpr std::uintptr_t SysCommandMove = 0xF010;
constexpr std::uintptr_t SysCommandMaximize = 0xF030;
constexpr std::uintptr_t SysCommandMonitorPower = 0xF170;

struct Message {
  WindowHandle window = nullptr;
  std::uint32_t id = MsgNull;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
};

using WindowProcedure = std::intptr_t (*)(WindowHandle, std::uint32_t id, std::uintptr_t wParam,
                                          std::intptr_t lParam);

// --- Lifetime --------------------------------------------------------------
// False when the backend cannot start (no video system); the program can
// still report on stderr.
bool Init();
// Before Init: with no display to show on (no X or Wayland display named),
// use a display-less GL surface instead of failing. For capture runs.
// Without it, Init fails when the only video system at hand shows nothing
// (an offscreen or dummy driver that nobody asked for by name).
void PreferHeadless(bool headless);
// Why the last Init failed, in a few words; "" after a successful one.
const char* InitFailure();
// Destroys what is left (context, window, display mode) and stops the backend.
// Safe to call twice and without Init.
void Shutdown();

// --- Main window -----------------------------------------------------------
// Creates the visible main window with exactly this client size, the cursor
// shown, and sends MsgCreate and MsgActivate(1) to `procedure`. Null on failure.
WindowHandle CreateMainWindow(const char* title, int clientWidth, int clientHeight,
                              WindowProcedure procedure);
// Sends MsgDestroy and hides the window; the window record lives on until
// Shutdown so that a GL context made on it can still be released. Repeat
// calls do nothing.
void DestroyMainWindow(WindowHandle window);
// The window made by CreateMainWindow, or null (also after it was destroyed).
WindowHandle MainWindow();
void ShowCursor(bool show);
// Sets the window's style for the mode (borderless at (0, 0) when
// fullscreen, framed otherwise) and its client size, then sends MsgSize with
// the real client size.
void SetWindowMode(WindowHandle window, bool fullscreen, int clientWidth, int clientHeight);
// The window's client size in GL pixels (larger than the client size on a
// high-DPI screen); false for a null or destroyed window.
bool GetDrawableSize(WindowHandle window, int* width, int* height);
bool GetClientSize(WindowHandle window, int* width, int* height);

// --- Messages --------------------------------------------------------------
// Removes the next message into `out`; false when the queue is empty and no
// quit is pending. A pending quit comes out as MsgQuit (and is consumed).
bool PeekMessage(Message* out);
// As PeekMessage without removing anything.
bool PeekMessageKeep(Message* out);
// Takes in the window system's events (queued, nothing dispatched) and
// tells whether one of them asks the program to end: Escape pressed, the
// window's close, a signal, a quit. For a wait on something that may never
// come, so that it can give up while the messages wait for their turn. False
// without a main window, and once it is destroyed.
bool EndRequested();
// Blocks until a message comes; returns false when it is MsgQuit.
bool GetMessage(Message* out);
std::intptr_t DispatchMessage(const Message& message);
// Default handling: MsgClose destroys the window; everything else returns 0.
std::intptr_t DefWindowProc(WindowHandle window, std::uint32_t id, std::uintptr_t wParam,
                            std::intptr_t lParam);
// Requests the end of the loop with this exit status. A nonzero status is
// never replaced by a later zero (a critical report's status survives the
// ordinary quit that follows it).
void PostQuitMessage(int exitStatus);
// Puts a message at the end of the queue (also for backends' own use).
void PostMessage(const Message& message);

// --- Display modes -----------------------------------------------------------
// Results use the display-mode change values of services/result_code.h:
// 0 changed, -2 no such mode (also when the change seemed to succeed but the
// screen kept another size), -1 the change failed.
int ChangeDisplayMode(WindowHandle window, int width, int height, int refreshHz);
// Back to the desktop mode; nothing when no mode change is in force.
void RestoreDisplayMode(WindowHandle window);
// Fullscreen at the desktop's own mode, without a mode change: the window
// covers the screen and SetWindowMode keeps that size. 0, or -1 when the
// window could not be made fullscreen. RestoreDisplayMode undoes it.
int EnterDesktopFullscreen(WindowHandle window);
// The largest picture a window may show on the first screen: its usable
// area (without panels and task bars) less the window's frame where that is
// known beforehand, after Init; false when it cannot be told (no screen,
// offscreen).
bool ScreenArea(int* width, int* height);

// --- GL context ------------------------------------------------------------
struct PixelFormat {
  int colourBits = 0;
  int depthBits = 0;
  bool generic = false;      // a software renderer stands in for the hardware
  bool accelerated = false;  // only meaningful when generic
};
enum class ContextResult { Ok, NoPixelFormat, PixelFormatNotSet, NotCreated, NotCurrent };
// Creates a double-buffered RGBA context on the window and makes it current.
ContextResult CreateGLContext(WindowHandle window, int colourBits, int depthBits);
// The chosen format; zeros when there is no context.
PixelFormat DescribeGLContext();
// Before CreateGLContext: whether buffer swaps wait for the display's
// refresh (adaptive where the driver offers it). On at start.
void SetVsync(bool wait);
// Before CreateMainWindow: samples per pixel to ask for (0: none). The
// window system picks the pixel format when the window is made, so a level
// it lacks is met by the nearest one it has, and by none when it has none.
void SetMultisampleRequest(int samples);
// Samples per pixel of the current context's surface; 0 without multisampling.
int MultisampleSamples();
// Releases and deletes the context; nothing when there is none.
void DeleteGLContext();
bool HasGLContext();
void SwapBuffers(WindowHandle window);
void* GetGLProcAddress(const char* name);

// --- Dialogs ---------------------------------------------------------------
enum class DialogKind { Warning, Critical };
// A modal box with the banner's words as its title, `text` and one OK button
// (Return and OK dismiss it, Escape does not). Returns false when no dialog
// could be shown. The caller prints the report on stderr itself.
bool ShowReportDialog(DialogKind kind, const char* text);
// While disabled, ShowReportDialog shows nothing and returns false (capture
// runs, where nobody is there to press OK). Enabled at start.
void SetDialogsEnabled(bool enabled);

// --- Window icon -------------------------------------------------------------
// Sets the main window's icon from `width` x `height` RGBA pixels, rows top
// first. Nothing for a null or destroyed window.
void SetWindowIcon(WindowHandle window, const std::uint8_t* rgba, int width, int height);

// --- Interrupts --------------------------------------------------------------
// From Init on, SIGINT and SIGTERM (on POSIX systems also SIGHUP, SIGQUIT,
// SIGUSR1 and SIGUSR2) do not end the process at once: the first
// one is noted, closes a report dialog that is on screen (ShowReportDialog
// then returns false, as does every later call) and queues MsgInterrupt, so
// that the program can end in its own way. The signal noted, or 0.
int InterruptSignal();

// --- Counters and debug output ---------------------------------------------
// False when the backend has no high-resolution counter.
bool QueryPerformanceCounter(std::int64_t* count);
bool QueryPerformanceFrequency(std::int64_t* ticksPerSecond);
std::uint32_t GetTickCountMs();
// A virtual counter for capture: while ticksPerSecond > 0 the performance
// counter reads only what SetVirtualCounter last set, at that frequency;
// 0 returns to the real counter.
void UseVirtualCounter(std::int64_t ticksPerSecond);
void SetVirtualCounter(std::int64_t ticks);
// The folder holding the program's executable, ending in '/', into `folder`
// (`size` bytes); false when it cannot be told or does not fit.
bool ProgramFolder(char* folder, int size);
// Writes `text` to the debug channel: stderr, as prefixed lines
// (platform/stderr_lines.h).
void DebugOutput(const char* text);

}  // namespace sys
