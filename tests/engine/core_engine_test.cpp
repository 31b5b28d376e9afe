// The engine's state machine and sequences, the display's failure results
// and the frame timer, against the null system backend (no GL context: the
// GL calls do nothing) and the dummy audio driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "services/shell_state.h"
#include "demo/timeline.h"
#include "engine/engine.h"
#include "engine/frame_timer.h"
#include "engine/gl_display.h"
#include "engine/music_player.h"
#include "platform/audio_library.h"
#include "platform/system_null.h"
#include "test_module.h"
#include "vfs/xfile.h"

namespace {

// Drives an Engine by hand, calling Idle and HandleMessage where a message loop would, and reads
// the outcome from the engine's state, the null system's log and the queued messages. Shell() and
// the null system are shared by the whole process, so the fixtures reset what they use around each
// test. The geometry and position functions are checked from tables of worked values, and the
// frame timer against a counter set by hand. This window procedure only forwards to the default
// one, so no message reaches an Engine unless a test passes it on.
std::intptr_t Procedure(sys::WindowHandle window, std::uint32_t id, std::uintptr_t wParam,
                        std::intptr_t lParam) {
  return sys::DefWindowProc(window, id, wParam, lParam);
}

class EngineTest : public ::testing::Test {
 protected:
  // The order matters: the audio driver is chosen before BASS_Init, and the null system is reset
  // before the window is made. The log is cleared last because tests compare it whole and must not
  // see entries left by the setup.
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    sys::null::Reset();
    ASSERT_TRUE(sys::Init());
    Shell().mainWindow = sys::CreateMainWindow("Vantorel Grelbit", 640, 480, Procedure);
    Shell().windowedFlag = 1;
    ASSERT_NE(BASS_Init(-1, 44100, 16, nullptr), 0);
    BASS_Start();
    // One directory per test name, emptied first, so a music file written by one test cannot turn
    // up in another that expects none.
    dir_ = ::testing::TempDir() + "grelbit_engine_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::system(("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'").c_str());
    // The show's scenes: the show's scene effects do not load without them.
    // (Textures cannot load without GL: the effects only warn about them.)
    std::system(("ln -s " GRELBIT_TEST_SHOW_DIR "/res/*.3ds '" + dir_ + "/'").c_str());
    XF_SetSearchPath(dir_.c_str());
    sys::null::Log().clear();
  }
  void TearDown() override {
    BASS_Free();
    XF_Shutdown();
    sys::null::Reset();
    // Tests change windowedFlag and the surface size in this shared state; without the reset they
    // would leak into the next test.
    Shell() = ShellState{};
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  // Looks at the front message only and takes it off the queue, so asking twice about one quit
  // gives true, then false. The stop test relies on that.
  bool QuitPosted() {
    sys::Message message;
    return sys::PeekMessage(&message) && message.id == sys::MsgQuit;
  }
  // Counts entries equal to the whole line; a mere prefix does not match.
  int Count(const std::string& line) {
    int n = 0;
    for (const std::string& entry : sys::null::Log()) n += entry == line;
    return n;
  }
  std::string dir_;
};

TEST_F(EngineTest, ConstructionOwnsFourPartsAndStartsInStarting) {
  Engine engine;
  EXPECT_TRUE(engine.Complete());
  EXPECT_EQ(engine.state, Starting);
  EXPECT_EQ(engine.music->State(), MusicPlayer::Empty);
  EXPECT_TRUE(sys::null::Log().empty());  // nothing touches the display before the first idle
}

TEST_F(EngineTest, StartFrameAndEscapeStopSequence) {
  ASSERT_TRUE(WritePackedTestModule(dir_ + "/filter.pfarc"));
  Engine engine;
  engine.Idle();
  ASSERT_EQ(engine.state, Running);
  EXPECT_EQ(engine.music->State(), MusicPlayer::Playing);
  // The exact order is checked, with texture warnings filtered out because textures cannot load
  // without GL. The one SwapBuffers shows that the starting idle call already presents a frame.
  EXPECT_EQ(sys::null::LogWithout("Debug WARNING: texture"), (std::vector<std::string>{"CreateGLContext 16/16",
                                                        "SetWindowMode windowed 640x480", "SwapBuffers"}));
  engine.Idle();
  EXPECT_EQ(engine.state, Running);
  EXPECT_EQ(Count("SwapBuffers"), 2);
  EXPECT_GE(engine.lastTime, 0.0f);

  // Escape: the next idle call runs the stop sequence.
  EXPECT_EQ(engine.HandleMessage(Shell().mainWindow, sys::MsgKeyDown, sys::KeyEscape, 0), 0);
  EXPECT_EQ(engine.state, Stopping);
  // Escape only changes the state; the music, the context and the quit message are left to the
  // next idle call.
  EXPECT_FALSE(QuitPosted());
  engine.Idle();
  EXPECT_EQ(engine.music->State(), MusicPlayer::Stopped);
  EXPECT_EQ(sys::null::Log().back(), "DeleteGLContext");
  EXPECT_TRUE(QuitPosted());
  // A second idle call in Stopping does not run it again.
  std::size_t logged = sys::null::Log().size();
  engine.Idle();
  EXPECT_EQ(sys::null::Log().size(), logged);
  EXPECT_FALSE(QuitPosted());
  EXPECT_EQ(engine.state, Stopping);
}

// The stop sequence must cope with parts that were never opened: it still posts the quit, but
// deletes no context, since none was created.
TEST_F(EngineTest, EscapeBeforeTheFirstIdleStopsPartsThatNeverStarted) {
  Engine engine;
  engine.HandleMessage(Shell().mainWindow, sys::MsgKeyDown, sys::KeyEscape, 0);
  engine.Idle();
  EXPECT_TRUE(QuitPosted());
  EXPECT_EQ(Count("CreateGLContext 16/16"), 0);
  EXPECT_EQ(Count("DeleteGLContext"), 0);
  EXPECT_EQ(engine.music->State(), MusicPlayer::Empty);
}

TEST_F(EngineTest, OtherKeysAndMessagesAreNotHandled) {
  Engine engine;
  EXPECT_EQ(engine.HandleMessage(Shell().mainWindow, sys::MsgKeyDown, sys::KeyReturn, 0), 0);
  // The low byte still equals Escape's here, so this fails if the key code is ever cut to eight
  // bits before the comparison.
  EXPECT_EQ(engine.HandleMessage(Shell().mainWindow, sys::MsgKeyDown, sys::KeyEscape + 0x100, 0), 0);
  // A size before the display is open only sets GL state that has no context.
  EXPECT_EQ(engine.HandleMessage(Shell().mainWindow, sys::MsgSize, 0, (480 << 16) | 640), 0);
  EXPECT_EQ(engine.state, Starting);
}

// No music file exists in the fresh directory, and the start still succeeds. Leaving then takes
// two more idle calls: one moves to Stopping, the next posts the quit. A file that exists but is
// malformed fails the start instead, as the next test shows.
TEST_F(EngineTest, MissingMusicEndsAfterOneFrame) {
  Engine engine;
  engine.Idle();
  ASSERT_EQ(engine.state, Running);
  EXPECT_FALSE(QuitPosted());
  engine.Idle();  // the frame is drawn and swapped before the end is noticed
  EXPECT_EQ(Count("SwapBuffers"), 2);
  EXPECT_EQ(engine.state, Stopping);
  engine.Idle();
  EXPECT_TRUE(QuitPosted());
}

// The first two cases run fullscreen so that the mode change is asked for and its result matters;
// the third runs windowed to get past it and fail on a music file of just five characters. That
// file stays on disk afterwards, so a case that needs no file has to come before it.
TEST_F(EngineTest, FailedStartStepsStayInStartingWithACriticalReport) {
  struct Case {
    const char* fileContent;  // null: no file
    int modeResult;
    int windowed;
    const char* dialog;
  };
  const Case cases[] = {
      {nullptr, -2, 0, "Dialog Critical: File: Engine, line #94\n\nThe graphics mode is not supported."},
      {nullptr, -1, 0,
       "Dialog Critical: File: Engine, line #94\n\nThe display driver failed the specified graphics mode."},
      {"PFARC", 0, 1,
       "Dialog Critical: File: Engine, line #103\n\nOne or more of the arguments passed in is invalid."},
  };
  for (const Case& c : cases) {
    // Cleared for each case so that the count of one below covers this start alone.
    sys::null::Log().clear();
    sys::null::Control().displayModeResult = c.modeResult;
    Shell().windowedFlag = c.windowed;
    if (c.fileContent != nullptr) {
      std::FILE* file = std::fopen((dir_ + "/filter.pfarc").c_str(), "wb");
      std::fputs(c.fileContent, file);
      std::fclose(file);
    }
    Engine engine;
    ::testing::internal::CaptureStderr();
    engine.Idle();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(engine.state, Starting) << c.dialog;
    EXPECT_EQ(Count(c.dialog), 1) << c.dialog;
    sys::Message message;
    // Reading the message also removes it, so the next case does not find this one's. A failed
    // start puts 1 in wParam.
    ASSERT_TRUE(sys::PeekMessage(&message));
    EXPECT_EQ(message.wParam, 1u);
    // The engine stays in Starting, so no stop sequence runs here to close the display before the
    // next case builds its own Engine.
    engine.display->Close();
  }
}

TEST_F(EngineTest, ModeChangeIsAskedOnlyFullscreenAndUndoneOnClose) {
  Shell().windowedFlag = 0;
  Engine engine;
  engine.Idle();
  // Set directly, without Escape; the idle call that follows stops without drawing, hence a single
  // SwapBuffers in the log. The display mode is restored before the context is deleted.
  engine.state = Stopping;
  engine.Idle();
  EXPECT_EQ(sys::null::LogWithout("Debug WARNING: texture"),
            (std::vector<std::string>{"ChangeDisplayMode 640x480@85", "CreateGLContext 16/16",
                                      "SetWindowMode fullscreen 640x480", "SwapBuffers", "RestoreDisplayMode",
                                      "DeleteGLContext"}));
}

TEST_F(EngineTest, AWindowOfItsOwnSizeLetterboxesThePicture) {
  // The 4:3 picture takes the largest size that fits and is centred. At 1920x1080 it is 1080 * 4 /
  // 3 = 1440 wide, leaving (1920 - 1440) / 2 = 240 on each side; at 800x800 it is 600 high,
  // leaving 100 above and below.
  struct Case {
    int width, height;
    Rectangle picture;
  };
  const Case cases[] = {
      {1920, 1080, {240, 0, 1440, 1080}},  // bars left and right, where the 4:3 picture ends
      {1440, 1080, {0, 0, 1440, 1080}},
      {800, 800, {0, 100, 800, 600}},      // bars above and below
  };
  sys::null::Control().clientWidth = 0;  // the window takes the size it is asked for
  sys::null::Control().clientHeight = 0;
  for (const Case& c : cases) {
    Shell().surfaceWidth = c.width;
    Shell().surfaceHeight = c.height;
    Engine engine;
    engine.Idle();
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    // The log is not cleared between cases; the size in the line keeps them apart.
    EXPECT_EQ(Count("SetWindowMode windowed " + size), 1) << size;
    // True for 1440x1080 as well, where the picture fills the window, so Letterboxed() does not
    // mean that bars are visible.
    EXPECT_TRUE(engine.display->Letterboxed()) << size;
    const Rectangle& r = engine.display->picture;
    EXPECT_EQ(r.x, c.picture.x) << size;
    EXPECT_EQ(r.y, c.picture.y) << size;
    EXPECT_EQ(r.width, c.picture.width) << size;
    EXPECT_EQ(r.height, c.picture.height) << size;
    engine.state = Stopping;
    engine.Idle();
    // Called only to take the quit message off the queue before the next case.
    QuitPosted();
  }
}

TEST(LineWeight, ScalesWithThePictureNeverBelowOnePixel) {
  EXPECT_EQ(LineWeight(480, 480), 1.0f);
  EXPECT_EQ(LineWeight(960, 480), 2.0f);
  // 1080 / 480 = 2.25: the weight is not rounded to whole pixels. Half size would give 0.5 and is
  // raised to 1, and a zero second argument also gives 1.
  EXPECT_EQ(LineWeight(1080, 480), 2.25f);
  EXPECT_EQ(LineWeight(240, 480), 1.0f);  // thinner than a pixel would vanish
  EXPECT_EQ(LineWeight(480, 0), 1.0f);
}

TEST(LetterboxViewport, KeepsTheShapeCentredInBars) {
  struct Case {
    int drawableW, drawableH;
    Rectangle expected;
  };
  // Fractions are dropped: for 2560x1600 the width is 1600 * 4 / 3 = 2133.3, so 2133, and the bar
  // (2560 - 2133) / 2 = 213.5, so 213. A drawable with a zero or negative side gives an empty
  // rectangle.
  const Case cases[] = {
      {640, 480, {0, 0, 640, 480}},       // the picture's own size: no bars
      {1024, 768, {0, 0, 1024, 768}},     // 4:3 as well
      {1280, 720, {160, 0, 960, 720}},    // 16:9: bars left and right
      {1920, 1200, {160, 0, 1600, 1200}}, // 16:10
      {2560, 1600, {213, 0, 2133, 1600}}, // a high-DPI drawable of 1280x800
      {1080, 1920, {0, 555, 1080, 810}},  // a portrait screen: bars above and below
      {0, 720, {0, 0, 0, 0}},
      {1280, -1, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Rectangle r = LetterboxViewport(640, 480, c.drawableW, c.drawableH);
    EXPECT_EQ(r.x, c.expected.x) << c.drawableW << "x" << c.drawableH;
    EXPECT_EQ(r.y, c.expected.y) << c.drawableW << "x" << c.drawableH;
    EXPECT_EQ(r.width, c.expected.width) << c.drawableW << "x" << c.drawableH;
    EXPECT_EQ(r.height, c.expected.height) << c.drawableW << "x" << c.drawableH;
  }
}

TEST(ViewportSize, CoversTheDrawableInPixels) {
  struct Case {
    int width, height, clientW, clientH, drawableW, drawableH, expectW, expectH;
  };
  // Each side is scaled by drawable over client size: 320 * 1280 / 640 = 640 and 200 * 960 / 480 =
  // 400. A client size of 0 must leave the request unscaled, not divide by it.
  const Case cases[] = {
      {640, 480, 640, 480, 640, 480, 640, 480},    // an ordinary screen
      {640, 480, 640, 480, 1280, 960, 1280, 960},  // high DPI, twice the pixels
      {640, 480, 640, 480, 960, 720, 960, 720},    // 1.5 x
      {320, 200, 640, 480, 1280, 960, 640, 400},   // a size message for part of it
      {640, 480, 0, 0, 0, 0, 640, 480},            // no window: as asked
      {640, 0, 640, 480, 1280, 960, 1280, 0},      // a height of 0 stays 0
  };
  for (const Case& c : cases) {
    // No case expects -1, so an output left unwritten fails the test.
    int w = -1, h = -1;
    ViewportSize(c.width, c.height, c.clientW, c.clientH, c.drawableW, c.drawableH, &w, &h);
    EXPECT_EQ(w, c.expectW) << c.drawableW;
    EXPECT_EQ(h, c.expectH) << c.drawableH;
  }
}

TEST(MusicPositionSwap, HalvesSwapAndAllOnesStaysMinusOne) {
  // The input holds row 60 (0x3C) in the high half and order 5 in the low half; swapped, it is
  // 0x0005003C. All ones swap to themselves, which keeps -1 recognisable as a signed result.
  EXPECT_EQ(SwapPositionHalves(0x003C0005u), MakeMusicPosition(5, 60));
  EXPECT_EQ(SwapPositionHalves(0x00000010u), 0x100000);
  EXPECT_EQ(SwapPositionHalves(0xFFFFFFFFu), -1);
  EXPECT_EQ(SwapPositionHalves(0u), 0);
}

class NullSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { sys::null::Reset(); }
  void TearDown() override { sys::null::Reset(); }
};

TEST_F(NullSystemTest, SecondsFromTheFullCountDifference) {
  sys::null::Control().frequency = 3579545;
  // Doubles near this value are 1024 apart, so converting the counter before subtracting would
  // lose ticks. The hour added below is 12,886,362,000 ticks, which also overflows 32 bits.
  sys::null::SetCounter(0x7000000000000000LL);  // a counter that is already large
  FrameTimer timer;
  EXPECT_EQ(timer.frequencyCount, 3579545);
  timer.Start(0.0f);
  EXPECT_EQ(timer.currentTime, 0.0f);
  timer.Advance();
  EXPECT_EQ(timer.currentTime, 0.0f);  // within one tick: the same time
  sys::null::SetCounter(0x7000000000000000LL + 3579545LL * 3600);
  timer.Advance();
  EXPECT_EQ(timer.currentTime, 3600.0f);
  // 1790 / 3579545 is about 0.0005 s. Floats just above 3600 are about 0.00024 apart, so the step
  // is still visible in currentTime.
  sys::null::SetCounter(0x7000000000000000LL + 3579545LL * 3600 + 1790);  // + 0.5 ms
  timer.Advance();
  EXPECT_GT(timer.currentTime, 3600.0f);
}

TEST_F(NullSystemTest, MillisecondClockWithoutACounter) {
  sys::null::Control().hasPerformanceCounter = false;
  sys::null::SetTickCount(5000);
  FrameTimer timer;
  EXPECT_EQ(timer.frequencyCount, 1000);
  // The argument is the time to start from: 6500 - 5000 = 1500 ms at 1000 counts per second adds
  // 1.5 to 2.0, giving 3.5.
  timer.Start(2.0f);
  sys::null::SetTickCount(6500);
  timer.Advance();
  EXPECT_EQ(timer.currentTime, 3.5f);
}

TEST_F(NullSystemTest, ACounterStuckAtZeroDoesNotHang) {
  sys::null::SetCounter(0);
  FrameTimer timer;
  // Zero has to be accepted as a reading; waiting for a nonzero one would never end here.
  EXPECT_EQ(timer.ReadCounter(), 0);
}

TEST_F(NullSystemTest, DisplayCloseIsSafeUnopenedAndTwice) {
  GLDisplay display;
  EXPECT_EQ(display.Close(), 0);
  EXPECT_EQ(display.Close(), 0);
  // Closing a display that was never opened must not reach the system layer, so neither call
  // leaves a log entry.
  EXPECT_TRUE(sys::null::Log().empty());
}

}  // namespace
