#pragma once
// Controls of the null backend, for tests: what its calls should answer and a
// log of what the program asked of it. Only tests include this.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/system.h"

namespace sys::null {

struct Settings {
  bool initFails = false;
  bool windowFails = false;
  int displayModeResult = 0;  // answer of ChangeDisplayMode
  ContextResult contextResult = ContextResult::Ok;
  PixelFormat pixelFormat{16, 16, false, false};  // what DescribeGLContext reports
  bool dialogsAvailable = true;
  bool hasPerformanceCounter = true;
  std::int64_t frequency = 1000000;
  int clientWidth = 640;  // the size SetWindowMode ends up with (0: as asked)
  int clientHeight = 480;
  int drawableScale = 1;  // drawable pixels per client pixel
  int desktopWidth = 1024;  // the client size EnterDesktopFullscreen gives
  int desktopHeight = 768;
  int interruptSignal = 0;  // what InterruptSignal answers
  int multisampleOffered = 0;  // the samples a request gets (0: none offered)
};

// Settings for the next calls; Reset() restores the defaults above.
Settings& Control();
// One line per call that matters to the show, e.g. "ChangeDisplayMode 640x480@85",
// "CreateGLContext 16/16", "SwapBuffers", "Dialog Critical: <text>", "RestoreDisplayMode".
std::vector<std::string>& Log();
// The log less the lines that start with `prefix` (say, "Debug WARNING: texture"
// for effects whose textures cannot load without GL).
std::vector<std::string> LogWithout(const std::string& prefix);
// The counters: performance counter ticks and milliseconds since Init.
void SetCounter(std::int64_t ticks);
void SetTickCount(std::uint32_t milliseconds);
// Back to the state before Init: no window, empty queue, default settings, empty log.
void Reset();

}  // namespace sys::null
