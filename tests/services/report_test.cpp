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

// The stderr copy of a report: one line, whatever breaks the message has.
TEST(ReportLine, OneLineWithTheBannerWordsAndTheMessageJoined) {
  struct Case {
    int kind;
    const char* message;
    const char* expected;
  };
  const Case cases[] = {
      {Warning, "No hardware acceleration detected!\n\nThis may degrade performance.",
       "WARNING: File: OpenGL, line #77: No hardware acceleration detected! This may degrade performance."},
      {Critical, "BASS output system initialization failed.\nThere is no available device driver.",
       "CRITICAL ERROR: File: OpenGL, line #77: BASS output system initialization failed. There is no available "
       "device driver."},
      // Breaks at either end and "\r\n" leave no stray spaces.
      {Critical, "\nfirst\r\n\r\nsecond\n\n", "CRITICAL ERROR: File: OpenGL, line #77: first second"},
      {Critical, "", "CRITICAL ERROR: File: OpenGL, line #77:"},
      // Any kind but Warning shows the critical dialog, so it is named so.
      {7, "Other.", "CRITICAL ERROR: File: OpenGL, line #77: Other."},
  };
  for (const Case& c : cases) EXPECT_EQ(ReportLine(c.kind, c.message, "OpenGL", 77), c.expected) << c.message;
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
  // The dialog keeps the text as it is; stderr has it on one line of ours.
  EXPECT_EQ(err, "grelbit: CRITICAL ERROR: File: Engine, line #103: One or more of the arguments passed in is "
                 "invalid.\n");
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
  EXPECT_EQ(err, "grelbit: WARNING: File: OpenGL, line #81: OpenGL MCD detected! This kind of driver has sometimes "
                 "incompability issues.\n");
  EXPECT_EQ(sys::null::Log()[1].rfind("Dialog Warning: File: OpenGL, line #81", 0), 0u);
  sys::Message message;
  EXPECT_FALSE(sys::PeekMessage(&message));
}

TEST_F(ReportTest, CriticalWithoutAnyDialogStillEndsTheProgram) {
  sys::null::Control().dialogsAvailable = false;
  ::testing::internal::CaptureStderr();
  ReportError("Main engine creation failed!!!", Critical, "main", 64);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "grelbit: CRITICAL ERROR: File: main, line #64: Main engine creation failed!!!\n");
  sys::Message message;
  ASSERT_TRUE(sys::PeekMessage(&message));
  EXPECT_EQ(message.id, sys::MsgQuit);
  EXPECT_EQ(message.wParam, 1u);
}

// The detail follows its report's line, as a line of ours, stays out of the
// dialog and is used once.
TEST_F(ReportTest, DetailLineFollowsOnlyTheNextReport) {
  SetReportDetail("Music 'filter.pfarc' did not load (truncated).");
  ::testing::internal::CaptureStderr();
  ReportResult(E_INVALIDARG, Warning, "Engine", 103);
  ReportResult(E_INVALIDARG, Warning, "Engine", 103);
  const std::string err = ::testing::internal::GetCapturedStderr();
  const std::string report = "grelbit: WARNING: File: Engine, line #103: One or more of the arguments passed in is "
                             "invalid.\n";
  EXPECT_EQ(err, report + "grelbit: Music 'filter.pfarc' did not load (truncated).\n" + report);
  EXPECT_EQ(sys::null::Log()[1], "Dialog Warning: File: Engine, line #103\n\nOne or more of the arguments passed in "
                                 "is invalid.");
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
