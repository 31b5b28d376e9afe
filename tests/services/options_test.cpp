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
  unsigned char valueCount;
  unsigned char expected;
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

TEST(FindOption, OnlyIndicesUpTo255AreEverReturned) {
  std::vector<std::string> argv(300, "filler");
  argv[0] = "grelbit";
  argv[255] = "-gamma";
  argv[280] = "-nofs";
  Arguments arguments(argv);
  EXPECT_EQ(FindOption("gamma", 1), 255);
  EXPECT_EQ(FindOption("nofs", 0), 0);  // out of reach, and the search ends
  EXPECT_STREQ(GetOptionArg(255), "-gamma");
  EXPECT_STREQ(GetOptionArg(0), "grelbit");
}

TEST(GetOptionArg, NullAtAndBeyondTheCount) {
  Arguments arguments({"grelbit", "-rootpath", "data"});
  EXPECT_STREQ(GetOptionArg(FindOption("rootpath", 1) + 1), "data");
  EXPECT_EQ(GetOptionArg(3), nullptr);
  EXPECT_EQ(GetOptionArg(200), nullptr);
}

}  // namespace
