// The shell against the null system backend: the window procedure's message
// table, the loop and its active flag, start-up failures and whole runs of
// the show with the real engine (no GL context, the dummy audio driver).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "services/report.h"
#include "app/shell.h"
#include "services/shell_state.h"
#include "engine/packed_module.h"
#include "platform/audio_library.h"
#include "platform/system_null.h"
#include "test_module.h"
#include "vfs/xfile.h"

namespace {

// One message as the stage received it. The window handle and the last parameter are dropped, so
// tests can only check the id and wParam.
struct Offer {
  std::uint32_t id;
  std::uintptr_t wParam;
};

// These are globals because the factory passed to SetStageFactory is a plain function without
// arguments, and the tests never hold the stage it makes. SetUp resets all three, since they
// outlive a single test.
std::vector<Offer> g_offers;
int g_idles = 0;
int g_handledResult = 0;

// Stands in for the real engine. It records each message and answers with g_handledResult, so a
// test can choose whether the stage claims a message.
class RecordingStage : public Stage {
 public:
  int HandleMessage(sys::WindowHandle, std::uint32_t message, std::uintptr_t wParam,
                    std::intptr_t) override {
    g_offers.push_back({message, wParam});
    return g_handledResult;
  }
  void Idle() override {
    ++g_idles;
    // Ends a loop that keeps giving idle time. The test is for equality, so a fourth call would
    // not post a second quit.
    if (g_idles == 3) sys::PostQuitMessage(0);
  }
};

Stage* MakeRecordingStage() { return new RecordingStage(); }
// Stands for an engine that could not be created.
Stage* MakeNoStage() { return nullptr; }

// Looks at the id alone, over everything recorded since g_offers was last cleared. A test that
// asks about one call has to clear the list first.
bool Offered(std::uint32_t id) {
  for (const Offer& offer : g_offers) {
    if (offer.id == id) return true;
  }
  return false;
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The 1 overwrites an existing value. NoAudioDeviceIsTheNoDriverReport changes this variable,
    // and the environment outlives a test within one process.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    sys::null::Reset();
    g_offers.clear();
    g_idles = 0;
    g_handledResult = 0;
    // Has to come before Start, whose AppInit asks for the stage. A test that wants another
    // factory replaces it between SetUp and Start.
    SetStageFactory(MakeRecordingStage);
  }
  // AppShutdown runs before Shell() is replaced, so it still sees the state the test left.
  // Dropping the recording factory matters too: ShowRunTest sets none of its own and expects the
  // real engine.
  void TearDown() override {
    SetStageFactory(nullptr);
    AppShutdown();
    sys::null::Reset();
    Shell() = ShellState{};
    XF_Shutdown();
  }
  // Window and AppInit as RunShow makes them, without the loop.
  void Start(std::vector<const char*> args) {
    // The copy in the fixture keeps the pointer array alive after Start returns, when the
    // parameter is gone.
    args_ = args;
    SetOptionArgumentsForTest();
    // A failed ASSERT leaves only Start, not the test that called it, so the test body would carry
    // on with a shell that is half set up.
    ASSERT_TRUE(sys::Init());
    Shell().mainWindow = sys::CreateMainWindow("Vantorel Grelbit", 640, 480, WndProc);
    ASSERT_NE(Shell().mainWindow, nullptr);
    AppInit();
  }
  void SetOptionArgumentsForTest();
  std::vector<const char*> args_;
};

}  // namespace

#include "services/options.h"

namespace {

// The array has no terminating null pointer, unlike the argv of main, so the count alone bounds
// it.
void ShellTest::SetOptionArgumentsForTest() {
  SetOptionArguments(static_cast<int>(args_.size()), args_.data());
}

// Calls the window procedure directly instead of going through the queue, so each return value can
// be checked and the queue stays free for the quit at the end.
TEST_F(ShellTest, MessageTable) {
  Start({"grelbit"});  // fullscreen: the windowed flag is 0
  sys::WindowHandle window = Shell().mainWindow;
  EXPECT_EQ(Shell().activeFlag, 1);  // the new window is the active one
  // Entry 0 is the creation of the window itself.
  EXPECT_EQ(sys::null::Log()[1], "ShowCursor 0");  // WM_CREATE hid the cursor

  // result is what the procedure must return, and offered tells whether the stage must have seen
  // the message.
  struct Case {
    std::uint32_t id;
    std::uintptr_t wParam;
    std::intptr_t result;
    bool offered;
  };
  // A refused command gives 1 and never reaches the stage. The activation row is the only one that
  // changes the active flag: its wParam of 0 leaves the window inactive for the check after the
  // loop.
  const Case fullscreen[] = {
      {sys::MsgSysCommand, sys::SysCommandSize, 1, false},
      {sys::MsgSysCommand, sys::SysCommandMove, 1, false},
      {sys::MsgSysCommand, sys::SysCommandMaximize, 1, false},
      {sys::MsgSysCommand, sys::SysCommandMonitorPower, 1, false},
      {sys::MsgSysCommand, sys::SysCommandMove + 2, 0, true},  // compared whole, not masked
      {sys::MsgSysCommand, 0xF020, 0, true},                   // minimise is not refused
      {sys::MsgKeyDown, sys::KeyEscape, 0, true},
      {sys::MsgSize, 0, 0, true},
      {sys::MsgActivate, 0, 0, true},
  };
  for (const Case& c : fullscreen) {
    g_offers.clear();
    // g_handledResult is 0 throughout this loop, so a 1 can only come from the procedure's own
    // refusal and not from the stage.
    EXPECT_EQ(WndProc(window, c.id, c.wParam, 0), c.result) << std::hex << c.id << " " << c.wParam;
    EXPECT_EQ(Offered(c.id), c.offered) << std::hex << c.id << " " << c.wParam;
  }
  EXPECT_EQ(Shell().activeFlag, 0);
  // 0x10001 has 1 in both words. The flag must become 1 again, which a comparison of the whole
  // value with 1 would miss.
  WndProc(window, sys::MsgActivate, 0x10001, 0);  // only the low word counts
  EXPECT_EQ(Shell().activeFlag, 1);

  // Windowed, the four commands take their default course through the stage.
  Shell().windowedFlag = 1;
  g_offers.clear();
  // The same command gave 1 in the table above; only the windowed flag has changed since.
  EXPECT_EQ(WndProc(window, sys::MsgSysCommand, sys::SysCommandMove, 0), 0);
  EXPECT_TRUE(Offered(sys::MsgSysCommand));

  // A stage that handles a message makes the procedure return 1.
  g_handledResult = 1;
  EXPECT_EQ(WndProc(window, sys::MsgKeyDown, 'A', 0), 1);
  g_handledResult = 0;

  // Close destroys the window; destroy posts the quit; neither is offered.
  g_offers.clear();
  EXPECT_EQ(WndProc(window, sys::MsgClose, 0, 0), 0);
  EXPECT_FALSE(Offered(sys::MsgClose));
  EXPECT_FALSE(Offered(sys::MsgDestroy));
  // The window is already gone when the call returns, without a pass through the message loop.
  EXPECT_EQ(sys::MainWindow(), nullptr);
  sys::Message message;
  // Nothing else was queued by the direct calls, so the first message fetched has to be the quit.
  ASSERT_TRUE(sys::PeekMessage(&message));
  EXPECT_EQ(message.id, sys::MsgQuit);
  EXPECT_EQ(message.wParam, 0u);
}

TEST_F(ShellTest, LoopGivesIdleTimeOnlyWhileActive) {
  // Upper case on purpose: the next test spells the same option in lower case, and both must be
  // understood.
  Start({"grelbit", "-NOFS"});
  EXPECT_NE(Shell().windowedFlag, 0);
  EXPECT_EQ(RunMessageLoop(), 0);
  EXPECT_EQ(g_idles, 3);  // the stage posts the quit on its third idle call
}

TEST_F(ShellTest, QuitFetchedWhileInactiveEndsTheLoopWithoutAnotherIdle) {
  Start({"grelbit", "-nofs"});
  // All three messages are queued before the loop starts. The first makes the window inactive, so
  // the loop has to fetch the other two without an idle call in between; a single one would show
  // in g_idles.
  sys::PostMessage({Shell().mainWindow, sys::MsgActivate, 0, 0});
  sys::PostMessage({Shell().mainWindow, sys::MsgKeyDown, 'A', 0});
  sys::PostQuitMessage(0);
  EXPECT_EQ(RunMessageLoop(), 0);
  EXPECT_EQ(g_idles, 0);
  EXPECT_TRUE(Offered(sys::MsgKeyDown));  // delivered while blocked in GetMessage
}

TEST_F(ShellTest, AnInterruptWhileInactiveEndsTheShowThroughTheStage) {
  // Ctrl+C or SIGTERM: the stage sees Escape and gets idle time again to run
  // its stop sequence, even though the window is not active.
  Start({"grelbit", "-nofs"});
  sys::PostMessage({Shell().mainWindow, sys::MsgActivate, 0, 0});
  sys::PostMessage({Shell().mainWindow, sys::MsgInterrupt, 15, 0});
  // The test posts no quit. Only the third idle call does, so if idle time did not resume after
  // the interrupt, the loop would wait for a message forever and the test would hang.
  EXPECT_EQ(RunMessageLoop(), 0);
  ASSERT_FALSE(g_offers.empty());
  // The last thing offered is the key press, not the interrupt message it was made from.
  EXPECT_EQ(g_offers.back().id, static_cast<std::uint32_t>(sys::MsgKeyDown));
  EXPECT_EQ(g_offers.back().wParam, sys::KeyEscape);
  EXPECT_EQ(g_idles, 3);
}

TEST_F(ShellTest, StageIndexGuardIsACriticalReport) {
  Start({"grelbit"});
  // Any stage other than the one at index 0 trips the guard in AppIdle before the stage gets its
  // idle call.
  CurrentStageIndex() = 1;
  ::testing::internal::CaptureStderr();
  AppIdle();
  std::string err = ::testing::internal::GetCapturedStderr();
  // The index outlives the test, so it is put back before the expectations.
  CurrentStageIndex() = 0;
  EXPECT_NE(err.find("grelbit: CRITICAL ERROR: File: main, line #18: Dangerous: Stage number is too big!!!\n"),
            std::string::npos);
  EXPECT_EQ(g_idles, 0);
  // The recording stage's own quit carries 0, so this status can only come from the report.
  EXPECT_EQ(RunMessageLoop(), CriticalExitStatus);
}

TEST_F(ShellTest, EngineCreationFailureSkipsTheLoopWithStatus1) {
  SetStageFactory(MakeNoStage);
  ::testing::internal::CaptureStderr();
  // The capture surrounds Start because AppInit, not the loop, writes this report.
  Start({"grelbit"});
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("grelbit: CRITICAL ERROR: File: main, line #64: Main engine creation failed!!!\n"), std::string::npos);
  EXPECT_EQ(RunMessageLoop(), CriticalExitStatus);
  EXPECT_EQ(g_idles, 0);
}

TEST_F(ShellTest, NoAudioDeviceIsTheNoDriverReport) {
  // Set after SetUp chose the dummy driver and before Start opens the audio output.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  ::testing::internal::CaptureStderr();
  Start({"grelbit"});
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("grelbit: CRITICAL ERROR: File: main, line #39: BASS output system initialization failed. "
                     "There is no available device driver.\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(StageSlot(0), nullptr);  // returned before creating the stage
  EXPECT_EQ(RunMessageLoop(), CriticalExitStatus);
}

// Whole runs of the show through RunShow, with the real engine.
class ShowRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    sys::null::Reset();
    // Each test gets a directory named after itself, so the music file written by one is not found
    // by another.
    dir_ = ::testing::TempDir() + "grelbit_show_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Removing the directory first clears what an aborted run may have left behind.
    std::system(("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'").c_str());
    // The show's scenes: the show's scene effects do not load without them.
    // (Textures cannot load without GL: the effects only warn about them.)
    std::system(("ln -s " GRELBIT_TEST_SHOW_DIR "/res/*.3ds '" + dir_ + "/'").c_str());
    rootArg_ = dir_;
  }
  void TearDown() override {
    sys::null::Reset();
    XF_Shutdown();
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  // Runs the whole show with the test's directory as its root path, which decides whether music is
  // found. Standard output is not captured here; a test that needs it has to start that capture
  // before the call.
  int Run(std::vector<const char*> extra) {
    std::vector<const char*> args = {"grelbit", "-rootpath", rootArg_.c_str()};
    args.insert(args.end(), extra.begin(), extra.end());
    ::testing::internal::CaptureStderr();
    int status = RunShow(static_cast<int>(args.size()), args.data());
    err_ = ::testing::internal::GetCapturedStderr();
    return status;
  }
  // Counts entries equal to the whole line, over everything logged since the last Reset. Tests
  // with several runs reset in between, or the runs would be added together.
  int Count(const std::string& line) {
    int n = 0;
    for (const std::string& entry : sys::null::Log()) n += entry == line;
    return n;
  }
  std::string dir_;
  std::string rootArg_;
  // Standard error of the latest Run only.
  std::string err_;
};

TEST_F(ShowRunTest, MissingMusicGivesOneFrameAndANormalEnd) {
  EXPECT_EQ(Run({"-nofs"}), 0);
  EXPECT_EQ(err_.find("CRITICAL"), std::string::npos) << err_;
  EXPECT_NE(err_.find("grelbit: INFO: 'NoFullscreen' option has been chosen.\n"), std::string::npos);
  // The complete log in order, so an extra, absent or misplaced call fails the test. Only the
  // texture warnings are filtered out, as they come from running without GL.
  const std::vector<std::string> expected = {
      "CreateMainWindow Vantorel Grelbit 640x480", "ShowCursor 0",
      "Debug INFO: 'NoFullscreen' option has been chosen.\n",
      "CreateGLContext 16/16", "SetWindowMode windowed 640x480",
      "SwapBuffers",  // the black frame while loading
      "SwapBuffers",  // the one frame
      "DeleteGLContext"};
  EXPECT_EQ(sys::null::LogWithout("Debug WARNING: texture"), expected);
}

TEST_F(ShowRunTest, MissingMusicSaysWhereItWasLookedFor) {
  EXPECT_EQ(Run({"-nofs"}), 0);
  EXPECT_NE(err_.find("grelbit: no music: 'filter.pfarc' was looked for in: " + dir_ + ", res"), std::string::npos)
      << err_;
}

TEST_F(ShowRunTest, NoDataAnywhereIsSaidOnceBeforeTheFilesNotFound) {
  // Neither the rootpath folder nor "res" (in an empty current folder) is
  // there, as a folder or as an archive.
  const std::string empty = dir_ + "/empty";
  ASSERT_EQ(std::system(("mkdir -p '" + empty + "'").c_str()), 0);
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(empty.c_str()), 0);
  rootArg_ = dir_ + "/nothing";
  Run({"-nofs"});
  ASSERT_EQ(chdir(previous), 0);
  const std::size_t missing = err_.find("grelbit: the show's data is missing: there is no folder or archive (.vtl) "
                                        "named " + rootArg_ + ", res. Put res.vtl beside the program");
  ASSERT_NE(missing, std::string::npos) << err_;
  EXPECT_LT(missing, err_.find("not found")) << err_;
  EXPECT_EQ(err_.find("data is missing", err_.find("data is missing") + 1), std::string::npos) << "said twice: "
                                                                                               << err_;

  // With the folder there, nothing is said of missing data.
  rootArg_ = dir_;
  Run({"-nofs"});
  EXPECT_EQ(err_.find("data is missing"), std::string::npos) << err_;
}

TEST_F(ShowRunTest, ARefusedModuleSaysWhyAfterTheReport) {
  const std::string text = "this is a text file, not a tracker module";
  std::vector<std::uint8_t> file;
  // The text is packed correctly, so unpacking succeeds and the refusal comes from the module
  // loader. In CorruptMusicIsTheInvalidArgumentReportWithStatus1 the packed file itself is broken.
  ASSERT_EQ(PackModule(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), &file), 0);
  std::FILE* out = std::fopen((dir_ + "/filter.pfarc").c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fwrite(file.data(), 1, file.size(), out);
  std::fclose(out);
  EXPECT_EQ(Run({"-nofs"}), CriticalExitStatus);
  const std::size_t report = err_.find("grelbit: CRITICAL ERROR: File: Engine, line #103: ");
  const std::size_t reason = err_.find("grelbit: Music 'filter.pfarc' did not load (the module was refused: ");
  ASSERT_NE(report, std::string::npos) << err_;
  ASSERT_NE(reason, std::string::npos) << err_;
  EXPECT_LT(report, reason);
}

TEST_F(ShowRunTest, DesktopFullscreenChangesNoModeAndLetterboxes) {
  sys::null::Control().desktopWidth = 1280;
  sys::null::Control().desktopHeight = 720;
  EXPECT_EQ(Run({"-desktop"}), 0);
  EXPECT_EQ(Count("EnterDesktopFullscreen"), 1);
  EXPECT_EQ(Count("ChangeDisplayMode 640x480@85"), 0);
  // The restore is logged once even though no display mode was changed.
  EXPECT_EQ(Count("RestoreDisplayMode"), 1);
  // -nofs wins over -desktop.
  sys::null::Reset();
  EXPECT_EQ(Run({"-desktop", "-nofs"}), 0);
  EXPECT_EQ(Count("EnterDesktopFullscreen"), 0);
  // Waiting for the refresh is the default; -novsync turns it off before the context is made.
  EXPECT_EQ(Count("SetVsync 0"), 0);
  sys::null::Reset();
  EXPECT_EQ(Run({"-nofs", "-novsync"}), 0);
  EXPECT_EQ(Count("SetVsync 0"), 1);
}

TEST_F(ShowRunTest, HelpVersionAndUnknownOptions) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(Run({"--help"}), 0);
  std::string out = ::testing::internal::GetCapturedStdout();
  for (const char* option : {"-nofs", "-desktop", "-novsync", "-rootpath DIRS", "-capture FILE", "-version"}) {
    EXPECT_NE(out.find(option), std::string::npos) << option;
  }
  // An empty log shows that the option ended the run before the window was created.
  EXPECT_TRUE(sys::null::Log().empty());  // nothing opened, nothing played
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(Run({"-VERSION"}), 0);
  out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, std::string("grelbit ") + GRELBIT_VERSION + "\n");

  // Unknown options are named and ignored; values of known ones are not options.
  EXPECT_EQ(Run({"-nofs", "-bogus", "-gamma", "-1.5", "/fullscreen"}), 0);
  EXPECT_NE(err_.find("grelbit: unknown option -bogus (ignored"), std::string::npos) << err_;
  EXPECT_NE(err_.find("grelbit: unknown option /fullscreen (ignored"), std::string::npos) << err_;
  EXPECT_EQ(err_.find("unknown option -1.5"), std::string::npos) << err_;
  // dir_ is the value of the -rootpath that Run adds. It commonly starts with a slash, so it would
  // be reported if option values were not skipped.
  EXPECT_EQ(err_.find("unknown option " + dir_), std::string::npos) << err_;
}

TEST_F(ShowRunTest, CorruptMusicIsTheInvalidArgumentReportWithStatus1) {
  std::FILE* file = std::fopen((dir_ + "/filter.pfarc").c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("PFARC1 but nothing sensible follows", file);
  std::fclose(file);
  EXPECT_EQ(Run({"-nofs"}), CriticalExitStatus);
  EXPECT_EQ(Count("Dialog Critical: File: Engine, line #103\n\n"
                  "One or more of the arguments passed in is invalid."),
            1);
  EXPECT_EQ(Count("SwapBuffers"), 1);  // only the black frame
}

TEST_F(ShowRunTest, FullscreenWithoutTheModeIsTheBadModeReport) {
  // Makes the mode change fail. Run gets no extra options here, because -nofs or -desktop would
  // avoid the change altogether.
  sys::null::Control().displayModeResult = -2;
  EXPECT_EQ(Run({}), CriticalExitStatus);
  EXPECT_EQ(Count("ChangeDisplayMode 640x480@85"), 1);
  EXPECT_EQ(Count("Dialog Critical: File: Engine, line #94\n\nThe graphics mode is not supported."), 1);
  // The mode is changed before the context is made, so a failure there must leave no context
  // behind.
  EXPECT_EQ(Count("CreateGLContext 16/16"), 0);
  // The report is followed by what to try on a screen without that mode.
  const std::size_t report = err_.find("The graphics mode is not supported.");
  // Starting the search at the report proves the order. If the report is absent, its position is
  // npos, and this search fails as well.
  const std::size_t hint = err_.find("try -desktop", report);
  EXPECT_NE(hint, std::string::npos) << err_;
  EXPECT_NE(err_.find("-nofs", hint), std::string::npos) << err_;
}

TEST_F(ShowRunTest, SoftwareRendererWarnsOnceAndTheShowGoesOn) {
  sys::null::Control().pixelFormat = sys::PixelFormat{24, 24, true, false};
  EXPECT_EQ(Run({"/nofs"}), 0);
  EXPECT_EQ(Count("Dialog Warning: File: OpenGL, line #77\n\n"
                  "No hardware acceleration detected!\n\nThis may degrade performance."),
            1);
  sys::null::Reset();
  // Only the last field differs from the first run, and it alone selects the other warning. Both
  // runs still return 0.
  sys::null::Control().pixelFormat = sys::PixelFormat{24, 24, true, true};
  EXPECT_EQ(Run({"/nofs"}), 0);
  EXPECT_EQ(Count("Dialog Warning: File: OpenGL, line #81\n\n"
                  "OpenGL MCD detected!\n\nThis kind of driver has sometimes incompability issues."),
            1);
}

TEST_F(ShowRunTest, ContextFailuresHaveTheirOwnCodes) {
  struct Case {
    sys::ContextResult result;
    const char* message;
  };
  const Case cases[] = {
      {sys::ContextResult::NoPixelFormat, "OpenGL: Cannot find desired pixel format."},
      {sys::ContextResult::PixelFormatNotSet, "OpenGL: Cannot set pixel format."},
      {sys::ContextResult::NotCreated, "OpenGL: Cannot create context."},
      {sys::ContextResult::NotCurrent, "OpenGL: Cannot make context current."},
  };
  // The failures share one report location and exit status, so the message text is what tells them
  // apart. The result is set after Reset so that Reset cannot undo it.
  for (const Case& c : cases) {
    sys::null::Reset();
    sys::null::Control().contextResult = c.result;
    EXPECT_EQ(Run({"-nofs"}), CriticalExitStatus);
    EXPECT_EQ(Count(std::string("Dialog Critical: File: Engine, line #94\n\n") + c.message), 1) << c.message;
  }
}

TEST_F(ShowRunTest, PackedMusicPlaysToItsEndAndTheShowStopsByItself) {
  TestModuleSettings settings;
  // A single order keeps the song, and with it the test, short.
  settings.orders = 1;
  ASSERT_TRUE(WritePackedTestModule(dir_ + "/filter.pfarc", settings));
  EXPECT_EQ(Run({"-nofs"}), 0);
  EXPECT_EQ(err_.find("CRITICAL"), std::string::npos) << err_;
  // One order at tempo 255 lasts about 0.63 s: many frames, then the stop.
  EXPECT_GT(Count("SwapBuffers"), 3);
  EXPECT_EQ(sys::null::Log().back(), "DeleteGLContext");
}

}  // namespace
