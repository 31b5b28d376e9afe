#pragma once
// The shell's module state that the engine reads: the main window and the
// windowed flag. One instance per process, zero at start.
#include "platform/system.h"

struct ShellState {
  sys::WindowHandle mainWindow = nullptr;
  int windowedFlag = 0;  // the `nofs` option's argument index; 0 means fullscreen
  int activeFlag = 0;    // 1 while the main window is active
  bool offline = false;  // a capture run: always windowed, never a mode change
  bool desktopFlag = false;  // -desktop: fullscreen at the desktop's mode, letterboxed
};

ShellState& Shell();
