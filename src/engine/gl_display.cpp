/*
 * Brings a window to a drawable OpenGL state and keeps viewport, projection and line weight in
 * step with its size. Open stores the request, sets the screen mode, makes the context and then
 * goes through ApplyWindowStyle into Resize, which sets the GL state. The free functions do the
 * arithmetic, and Resize chooses between them by Letterboxed(). The stored width and height are
 * the size that letterboxing and its line weight are measured against.
 */
#include "engine/gl_display.h"

#include "platform/gl_api.h"
#include "services/report.h"
#include "services/shell_state.h"

// Leaves GL_MODELVIEW current and reset to identity, so a transform set up before the call is
// lost.
void SetPerspectiveProjection(int width, int height) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  double aspect = static_cast<double>(width) / static_cast<double>(height == 0 ? 1 : height);
  gluPerspective(45.0, aspect, static_cast<double>(0.1f), 100.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void ViewportSize(int width, int height, int clientW, int clientH, int drawableW, int drawableH,
                  int* viewportW, int* viewportH) {
  *viewportW = width;
  *viewportH = height;
  // Also guards the divisions below. A 640-wide area on a 640-wide client with a 1280-wide
  // drawable gives 640 * 1280 / 640 = 1280.
  if (clientW > 0 && clientH > 0 && drawableW > 0 && drawableH > 0) {
    *viewportW = static_cast<int>(static_cast<long long>(width) * drawableW / clientW);
    *viewportH = static_cast<int>(static_cast<long long>(height) * drawableH / clientH);
  }
}

float LineWeight(int pictureHeight, int designHeight) {
  // Never thins a line: 300 for a design of 480 gives 1, while 960 gives 2.
  if (pictureHeight <= designHeight || designHeight <= 0) return 1.0f;
  return static_cast<float>(pictureHeight) / static_cast<float>(designHeight);
}

Rectangle LetterboxViewport(int pictureW, int pictureH, int drawableW, int drawableH) {
  Rectangle r;
  if (pictureW <= 0 || pictureH <= 0 || drawableW <= 0 || drawableH <= 0) return r;
  // Compare drawableW / drawableH with pictureW / pictureH without rounding.
  if (static_cast<long long>(drawableW) * pictureH >= static_cast<long long>(drawableH) * pictureW) {
    // 640x480 on 1920x1080: 921600 >= 691200, so the height is 1080, the width 1080 * 640 / 480 =
    // 1440 and x 240.
    r.height = drawableH;  // a wider screen: bars left and right
    r.width = static_cast<int>(static_cast<long long>(drawableH) * pictureW / pictureH);
  } else {
    // 640x480 on 1080x1920: the width is 1080, the height 1080 * 480 / 640 = 810 and y 555.
    r.width = drawableW;  // a taller screen: bars above and below
    r.height = static_cast<int>(static_cast<long long>(drawableW) * pictureH / pictureW);
  }
  r.x = (drawableW - r.width) / 2;
  r.y = (drawableH - r.height) / 2;
  return r;
}

ResultCode GLDisplay::Open(sys::WindowHandle window_, int width_, int height_, int colourBits_,
                           int fullscreen_, int refreshRate_) {
  // Stored before anything can fail, because Close reads window and fullscreen even after an early
  // return.
  window = window_;
  width = width_;
  height = height_;
  colourBits = colourBits_;
  fullscreen = fullscreen_;
  refreshRate = refreshRate_;

  if (fullscreen == DisplayModeChange) {
    int result = sys::ChangeDisplayMode(window, width, height, refreshRate);
    if (result != 0) return result;
  } else if (fullscreen == DisplayDesktop && sys::EnterDesktopFullscreen(window) != 0) {
    return DISP_CHANGE_FAILED;
  }

  int depthBits = colourBits <= 16 ? 16 : 24;
  switch (sys::CreateGLContext(window, colourBits, depthBits)) {
    case sys::ContextResult::Ok: break;
    case sys::ContextResult::NoPixelFormat: return ResultNoPixelFormat;
    case sys::ContextResult::PixelFormatNotSet: return ResultPixelFormatNotSet;
    case sys::ContextResult::NotCreated: return ResultContextNotCreated;
    // The context exists although it could not be made current, so it is flagged for Close to
    // delete.
    case sys::ContextResult::NotCurrent: contextMade = true; return ResultContextNotCurrent;
  }
  // Must precede ApplyWindowStyle: SetLineWeight, reached through Resize, does nothing while this
  // is false.
  contextMade = true;

  pixelFormat = sys::DescribeGLContext();
  colourBits = pixelFormat.colourBits;
  // An offline capture draws at its own pace, whatever the driver: the
  // warnings about the display's speed are for a show played in real time.
  if (pixelFormat.generic && !Shell().offline) {
    if (pixelFormat.accelerated) {
      ReportError("OpenGL MCD detected!\n\nThis kind of driver has sometimes incompability issues.",
                  Warning, "OpenGL", 81);
    } else {
      ReportError("No hardware acceleration detected!\n\nThis may degrade performance.", Warning,
                  "OpenGL", 77);
    }
  }
  ApplyWindowStyle(width, height);
  return 0;
}

ResultCode GLDisplay::Close() {
  if (fullscreen != DisplayWindowed) sys::RestoreDisplayMode(window);
  if (contextMade) sys::DeleteGLContext();
  // Keeps a second Close from deleting the context again.
  contextMade = false;
  return 0;
}

ResultCode GLDisplay::Resize(int width_, int height_) {
  // The viewport is in GL pixels: on a high-DPI screen the drawable is larger
  // than the client area it covers.
  int clientWidth = 0, clientHeight = 0, drawableWidth = 0, drawableHeight = 0;
  if (!sys::GetClientSize(window, &clientWidth, &clientHeight) ||
      !sys::GetDrawableSize(window, &drawableWidth, &drawableHeight)) {
    // If either query fails, all four sizes are dropped: letterboxing then yields an empty
    // picture, and the other path an unscaled viewport.
    clientWidth = clientHeight = drawableWidth = drawableHeight = 0;
  }
  // In this branch the arguments play no part; shape and aspect come from the stored width and
  // height.
  if (Letterboxed()) {
    // The whole drawable belongs to us; the picture keeps its own shape.
    picture = LetterboxViewport(width, height, drawableWidth, drawableHeight);
    glViewport(picture.x, picture.y, picture.width, picture.height);
    glScissor(picture.x, picture.y, picture.width, picture.height);
    // glClear ignores the viewport, so only the scissor box confines it.
    glEnable(GL_SCISSOR_TEST);  // the show's clears stay inside the picture
    ClearBars();
    SetPerspectiveProjection(width, height);
    SetLineWeight(LineWeight(picture.height, height));
    return 0;
  }
  int viewportWidth = 0, viewportHeight = 0;
  ViewportSize(width_, height_, clientWidth, clientHeight, drawableWidth, drawableHeight, &viewportWidth,
               &viewportHeight);
  picture = Rectangle{0, 0, viewportWidth, viewportHeight};
  glViewport(0, 0, viewportWidth, viewportHeight);
  SetPerspectiveProjection(width_, height_);
  SetLineWeight(LineWeight(viewportHeight, height_));
  return 0;
}

void GLDisplay::SetLineWeight(float weight) {
  if (!contextMade) return;
  glLineWidth(weight);
  glPointSize(weight);
}

// Blackens the whole colour buffer, picture included, so it has to run before a frame is drawn.
// The caller's clear colour is put back, and the scissor test is left enabled with its box
// unchanged.
void GLDisplay::ClearBars() {
  GLfloat colour[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(colour[0], colour[1], colour[2], colour[3]);
  glEnable(GL_SCISSOR_TEST);
}

ResultCode GLDisplay::ApplyWindowStyle(int width_, int height_) {
  width = width_;
  height = height_;
  bool ownSize = fullscreen == DisplayWindowed && surfaceWidth > 0 && surfaceHeight > 0;
  // With a surface of its own the window takes that size, while width and height still describe
  // the picture that Resize fits into it.
  sys::SetWindowMode(window, fullscreen != 0, ownSize ? surfaceWidth : width, ownSize ? surfaceHeight : height);
  Resize(width, height);
  return 0;
}

void GLDisplay::Swap() {
  sys::SwapBuffers(window);
  if (Letterboxed() && contextMade) ClearBars();
}
