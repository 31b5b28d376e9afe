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
#include "services/result_code.h"
#include "platform/system.h"

// `fullscreen` values of Open: a window, a change to the exact screen mode,
// or the desktop's own mode with the picture letterboxed in it.
constexpr int DisplayWindowed = 0;
constexpr int DisplayModeChange = 1;
constexpr int DisplayDesktop = 2;

struct Rectangle {
  int x = 0, y = 0, width = 0, height = 0;
};

struct GLDisplay {
  sys::WindowHandle window = nullptr;
  int fullscreen = 0;  // DisplayWindowed, DisplayModeChange or DisplayDesktop
  int width = 0;       // requested client width, pixels
  int height = 0;      // requested client height, pixels
  int colourBits = 0;  // requested; after Open, the chosen format's
  int refreshRate = 0; // Hz
  // Windowed, a surface of its own size (set before Open): the picture keeps
  // width x height's shape, centred between black bars. 0: the picture's size.
  int surfaceWidth = 0;
  int surfaceHeight = 0;
  bool contextMade = false;
  sys::PixelFormat pixelFormat{};

  ResultCode Open(sys::WindowHandle window, int width, int height, int colourBits, int fullscreen,
                  int refreshRate);
  ResultCode Close();
  // Viewport over the window's drawable (the client size scaled to GL pixels
  // on a high-DPI screen) and a 45 degree perspective with aspect
  // width / height (a height of 0 taken as 1). Lines and points are widened
  // by the picture's scale against width x height, so that a drawing made for
  // 640x480 keeps its weight at any size.
  ResultCode Resize(int width, int height);
  // Style and client size for the current mode, then Resize.
  ResultCode ApplyWindowStyle(int width, int height);
  // On the desktop's mode, the bars around the picture are cleared to black
  // after every swap, for the buffer that the next frame is drawn into.
  void Swap();

  // True on the desktop's mode and on a surface of its own size: the picture
  // keeps width x height's shape and the projection keeps its aspect whatever
  // the screen's.
  bool Letterboxed() const {
    return fullscreen == DisplayDesktop || (fullscreen == DisplayWindowed && surfaceWidth > 0);
  }
  Rectangle picture{};  // the viewport in drawable pixels, set by Resize

 private:
  void ClearBars();
  void SetLineWeight(float weight);
};

// The largest rectangle of the picture's shape (pictureW : pictureH) centred
// in a drawable of drawableW x drawableH pixels; the rest are black bars.
// An empty rectangle for sizes of 0 or less.
Rectangle LetterboxViewport(int pictureW, int pictureH, int drawableW, int drawableH);

// The viewport for a client area of width x height on a window whose client
// size is clientW x clientH and whose drawable is drawableW x drawableH GL
// pixels (larger on a high-DPI screen). Sizes of 0 leave it unscaled.
void ViewportSize(int width, int height, int clientW, int clientH, int drawableW, int drawableH,
                  int* viewportW, int* viewportH);

// Line width and point size for a picture `pictureHeight` pixels high that
// was drawn for `designHeight`: their ratio, at least 1.
float LineWeight(int pictureHeight, int designHeight);

// The perspective both the display and the engine set: 45 degrees vertical,
// near 0.1, far 100, aspect width / height (height 0 taken as 1).
void SetPerspectiveProjection(int width, int height);
