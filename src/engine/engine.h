#pragma once
// The Engine is the show's one stage. It owns the display, the music player,
// the frame timer and the timeline and drives them through three states in
// the idle time of the message loop:
//   Starting  the first idle call opens the display, loads music and
//             timeline, starts the music and the timer (a failed step is a
//             critical report and the state stays); with a start point
//             (-start) the timeline is first brought there, and a point it
//             cannot reach means Stopping with exit status 1;
//   Running   each idle call is one frame: time, music position, timeline
//             update and draw, swap; the end of the music means Stopping;
//   Stopping  unload, stop the music, close the display, post the quit.
// Escape means Stopping from any state. The stop sequence runs once: a second
// idle call in Stopping (the loop may give one after the quit) does nothing.
#include <cstdint>
#include <optional>

#include "services/result_code.h"
#include "demo/effect.h"
#include "engine/music_position.h"
#include "engine/show_start.h"
#include "engine/stage.h"

struct GLDisplay;
class MusicPlayer;
class FrameTimer;
class Timeline;

enum EngineState { Starting = 0, Running = 1, Stopping = 2 };

// Watches the frames: called around the drawing of each frame, after
// glFinish and before the swap (the back buffer then holds the frame), so a
// capture can read it back and statistics can time it.
//
// A frame the observer has no use for (Shows false: single frames, the
// frames between them) is still run through the timeline's Update and Draw,
// whose state later frames depend on, but behind an empty scissor box, as
// -start replays the frames before its point: no pixel is touched, and the
// frame is not swapped. FrameDrawn is called for it all the same.
class FrameObserver {
 public:
  virtual ~FrameObserver() = default;
  virtual void FrameStarting() {}
  // Whether the frame about to be drawn, which reads `position`, is to be
  // drawn into the picture.
  virtual bool Shows(MusicPosition position) { return true; }
  virtual void FrameDrawn(float time, MusicPosition position) {}
};

// The packed music file the show plays.
constexpr const char* MusicFileName = "filter.pfarc";

class Engine : public Stage {
 public:
  Engine();
  ~Engine() override;
  int HandleMessage(sys::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                    std::intptr_t lParam) override;
  void Idle() override;
  // False when one of the four parts could not be allocated; such an engine
  // must not be run (the shell reports it as an engine creation failure).
  bool Complete() const;

  void SetProjection(int width, int height);
  void SetDefaultGLState();

  int state = Starting;
  GLDisplay* display = nullptr;
  MusicPlayer* music = nullptr;
  FrameTimer* timer = nullptr;
  Timeline* timeline = nullptr;

  // What the last frame handed to the timeline (for capture and statistics).
  float lastTime = 0.0f;
  MusicPosition lastPosition = 0;
  bool stopSequenceDone = false;
  FrameObserver* observer = nullptr;  // not owned

  // -start: the first frame stands at this point, and the frames before it
  // are replayed through the timeline (engine/show_start.h) at stepNumerator
  // / stepDenominator frames a second. Set before the first idle call.
  std::optional<StartPoint> startPoint;
  unsigned stepNumerator = 30;
  unsigned stepDenominator = 1;
  // Where the run began (frame 0 without -start). In an offline run the
  // timer's counter stands at frame 0 after the start sequence: the capture
  // moves it on to `caughtUp.frame` itself.
  CatchUp caughtUp;
  double catchUpSeconds = 0.0;  // wall-clock time the replay took
  int exitStatus = 0;           // of the quit the stop sequence posts

 private:
  // The `fullscreen` argument of the display: windowed with -nofs and in
  // offline runs, the desktop's mode with -desktop, else a mode change.
  int DisplayKind() const;
  void StartSequence();
  // Starts the music and the timer at the start point; false (with a line on
  // stderr) when the point cannot be reached.
  bool StartPartWay();
  void Frame();
  void StopSequence();
};
