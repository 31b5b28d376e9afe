#pragma once
// GLDisplay turns the main window into the show's OpenGL surface: a screen
// mode change for fullscreen, a double-buffered RGBA context made current on
// this thread, a warning for a software renderer, the window's style and size
// for the mode, then viewport and projection.
//
// Open returns 0 or the first failure, without undoing earlier steps (Close
// does that): a display-mode result (-2 no such mode, ...) or one of the
// ResultNoPixelFormat..ResultContextNotCurrent codes. Close is safe to call
// on a display that was never opened, and twice.
#include "app/result_code.h"
#include "platform/system.h"

struct GLDisplay {
  sys::WindowHandle window = nullptr;
  int fullscreen = 0;
  int width = 0;       // requested client width, pixels
  int height = 0;      // requested client height, pixels
  int colourBits = 0;  // requested; after Open, the chosen format's
  int refreshRate = 0; // Hz
  bool contextMade = false;
  sys::PixelFormat pixelFormat{};

  ResultCode Open(sys::WindowHandle window, int width, int height, int colourBits, int fullscreen,
                  int refreshRate);
  ResultCode Close();
  // Viewport over the window's drawable (the client size scaled to GL pixels
  // on a high-DPI screen) and a 45 degree perspective with aspect
  // width / height (a height of 0 taken as 1).
  ResultCode Resize(int width, int height);
  // Style and client size for the current mode, then Resize.
  ResultCode ApplyWindowStyle(int width, int height);
  void Swap();
};

// The viewport for a client area of width x height on a window whose client
// size is clientW x clientH and whose drawable is drawableW x drawableH GL
// pixels (larger on a high-DPI screen). Sizes of 0 leave it unscaled.
void ViewportSize(int width, int height, int clientW, int clientH, int drawableW, int drawableH,
                  int* viewportW, int* viewportH);

// The perspective both the display and the engine set: 45 degrees vertical,
// near 0.1, far 100, aspect width / height (height 0 taken as 1).
void SetPerspectiveProjection(int width, int height);
