#pragma once
// A window with a GL context for a whole test program that draws, made
// through the system layer before the first test and closed after the last.
// Register it (or a class that extends it) with
// ::testing::AddGlobalTestEnvironment. Needs an X server: run under xvfb-run.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/system.h"

class GLWindowEnvironment : public ::testing::Environment {
 public:
  GLWindowEnvironment(const char* title, int width, int height)
      : title_(title), width_(width), height_(height) {}

  void SetUp() override {
    ASSERT_TRUE(sys::Init()) << "no video system (run under xvfb-run)";
    window_ = sys::CreateMainWindow(title_, width_, height_, &Procedure);
    ASSERT_NE(window_, nullptr);
    ASSERT_EQ(sys::CreateGLContext(window_, 32, 24), sys::ContextResult::Ok);
  }
  void TearDown() override {
    sys::DeleteGLContext();
    sys::Shutdown();
  }

 private:
  static std::intptr_t Procedure(sys::WindowHandle w, std::uint32_t id, std::uintptr_t wp,
                                 std::intptr_t lp) {
    return sys::DefWindowProc(w, id, wp, lp);
  }
  const char* title_;
  int width_, height_;
  sys::WindowHandle window_ = nullptr;
};
