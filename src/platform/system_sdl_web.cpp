// The SDL backend in a web page (emscripten): the main window is the page's
// canvas, which the page sizes to fill itself, so "desktop fullscreen" is the
// canvas as it is and a resize of the page arrives as MsgSize. The program
// keeps its blocking loop (ASYNCIFY): each swap waits for the browser's next
// animation frame, and a stretch of work without swaps gives the browser its
// turn every ~50 ms, so the tab never freezes. The report dialogs are the
// page's own (Module.grelbitReport, web/page.js), waited for in the same way.
#include <emscripten.h>

#include "platform/host.h"
#include "platform/system_sdl_os.h"
#include "platform/turn_web.h"

namespace sys::detail {

namespace {

// Resolves on the next animation frame; a hidden tab has none, so a timer
// stands in and the loop goes on reading the music's clock.
EM_ASYNC_JS(void, WaitForAnimationFrame, (), {
  await new Promise(function(resolve) {
    var done = false;
    var finish = function() { if (!done) { done = true; resolve(); } };
    requestAnimationFrame(finish);
    setTimeout(finish, 250);
  });
});

// 1 when the page showed the dialog and it was closed, 0 when the page has none.
EM_ASYNC_JS(int, ShowPageDialog, (int critical, const char* text), {
  if (typeof Module.grelbitReport !== 'function') return 0;
  await Module.grelbitReport(critical !== 0, UTF8ToString(text));
  return 1;
});

}  // namespace

void PrepareVideoSystem() {}

const char* HeadlessVideoDriver() { return nullptr; }

int ShowSystemReportDialog(DialogKind kind, const char* text, SDL_Window*) {
  const int shown = ShowPageDialog(kind == DialogKind::Critical ? 1 : 0, text);
  host::NoteTurnGiven();
  return shown;
}

// The canvas has no frame.
bool WindowFrame(SDL_Window*, int* top, int* left, int* bottom, int* right) {
  *top = *left = *bottom = *right = 0;
  return true;
}

bool WindowIconFromExecutable() { return true; }  // a page has no window icon

// Shown in the page: the canvas follows the page's size at its device pixels.
// Captured: exactly the size asked for, whatever the screen's pixel ratio.
Uint32 WindowFlags(bool headless) { return headless ? 0 : SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE; }

bool WindowIsScreen() { return true; }

// A page someone watches while typing elsewhere goes on; a hidden tab goes
// on too, at the pace of FrameSwapped's timer, so that it is where the music
// is when it is shown again.
bool FocusActivates() { return false; }

bool SwapIntervalApplies() { return false; }

void FrameSwapped() {
  WaitForAnimationFrame();
  host::NoteTurnGiven();
}

void MessagesPolled() { host::GiveTurn(); }

}  // namespace sys::detail
