#include "app/shell.h"

#include <cstdio>
#include <new>
#include <string>

#include "app/capture.h"
#include "app/capture_jobs.h"
#include "app/capture_song.h"
#include "app/command_line.h"
#include "app/picture_options.h"
#include "services/options.h"
#include "services/report.h"
#include "services/shell_state.h"
#include "app/window_icon.h"
#include "engine/engine.h"
#include "platform/audio_library.h"
#include "platform/stderr_lines.h"
#include "platform/host.h"
#include "vfs/xfile.h"

namespace {

// The table owns its stage: whatever is put into slot 0 is deleted by AppShutdown.
Stage* g_stages[StageCount] = {nullptr};
int g_currentStage = 0;

// A constructor cannot return a failure, so Complete() is asked afterwards. An incomplete engine
// is deleted here and null returned, the same result as running out of memory, and AppInit reports
// both alike.
Stage* CreateEngine() {
  Engine* engine = new (std::nothrow) Engine();
  if (engine != nullptr && !engine->Complete()) {
    delete engine;
    engine = nullptr;
  }
  return engine;
}

StageFactory g_stageFactory = CreateEngine;

bool IsRefusedSysCommand(std::uintptr_t command) {
  return command == sys::SysCommandSize || command == sys::SysCommandMove ||
         command == sys::SysCommandMaximize || command == sys::SysCommandMonitorPower;
}

// The stage sees the message first. Any nonzero answer from it becomes 1 and keeps the message
// from the default procedure. With an empty slot, as before AppInit has made the stage, everything
// takes the default course.
std::intptr_t OfferToStage(sys::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                           std::intptr_t lParam) {
  int index = g_currentStage;
  Stage* stage = (index >= 0 && index < StageCount) ? g_stages[index] : nullptr;
  if (stage != nullptr && stage->HandleMessage(window, message, wParam, lParam) != 0) return 1;
  return sys::DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

// The index is not checked: it must lie in 0 to StageCount - 1. The result is a reference, so a
// caller can also replace the stage.
Stage*& StageSlot(int index) { return g_stages[index]; }
int& CurrentStageIndex() { return g_currentStage; }
void SetStageFactory(StageFactory factory) { g_stageFactory = factory != nullptr ? factory : CreateEngine; }

// A case that breaks still offers its message to the stage; a case that returns keeps it from the
// stage.
std::intptr_t WndProc(sys::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                      std::intptr_t lParam) {
  switch (message) {
    case sys::MsgCreate:
      sys::ShowCursor(false);  // hidden over the window for the whole run
      break;
    case sys::MsgDestroy:
      sys::PostQuitMessage(0);
      return 0;
    case sys::MsgActivate:
      // Only the low 16 bits count: 0x00010000 gives 0 (inactive), 0x00010001 gives 1.
      Shell().activeFlag = (wParam & 0xFFFFu) != 0 ? 1 : 0;
      break;
    case sys::MsgClose:
      sys::DestroyMainWindow(window);
      return 0;
    case sys::MsgInterrupt:
      // Ctrl+C or SIGTERM ends the show the way Escape does, so the stop
      // sequence runs; the loop must give it idle time even while inactive.
      Shell().activeFlag = 1;
      // The stage receives an ordinary Escape key press and cannot tell it from a real one.
      return OfferToStage(window, sys::MsgKeyDown, sys::KeyEscape, 0);
    case sys::MsgSysCommand:
      // Fullscreen, the window may not be moved, sized, maximised, nor the
      // monitor powered down; windowed, these take their default course.
      if (IsRefusedSysCommand(wParam) && Shell().windowedFlag == 0) return 1;
      break;
    default:
      break;
  }
  return OfferToStage(window, message, wParam, lParam);
}

void AppInit() {
  char folder[XF_PathBytes];
  // A folder the file system cannot search is said, not silently dropped.
  if (!XF_SetProgramFolder(sys::ProgramFolder(folder, sizeof folder) ? folder : nullptr)) {
    WriteStderrLine("the program's folder '%s' cannot be searched (its name is too long, or holds ';'): the data "
                    "beside the program is not looked for; name its folder with -rootpath",
                    host::DisplayPath(folder).c_str());
  }
  XF_SetProblemReporter([](const char* text) { WriteStderrLine("%s", text); });
  if (!XF_Init()) {
    WriteStderrLine("the -rootpath value is too long (at most %d characters): no data file can be found",
                    XF_MaxPath - 5);
  } else if (!XF_AnySearchPlaceExists()) {
    // One line for the cause, before the "not found" of every file.
    std::string places;
    for (int i = 0; const char* entry = XF_SearchPathEntry(i); ++i) {
      places += (i == 0 ? "" : ", ") + host::DisplayPath(entry);
    }
    WriteStderrLine("the show's data is missing: there is no folder or archive (.vtl) named %s. Put res.vtl "
                    "beside the program (unzip or install it again), or name the folder that holds it with "
                    "-rootpath",
                    places.c_str());
  }
  if (BASS_Init(-1, 44100, 16, Shell().mainWindow) == 0) {
    switch (BASS_ErrorGetCode()) {
      case 1:
        ReportError("BASS output system initialization failed.\nThere is insufficent memory.", Critical,
                    "main", 42);
        break;
      case 3:
        ReportError("BASS output system initialization failed.\nThere is no available device driver.",
                    Critical, "main", 39);
        break;
      default:
        ReportError("BASS output system initialization failed.\nUnrecognized problem.", Critical,
                    "main", 45);
        break;
    }
    return;
  }
  BASS_Start();

  Shell().windowedFlag = FindOption("nofs", 0);
  Shell().desktopFlag = FindOption("desktop", 0) != 0;
  SetIconFromTitleArt(Shell().mainWindow);
  g_stages[0] = nullptr;
  g_currentStage = 0;
  if (Shell().windowedFlag != 0) sys::DebugOutput("INFO: 'NoFullscreen' option has been chosen.\n");

  Stage* stage = g_stageFactory();
  if (stage == nullptr) {
    ReportError("Main engine creation failed!!!", Critical, "main", 64);
  } else {
    g_stages[0] = stage;
  }
}

void AppIdle() {
  if (g_currentStage >= StageCount) {
    ReportError("Dangerous: Stage number is too big!!!", Critical, "main", 18);
    return;
  }
  // An empty slot is normal after a failed start-up and makes the idle call do nothing.
  if (g_stages[g_currentStage] != nullptr) g_stages[g_currentStage]->Idle();
}

void AppShutdown() {
  // BASS_Free also frees the streams, so a stage's destructor runs when its music is already gone.
  BASS_Free();
  if (g_stages[0] != nullptr) {
    delete g_stages[0];
    // Cleared so that a second call does not delete the stage twice.
    g_stages[0] = nullptr;
  }
}

int RunMessageLoop() {
  sys::Message message;
  // A critical report during start-up has already asked to quit.
  if (sys::PeekMessageKeep(&message) && message.id == sys::MsgQuit) {
    // The look above left the quit in the queue; this call takes it out. Any other waiting message
    // stays there for the loop.
    sys::PeekMessage(&message);
    return static_cast<int>(message.wParam);
  }
  for (;;) {
    // The flag is read again on every turn, because dispatching a message can change it through
    // WndProc.
    if (Shell().activeFlag != 0) {
      if (sys::PeekMessage(&message)) {
        if (message.id == sys::MsgQuit) break;
        sys::DispatchMessage(message);
      } else {
        AppIdle();
      }
    } else if (sys::GetMessage(&message)) {
      sys::DispatchMessage(message);
    } else {
      break;  // the quit, fetched while inactive: no idle call after it
    }
  }
  // Both ways out of the loop leave the quit message in this variable.
  return static_cast<int>(message.wParam);
}

namespace {

// What -help and -version print is the run's result: when stdout cannot
// take it (a full disk, stdout closed), the run fails and says so.
int EndPrintedResult() {
  const std::string reason = host::FlushOutput();
  if (reason.empty()) return 0;
  WriteStderrLine("cannot write the output: %s", reason.c_str());
  return 1;
}

// An option that cannot be used ends the run before anything opens. On
// Windows the show is mostly started with a double-click or a shortcut,
// where stderr goes nowhere: the reason is shown in the critical-error dialog
// as well (not for a capture, which runs unattended and shows no dialogs).
int RefuseOptions(const std::string& error) {
  WriteStderrLines(error.c_str());
#if defined(_WIN32)
  if (FindOption("capture", 0) == 0 && FindOption("frames", 0) == 0) {
    sys::ShowReportDialog(sys::DialogKind::Critical, error.c_str());
  }
#endif
  return CriticalExitStatus;
}

}  // namespace

int RunShow(int argc, const char* const* argv) {
  SetOptionArguments(argc, argv);
  DeclareValueOptions();
  if (HelpRequested()) {
    PrintHelp(stdout);
    return EndPrintedResult();
  }
  if (VersionRequested()) {
    std::printf("grelbit %s\n", ProgramVersion());
    return EndPrintedResult();
  }
  WarnUnknownOptions();
  CaptureSettings capture;
  std::string error;
  if (!ReadCaptureSettings(&capture, &error)) {
    return RefuseOptions(error);
  }
  PictureSettings picture;
  if (!ReadPictureSettings(&picture, &error)) {
    return RefuseOptions(error);
  }
  if (capture.capture && !CheckCaptureSize(capture, picture.width, picture.height, &error)) {
    return RefuseOptions(error);
  }
  // One process unless -jobs asks for more: the parts have no window of
  // their own to take Escape, so a capture run from a window stays whole.
  if ((capture.jobs > 1 || capture.plan) && !capture.part) return RunCaptureJobs(capture, argc, argv);
  const bool windowed = capture.capture || FindOption("nofs", 0) != 0;
  const bool desktop = !windowed && FindOption("desktop", 0) != 0;
  if (picture.sized && !windowed) {
    WriteStderrLines("-size applies to a window (-nofs) and to a capture; fullscreen takes the screen's size");
    picture.sized = false;
    picture.width = PictureWidth;
    picture.height = PictureHeight;
  }
  if (picture.sized && (picture.width != PictureWidth || picture.height != PictureHeight)) {
    Shell().surfaceWidth = picture.width;
    Shell().surfaceHeight = picture.height;
  }
  Shell().multisampleAsked = picture.msaa > 0 ? picture.msaa : 0;
  sys::SetMultisampleRequest(MultisampleRequest(picture, desktop));
  if (capture.capture) {
    PrepareCapture(capture);
    Shell().offline = true;
  }
  if (FindOption("novsync", 0) != 0) sys::SetVsync(false);
  if (!sys::Init()) {
    if (std::string(sys::InitFailure()) == "no display") {
      // The same words fit the build tree and an installed show.
      WriteStderrLines("no display to show on: run it in a desktop session, or make a video of it with "
                       "-capture FILE.mp4");
    } else {
      WriteStderrLines(sys::InitFailure());
    }
    return CriticalExitStatus;
  }
  // A window larger than the screen would show a part of the picture and
  // could not be moved to the rest: a video of that size is -capture's.
  int screenWidth = 0, screenHeight = 0;
  if (!capture.capture && windowed && picture.sized && sys::ScreenArea(&screenWidth, &screenHeight) &&
      (picture.width > screenWidth || picture.height > screenHeight)) {
    sys::Shutdown();
    return RefuseOptions("-size " + std::to_string(picture.width) + "x" + std::to_string(picture.height) +
                         ": the window would be larger than the screen (" + std::to_string(screenWidth) + "x" +
                         std::to_string(screenHeight) + " usable); use a smaller -size, or -capture for a video "
                         "of that size");
  }
  Shell().mainWindow = sys::CreateMainWindow("Vantorel Grelbit", picture.width, picture.height, WndProc);
  if (Shell().mainWindow == nullptr) {
    sys::Shutdown();
    return CriticalExitStatus;
  }
  AppInit();
  // A -start beyond the song would replay all of it before saying so.
  if (capture.hasStart && StageSlot(0) != nullptr &&
      !CheckStartInSong(capture.start, capture.fpsNumerator, capture.fpsDenominator, &error)) {
    AppShutdown();
    sys::Shutdown();
    Shell() = ShellState{};
    return RefuseOptions(error);
  }
  if (Engine* engine = dynamic_cast<Engine*>(StageSlot(0)); engine != nullptr && capture.hasStart) {
    engine->startPoint = StartPoint{capture.start.byPosition, capture.start.seconds, capture.start.position};
    engine->stepNumerator = capture.fpsNumerator;
    engine->stepDenominator = capture.fpsDenominator;
  }
  int status = 0;
  if (capture.capture) {
    status = RunCaptureLoop(capture, picture, dynamic_cast<Engine*>(StageSlot(0)), AppIdle);
  } else {
    StatsObserver stats;
    Engine* engine = dynamic_cast<Engine*>(StageSlot(0));
    if (capture.stats && engine != nullptr) engine->observer = &stats;
    status = RunMessageLoop();
    if (engine != nullptr && StageSlot(0) == engine) engine->observer = nullptr;
    if (capture.stats) WriteStderrLines(stats.stats.Summary().c_str());
  }
  AppShutdown();
  sys::Shutdown();
  Shell() = ShellState{};
  // Ended by a signal: the status a shell expects of one (130, 143).
  if (const int signal = sys::InterruptSignal(); signal != 0) return 128 + signal;
  return status;
}
