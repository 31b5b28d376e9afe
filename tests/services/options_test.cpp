#include "services/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps an argument vector alive for the duration of a test.
struct Arguments {
  std::vector<std::string> text;
  std::vector<const char*> pointers;
  explicit Arguments(std::vector<std::string> values) : text(std::move(values)) {
    for (const std::string& value : text) pointers.push_back(value.c_str());
    SetOptionArguments(static_cast<int>(pointers.size()), pointers.data());
  }
};

struct FindCase {
  std::vector<std::string> argv;
  const char* name;
  int valueCount;
  int expected;
};

TEST(FindOption, FindsOptionsAsWritten) {
  const FindCase cases[] = {
      {{"grelbit"}, "nofs", 0, 0},                                   // no arguments at all
      {{"grelbit", "-nofs"}, "nofs", 0, 1},                          // last argument, no value needed
      {{"grelbit", "/NOFS"}, "nofs", 0, 1},                          // '/' and any letter case
      {{"grelbit", "-RootPath", "data"}, "rootpath", 1, 1},
      {{"grelbit", "/ROOTPATH", "data"}, "rootpath", 1, 1},
      {{"grelbit", "x", "-rootpath"}, "rootpath", 1, 0},             // no value after it: not searched
      {{"grelbit", "-nofs2", "--nofs", "nofs"}, "nofs", 0, 0},       // the whole rest must match
      {{"grelbit", "-gamma", "1", "-gamma", "2"}, "gamma", 1, 1},    // first occurrence counts
      {{"grelbit", "-nofs"}, "nofs", 5, 0},                          // more values than arguments
      {{"-nofs"}, "nofs", 0, 0},                                     // argument 0 is the program
      {{"grelbit", "-", "/"}, "", 0, 1},                             // a bare sign is the empty name
  };
  for (const FindCase& c : cases) {
    Arguments arguments(c.argv);
    EXPECT_EQ(FindOption(c.name, c.valueCount), c.expected) << c.name << " in " << c.argv.size() << " arguments";
  }
}

// Indices do not wrap at 255: an option there has its value at 256 (not
// argv[0]), and options after it are found.
TEST(FindOption, IndicesGoOnPast255) {
  std::vector<std::string> argv(300, "filler");
  argv[0] = "victim.mp4";
  argv[255] = "-capture";
  argv[256] = "out.mp4";
  argv[280] = "-nofs";
  Arguments arguments(argv);
  EXPECT_EQ(FindOption("capture", 1), 255);
  EXPECT_STREQ(GetOptionArg(FindOption("capture", 1) + 1), "out.mp4");
  EXPECT_EQ(FindOption("nofs", 0), 280);
  EXPECT_EQ(GetOptionArg(300), nullptr);
  EXPECT_EQ(GetOptionArg(-1), nullptr);
}

// The value of an option that takes one is never an option itself, whatever
// it begins with; without the list of such options every argument may be one.
TEST(FindOption, AValueIsNoOption) {
  static const char* const valueOptions[] = {"capture", "rootpath", "frames"};
  SetValueOptions(valueOptions, 3);
  struct Case {
    std::vector<std::string> argv;
    const char* name;
    int expected;
  };
  const Case cases[] = {
      {{"grelbit", "-capture", "/frames", "-frames", "1.0"}, "frames", 3},
      {{"grelbit", "-capture", "/frames"}, "frames", 0},
      {{"grelbit", "-rootpath", "/stats"}, "stats", 0},
      {{"grelbit", "-rootpath", "-nofs", "-nofs"}, "nofs", 3},
      {{"grelbit", "/CAPTURE", "-capture", "-capture", "x"}, "capture", 1},
      {{"grelbit", "-nofs", "/stats"}, "stats", 2},  // a flag takes no value
  };
  for (const Case& c : cases) {
    Arguments arguments(c.argv);
    EXPECT_EQ(FindOption(c.name, 0), c.expected) << c.name << " after " << c.argv[1];
  }
  SetValueOptions(nullptr, 0);
  Arguments arguments({"grelbit", "-capture", "/frames"});
  EXPECT_EQ(FindOption("frames", 0), 2);
}

TEST(GetOptionArg, NullAtAndBeyondTheCount) {
  Arguments arguments({"grelbit", "-rootpath", "data"});
  EXPECT_STREQ(GetOptionArg(FindOption("rootpath", 1) + 1), "data");
  EXPECT_EQ(GetOptionArg(3), nullptr);
  EXPECT_EQ(GetOptionArg(200), nullptr);
}

}  // namespace
