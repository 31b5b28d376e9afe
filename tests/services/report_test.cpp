// Reports: the code table, the report format, the dialog and stderr, and the
// quit a critical report leaves behind.
#include <gtest/gtest.h>

#include <string>

#include "services/report.h"
#include "platform/system_null.h"

namespace {

TEST(ResultMessage, CodeTable) {
  struct Case {
    std::uint32_t code;
    const char* message;
  };
  const Case cases[] = {
      {0x00000000u, "This should never happen!\nError code is 'OK'."},
      {0x00000002u, "File not found."},
      {0x80004005u, "Execution failed."},
      {0x8000FFFFu, "An unexpected error occurred."},
      {0x8007000Eu, "There's not enough memory available."},
      {0x80070057u, "One or more of the arguments passed in is invalid."},
      {0x887602BCu, "OpenGL: Cannot find desired pixel format."},
      {0x887602BDu, "OpenGL: Cannot set pixel format."},
      {0x887602BEu, "OpenGL: Cannot create context."},
      {0x887602BFu, "OpenGL: Cannot make context current."},
      {0xFFFFFFFFu, "The display driver failed the specified graphics mode."},
      {0xFFFFFFFEu, "The graphics mode is not supported."},
      {0xFFFFFFFDu, "Windows NT: Unable to write settings to the registry."},
      {0xFFFFFFFCu, "An invalid set of flags was passed in."},
      {0xFFFFFFFBu,
       "An invalid parameter was passed in. This can include an invalid flag or combination of flags."},
      // Everything else, the mode change's "restart" (1) included.
      {0x00000001u, "Generic application error."},
      {0xFFFFFFFAu, "Generic application error."},
      {0x887602C0u, "Generic application error."},
      {0x80000000u, "Generic application error."},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(ResultMessage(static_cast<ResultCode>(c.code)), c.message) << std::hex << c.code;
  }
}

TEST(FormatReport, FileLineEmptyLineThenMessage) {
  char text[ReportTextChars];
  EXPECT_STREQ(FormatReport(text, "No hardware acceleration detected!\n\nThis may degrade performance.",
                            "OpenGL", 77),
               "File: OpenGL, line #77\n\nNo hardware acceleration detected!\n\nThis may degrade performance.");
  // A message longer than the buffer is cut, never overruns it.
  std::string longMessage(5000, 'x');
  FormatReport(text, longMessage.c_str(), "Engine", 103);
  EXPECT_EQ(std::string(text).size(), static_cast<std::size_t>(ReportTextChars - 1));
}

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sys::null::Reset();
    ASSERT_TRUE(sys::Init());
  }
  void TearDown() override { sys::null::Reset(); }
};

TEST_F(ReportTest, CriticalShowsTheDialogWritesStderrAndQuitsWithStatus1) {
  ::testing::internal::CaptureStderr();
  ReportResult(E_INVALIDARG, Critical, "Engine", 103);
  std::string err = ::testing::internal::GetCapturedStderr();
  const std::string text = "File: Engine, line #103\n\nOne or more of the arguments passed in is invalid.";
  EXPECT_NE(err.find(text), std::string::npos) << err;
  auto& log = sys::null::Log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "ShowCursor 1");
  EXPECT_EQ(log[1], "Dialog Critical: " + text);
  EXPECT_EQ(log[2], "ShowCursor 0");

  // The quit waits behind whatever is queued, and an ordinary quit posted
  // later does not turn the failure into a success.
  sys::PostQuitMessage(0);
  sys::Message message;
  ASSERT_TRUE(sys::PeekMessage(&message));
  EXPECT_EQ(message.id, sys::MsgQuit);
  EXPECT_EQ(message.wParam, 1u);
}

TEST_F(ReportTest, WarningReturnsWithoutQuit) {
  ::testing::internal::CaptureStderr();
  ReportError("OpenGL MCD detected!\n\nThis kind of driver has sometimes incompability issues.", Warning,
              "OpenGL", 81);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("WARNING: File: OpenGL, line #81\n\nOpenGL MCD"), std::string::npos);
  EXPECT_EQ(sys::null::Log()[1].rfind("Dialog Warning: File: OpenGL, line #81", 0), 0u);
  sys::Message message;
  EXPECT_FALSE(sys::PeekMessage(&message));
}

TEST_F(ReportTest, CriticalWithoutAnyDialogStillEndsTheProgram) {
  sys::null::Control().dialogsAvailable = false;
  ::testing::internal::CaptureStderr();
  ReportError("Main engine creation failed!!!", Critical, "main", 64);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("File: main, line #64\n\nMain engine creation failed!!!"), std::string::npos);
  sys::Message message;
  ASSERT_TRUE(sys::PeekMessage(&message));
  EXPECT_EQ(message.id, sys::MsgQuit);
  EXPECT_EQ(message.wParam, 1u);
}

TEST_F(ReportTest, OtherKindsShowTheCriticalDialogButEndNothing) {
  ::testing::internal::CaptureStderr();
  ReportError("odd", 2, "main", 1);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(sys::null::Log()[1].rfind("Dialog Critical: ", 0), 0u);
  sys::Message message;
  EXPECT_FALSE(sys::PeekMessage(&message));
}

}  // namespace
