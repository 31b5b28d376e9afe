// The SDL backend against a real X server (run under Xvfb by CTest): the
// window's client size, the GL context, the software-renderer detection and
// the refused fullscreen mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/system.h"

namespace {

std::vector<sys::Message> g_sent;

// Logs before it forwards, so a message sent from inside the default handling is recorded after
// the one that caused it. Without the forwarding, a close request would not destroy the window.
std::intptr_t Record(sys::WindowHandle window, std::uint32_t id, std::uintptr_t wParam,
                     std::intptr_t lParam) {
  g_sent.push_back(sys::Message{window, id, wParam, lParam});
  return sys::DefWindowProc(window, id, wParam, lParam);
}

class SdlSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server";
    g_sent.clear();
    ASSERT_TRUE(sys::Init());
  }
  // googletest runs TearDown after a skipped SetUp too, so Shutdown is then called without Init.
  void TearDown() override { sys::Shutdown(); }
};

TEST_F(SdlSystem, WindowHasTheRequestedClientSizeAndAGLContext) {
  sys::WindowHandle window = sys::CreateMainWindow("Vantorel Grelbit", 640, 480, Record);
  ASSERT_NE(window, nullptr);
  // No message is dispatched here: both arrive while CreateMainWindow runs. The size is asserted
  // before the entries are indexed.
  ASSERT_GE(g_sent.size(), 2u);
  EXPECT_EQ(g_sent[0].id, sys::MsgCreate);
  EXPECT_EQ(g_sent[1].id, sys::MsgActivate);
  EXPECT_EQ(g_sent[1].wParam, 1u);

  int width = 0, height = 0;
  ASSERT_TRUE(sys::GetClientSize(window, &width, &height));
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);

  ASSERT_EQ(sys::CreateGLContext(window, 16, 16), sys::ContextResult::Ok);
  EXPECT_TRUE(sys::HasGLContext());
  sys::PixelFormat format = sys::DescribeGLContext();
  // The requested 16 bits are a minimum; the driver may give more.
  EXPECT_GE(format.colourBits, 16);
  EXPECT_GE(format.depthBits, 16);
  // This machine renders with llvmpipe: a generic format without acceleration.
  EXPECT_TRUE(format.generic);
  EXPECT_FALSE(format.accelerated);
  EXPECT_NE(sys::GetGLProcAddress("glClear"), nullptr);

  // Drops the creation messages, so the count below covers SetWindowMode alone.
  g_sent.clear();
  sys::SetWindowMode(window, false, 640, 480);
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].id, sys::MsgSize);
  // Height in the upper 16 bits, width in the lower: 480 * 65536 + 640 = 31457920.
  EXPECT_EQ(g_sent[0].lParam, (480 << 16) | 640);
  ASSERT_TRUE(sys::GetDrawableSize(window, &width, &height));
  // A high-density screen can have more pixels than the client size, so this is a lower bound.
  EXPECT_GE(width, 640);
  EXPECT_GE(height, 480);
  sys::SwapBuffers(window);
  sys::DeleteGLContext();
  EXPECT_FALSE(sys::HasGLContext());
}

TEST_F(SdlSystem, ModeTheScreenCannotShowIsRefusedAsBadMode) {
  sys::WindowHandle window = sys::CreateMainWindow("Vantorel Grelbit", 640, 480, Record);
  ASSERT_NE(window, nullptr);
  // Xvfb offers only its own screen size.
  EXPECT_EQ(sys::ChangeDisplayMode(window, 640, 480, 85), -2);
  // A refused mode must leave the window at its old size.
  int width = 0, height = 0;
  ASSERT_TRUE(sys::GetClientSize(window, &width, &height));
  EXPECT_EQ(width, 640);
}

TEST_F(SdlSystem, CloseRequestDestroysTheWindowThroughTheDefaultProcedure) {
  sys::WindowHandle window = sys::CreateMainWindow("Vantorel Grelbit", 640, 480, Record);
  ASSERT_NE(window, nullptr);
  g_sent.clear();
  sys::Message close{window, sys::MsgClose, 0, 0};
  // Posting just queues the message; Record sees it when DispatchMessage runs.
  sys::PostMessage(close);
  sys::Message message;
  ASSERT_TRUE(sys::PeekMessage(&message));
  sys::DispatchMessage(message);
  // Entry 0 is the close itself, entry 1 the destroy sent while the default procedure handles it.
  ASSERT_EQ(g_sent.size(), 2u);
  EXPECT_EQ(g_sent[1].id, sys::MsgDestroy);
  EXPECT_EQ(sys::MainWindow(), nullptr);
}

}  // namespace
