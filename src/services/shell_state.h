#pragma once
// The shell's module state that the engine reads: the main window, the
// display's kind and the surface's size. One instance per process, zero at
// start.
#include "platform/system.h"

struct ShellState {
  sys::WindowHandle mainWindow = nullptr;
  int windowedFlag = 0;  // the `nofs` option's argument index; 0 means fullscreen
  int activeFlag = 0;    // 1 while the main window is active
  bool offline = false;  // a capture run: always windowed, never a mode change
  bool desktopFlag = false;  // -desktop: fullscreen at the desktop's mode, letterboxed
  // -size: the window's or the capture's own size, the picture letterboxed in
  // it; 0 x 0 when the surface is the picture's size.
  int surfaceWidth = 0;
  int surfaceHeight = 0;
  int multisampleAsked = 0;  // -msaa N as given, to warn when the driver has another level
};

ShellState& Shell();
