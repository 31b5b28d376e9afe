#pragma once
// What the SDL backend does differently on each operating system: the
// POSIX systems leave everything to SDL (system_sdl_posix.cpp); Windows adds
// the program's window class, its icon and report dialogs from the
// executable's resources, and sharp drawing on scaled screens
// (system_sdl_win32.cpp); in a web page the window is the page's canvas, the
// dialogs are the page's, and the program gives the browser its turn
// (system_sdl_web.cpp). Only system_sdl.cpp includes this.
#include <SDL.h>

#include "platform/system.h"

namespace sys::detail {

// Before the video system starts.
void PrepareVideoSystem();
// The SDL video driver for a run that shows nothing, when the usual one
// cannot work: no screen anywhere. Null when the usual one will do.
const char* HeadlessVideoDriver();
// The report dialog of the operating system itself, owned by `owner` (may be
// null): 1 shown and dismissed, 0 it could not be shown, -1 there is none
// (SDL's message box stands in).
int ShowSystemReportDialog(DialogKind kind, const char* text, SDL_Window* owner);
// True when the window takes its icon from the executable, not from pixels.
bool WindowIconFromExecutable();
// Window flags beyond SDL_WINDOW_OPENGL and SDL_WINDOW_SHOWN, for a run that
// shows its picture (`headless` false) or one that only captures it.
Uint32 WindowFlags(bool headless);
// True when the window already covers the whole screen the show may use (a
// page's canvas): desktop fullscreen then changes nothing.
bool WindowIsScreen();
// The frame the window system draws around a window's client area, in
// pixels on each side. On Windows it is read from the window itself, or,
// before there is one (null), worked out for the style the show's window
// gets; elsewhere it is what SDL knows (often nothing before a window
// manager has framed the window). False when it is not known.
bool WindowFrame(SDL_Window* window, int* top, int* left, int* bottom, int* right);
// Whether the keyboard focus makes the window active (MsgActivate). A page
// stays active while it is shown, focused or not.
bool FocusActivates();
// Whether SDL_GL_SetSwapInterval means anything here.
bool SwapIntervalApplies();
// After each buffer swap: where the picture is shown only once the program
// hands control back (a browser), waits for the next display frame.
void FrameSwapped();
// Called whenever the program looks for messages without waiting: a chance
// to let the surroundings run during long stretches without a swap.
void MessagesPolled();

}  // namespace sys::detail
