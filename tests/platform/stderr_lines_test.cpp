// The one writer of the program's stderr lines: the prefix on every line, and
// the progress line that is rewritten in place and ended by the next line.
#include <gtest/gtest.h>

#include <string>

#include "platform/stderr_lines.h"

namespace {

TEST(PrefixStderrLines, EveryNonEmptyLineGetsThePrefix) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"capture: written to x.mp4", "grelbit: capture: written to x.mp4\n"},
      {"one line\n", "grelbit: one line\n"},
      // A report formatted for a dialog: blank lines are left out.
      {"File: OpenGL, line #77\n\nNo hardware acceleration detected!\n\nThis may degrade performance.",
       "grelbit: File: OpenGL, line #77\ngrelbit: No hardware acceleration detected!\n"
       "grelbit: This may degrade performance.\n"},
      {"first\r\nsecond\r\n", "grelbit: first\ngrelbit: second\n"},
      {"\n\n", ""},
      {"", ""},
      {nullptr, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrefixStderrLines(c.text), c.expected) << (c.text != nullptr ? c.text : "(null)");
  }
}

TEST(WriteStderrLine, FormatsLikePrintfAndPrefixesEachLine) {
  ::testing::internal::CaptureStderr();
  WriteStderrLine("frame %llu of %s", 42ull, "the song");
  WriteStderrLine("%s", "two\nlines");
  // Longer than any fixed buffer a formatter might keep.
  WriteStderrLine("%s", std::string(5000, 'x').c_str());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "grelbit: frame 42 of the song\ngrelbit: two\ngrelbit: lines\ngrelbit: " + std::string(5000, 'x') + "\n");
}

TEST(StderrProgressLine, RewrittenInPlaceAndEndedByTheNextLine) {
  ::testing::internal::CaptureStderr();
  RewriteStderrProgressLine("frame 1, 10%");
  RewriteStderrProgressLine("frame 2");  // shorter: blanks over the rest
  WriteStderrLines("capture: frame 2 written");
  EndStderrProgressLine();  // nothing shown: no empty line
  RewriteStderrProgressLine("frame 3");
  EndStderrProgressLine();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "\rgrelbit: frame 1, 10%"
            "\rgrelbit: frame 2     "
            "\ngrelbit: capture: frame 2 written\n"
            "\rgrelbit: frame 3\n");
}

}  // namespace
