#include "engine/engine.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "platform/gl_api.h"
#include "services/report.h"
#include "services/shell_state.h"
#include "demo/timeline.h"
#include "engine/frame_timer.h"
#include "engine/gl_display.h"
#include "engine/music_player.h"
#include "texture/texture.h"
#include "platform/audio_library.h"
#include "platform/audio_offline.h"
#include "platform/stderr_lines.h"
#include "vfs/xfile.h"

Engine::Engine() {
  // A failed allocation leaves a null pointer instead of throwing. Complete must be true before
  // Idle is called, because the start, frame and stop sequences use the parts without testing
  // them.
  display = new (std::nothrow) GLDisplay();
  music = new (std::nothrow) MusicPlayer();
  timer = new (std::nothrow) FrameTimer();
  timeline = new (std::nothrow) Timeline();
}

Engine::~Engine() {
  delete timeline;
  timeline = nullptr;
  delete timer;
  timer = nullptr;
  delete music;
  music = nullptr;
  delete display;
  display = nullptr;
}

bool Engine::Complete() const {
  return display != nullptr && music != nullptr && timer != nullptr && timeline != nullptr;
}

int Engine::HandleMessage(sys::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                          std::intptr_t lParam) {
  if (message == sys::MsgSize) {
    // The size message packs width in the low 16 bits and height in the next 16: 0x01E00280 gives
    // 0x280 = 640 by 0x1E0 = 480.
    int width = static_cast<int>(static_cast<std::uint32_t>(lParam) & 0xFFFFu);
    int height = static_cast<int>((static_cast<std::uint32_t>(lParam) >> 16) & 0xFFFFu);
    if (display != nullptr) display->Resize(width, height);
    // Letterboxed, the picture keeps its own shape, which Resize has set.
    if (display == nullptr || !display->Letterboxed()) SetProjection(width, height);
  } else if (message == sys::MsgKeyDown && wParam == sys::KeyEscape) {
    // Only the state changes here; the teardown waits for the next Idle, so it never runs inside
    // message handling.
    state = Stopping;
  }
  return 0;
}

void Engine::Idle() {
  switch (state) {
    case Starting: StartSequence(); break;
    case Running: Frame(); break;
    case Stopping: StopSequence(); break;
    default: break;
  }
}

int Engine::DisplayKind() const {
  // The window flag and offline runs win over the desktop flag when both are set.
  if (Shell().windowedFlag != 0 || Shell().offline) return DisplayWindowed;
  return Shell().desktopFlag ? DisplayDesktop : DisplayModeChange;
}

void Engine::SetProjection(int width, int height) { SetPerspectiveProjection(width, height); }

void Engine::SetDefaultGLState() {
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClearDepth(1.0);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_DITHER);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
}

namespace {

// An explicit -msaa level the driver has no format for was met by another
// (or by none): say which, once the context tells.
void WarnOfMultisampleLevel() {
  const int asked = Shell().multisampleAsked;
  const int got = sys::MultisampleSamples();
  // Zero or less means no explicit level was asked for, so whatever the driver chose passes
  // without a warning.
  if (asked <= 0 || got == asked) return;
  if (got == 0) {
    WriteStderrLine("-msaa %d: the driver offers no multisampled format; edges are not smoothed", asked);
  } else {
    WriteStderrLine("-msaa %d: the driver offers no %d-sample format; using %d samples per pixel", asked, asked,
                    got);
  }
}

// A surface of its own size must be one the renderer can draw whole.
bool SurfaceFitsRenderer() {
  const int width = Shell().surfaceWidth, height = Shell().surfaceHeight;
  if (width <= 0 || height <= 0) return true;
  GLint most[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, most);
  // `most` starts at zero, so a query that stores nothing counts as no known limit and does not
  // reject the surface.
  if (most[0] <= 0 || (width <= most[0] && height <= most[1])) return true;
  static char message[ReportMessageChars];
  std::snprintf(message, sizeof message, "The picture size %dx%d is larger than this renderer can draw (%dx%d).",
                width, height, static_cast<int>(most[0]), static_cast<int>(most[1]));
  ReportError(message, Critical, "Engine", __LINE__);
  return false;
}

}  // namespace

void Engine::StartSequence() {
  display->surfaceWidth = DisplayKind() == DisplayWindowed ? Shell().surfaceWidth : 0;
  display->surfaceHeight = DisplayKind() == DisplayWindowed ? Shell().surfaceHeight : 0;
  ResultCode result = display->Open(Shell().mainWindow, 640, 480, 16, DisplayKind(), 85);
  if (result < 0) {
    if (result == DISP_CHANGE_BADMODE) {
      SetReportDetail("this screen has no 640x480 mode at 85 Hz: try -desktop (fullscreen at the "
                      "desktop's own resolution) or -nofs (a window)");
    }
    ReportResult(result, Critical, "Engine", 94);
    return;
  }
  if (!SurfaceFitsRenderer()) return;
  WarnOfMultisampleLevel();
  SetDefaultGLState();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glFinish();
  display->Swap();

  result = music->Load(MusicFileName);
  if (result == RESULT_FILE_NOT_FOUND) {
    char where[XF_SearchPathBytes + 512];  // every folder of the search path, and the words around them
    XF_DescribeSearch(MusicFileName, where, sizeof where);
    WriteStderrLine("no music: %s", where);
  }
  if (result < 0) {
    // The report's fixed message says what kind of failure; this says which
    // file and what is wrong with it.
    static char detail[ReportMessageChars];
    std::snprintf(detail, sizeof detail, "Music '%s' did not load (%s).", MusicFileName, music->LoadFailure().c_str());
    SetReportDetail(detail);
    ReportResult(result, Critical, "Engine", 103);
    return;
  }
  result = timeline->Load();
  if (result < 0) {
    ReportResult(result, Critical, "Engine", 108);
    return;
  }
  // The effects' warm-up draws are still queued in the renderer: they are
  // carried out here, before the music and the clock start, instead of in
  // the first frame.
  glFinish();
  if (startPoint.has_value()) {
    if (!StartPartWay()) {
      // Escape or the window's close during the replay ends the show as it
      // would at any other moment; a capture counts it as cut short.
      exitStatus = caughtUp.endRequested && !Shell().offline ? 0 : CriticalExitStatus;
      state = Stopping;
      return;
    }
  } else {
    music->Play();
    timer->Start(0.0f);
  }
  state = Running;
}

bool Engine::StartPartWay() {
  const auto began = std::chrono::steady_clock::now();
  std::string error;
  bool reached;
  // The replayed frames draw nothing: not a pixel passes an empty scissor box.
  glPushAttrib(GL_SCISSOR_BIT);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 0, 0);
  if (Shell().offline) {
    // The channel itself, rendered offline: its sound goes on from there.
    music->Play();
    // The temporary cursor lives until the end of this full expression, so the pointer from get()
    // stays valid throughout the replay.
    reached = CatchUpTo(*startPoint, stepNumerator, stepDenominator, MakeChannelCursor(music->Handle()).get(),
                        timeline, &caughtUp, &error);
    timer->Start(0.0f);
  } else {
    std::unique_ptr<SongCursor> cursor = MakeDecoderCursor(MusicFileName, AudioOutputRate(), &error);
    // A null cursor skips the replay, and `error` keeps what MakeDecoderCursor was given the
    // chance to write.
    reached = cursor != nullptr &&
              CatchUpTo(*startPoint, stepNumerator, stepDenominator, cursor.get(), timeline, &caughtUp, &error);
    // The playing position comes out of the replay, so the music can start only now. The timer
    // follows directly, set to the time of the same frame, so that sound and clock leave from one
    // point.
    if (reached && !music->PlayFrom(caughtUp.audioFrames)) {
      reached = false;
      error = "the music cannot be played from -start " + DescribePoint(*startPoint);
    }
    if (reached) timer->Start(FrameTimerSeconds(caughtUp.frame, stepNumerator, stepDenominator));
  }
  glPopAttrib();
  catchUpSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  if (!reached) {
    WriteStderrLines(error.c_str());
    return false;
  }
  // The position holds the order in its high half and the row in its low half: 0x00180016 prints
  // as order 24, row 22.
  WriteStderrLine("started at %s: frame %llu (%.3f s, order %d row %d); the frames before it were brought forward "
                  "in %.2f s", DescribePoint(*startPoint).c_str(), static_cast<unsigned long long>(caughtUp.frame),
                  FrameSeconds(caughtUp.frame, stepNumerator, stepDenominator), caughtUp.position >> 16,
                  caughtUp.position & 0xFFFF, catchUpSeconds);
  return true;
}

void Engine::Frame() {
  if (observer != nullptr) observer->FrameStarting();
  timer->Advance();
  lastTime = timer->currentTime;
  lastPosition = SwapPositionHalves(BASS_ChannelGetPosition(music->Handle()));
  const bool shown = observer == nullptr || observer->Shows(lastPosition);
  if (!shown) {
    glPushAttrib(GL_SCISSOR_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 0, 0);
  }
  timeline->Update(lastTime, lastPosition);
  timeline->Draw();
  if (!shown) glPopAttrib();
  glFinish();
  if (observer != nullptr) observer->FrameDrawn(lastTime, lastPosition);
  if (shown) display->Swap();
  if (BASS_ChannelIsActive(music->Handle()) == 0) state = Stopping;
}

void Engine::StopSequence() {
  if (stopSequenceDone) return;
  stopSequenceDone = true;
  // The timeline unloads while the GL context still exists; display->Close deletes it. The quit is
  // posted last, once everything is down.
  timeline->Unload();
  music->Stop();
  display->Close();
  sys::PostQuitMessage(exitStatus);
}
