// Where a name is looked for, and in which order.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "services/options.h"
#include "vfs/archive.h"
#include "vfs/xfile.h"
#include "vfs_fixture.h"

namespace {

using SearchPathTest = VfsTest;

TEST_F(SearchPathTest, RootpathComesFirstThenResEachPlainThenArchived) {
  // Each layer holds its own version of the same name; removing the winner
  // uncovers the next in the search order.
  struct Layer {
    const char* where;
    const char* contents;
  };
  const Layer order[] = {{"data/x.txt", "data plain"},
                         {"data.vtl", "data archived"},
                         {"res/x.txt", "res plain"},
                         {"res.vtl", "res archived"}};
  for (const Layer& layer : order) {
    const std::string where = layer.where;
    if (where.size() > 4 && where.substr(where.size() - 4) == ".vtl") {
      WriteArchive(where, {FileNode("X.TXT", layer.contents)});
    } else {
      WriteFile(where, layer.contents);
    }
  }
  ASSERT_TRUE(XF_SetSearchPath("data;res"));
  for (const Layer& layer : order) {
    XF_Shutdown();  // forget mounted archives so a removed one is not served
    EXPECT_EQ(ReadThroughVfs("x.txt"), layer.contents);
    ASSERT_EQ(std::remove(layer.where), 0);
  }
  XF_Shutdown();
  EXPECT_EQ(ReadThroughVfs("x.txt"), "<missing>");
}

TEST_F(SearchPathTest, InitReadsTheRootpathOption) {
  WriteFile("data/a.txt", "from data");
  WriteFile("res/a.txt", "from res");
  WriteFile("res/b.txt", "only in res");
  const char* argv[] = {"grelbit", "-rootpath", "data"};
  SetOptionArguments(3, argv);
  ASSERT_TRUE(XF_Init());
  EXPECT_EQ(ReadThroughVfs("a.txt"), "from data");
  EXPECT_EQ(ReadThroughVfs("b.txt"), "only in res");

  const char* trailing[] = {"grelbit", "-rootpath", "data;"};  // a trailing ';' ends the list before "res"
  SetOptionArguments(3, trailing);
  ASSERT_TRUE(XF_Init());
  EXPECT_EQ(ReadThroughVfs("a.txt"), "from data");
  EXPECT_EQ(ReadThroughVfs("b.txt"), "<missing>");

  const char* none[] = {"grelbit", "-rootpath"};  // no value: the option is not seen
  SetOptionArguments(2, none);
  ASSERT_TRUE(XF_Init());
  EXPECT_EQ(ReadThroughVfs("a.txt"), "from res");
  SetOptionArguments(0, nullptr);
}

TEST_F(SearchPathTest, AnEmptyFirstEntryMeansTheCurrentDirectory) {
  WriteFile("top.txt", "top");
  WriteFile("res/r.txt", "r");
  WriteFile("other/o.txt", "o");
  ASSERT_TRUE(XF_SetSearchPath(";res;;other"));  // only a later empty entry ends the list
  EXPECT_EQ(ReadThroughVfs("top.txt"), "top");
  EXPECT_EQ(ReadThroughVfs("r.txt"), "r");
  EXPECT_EQ(ReadThroughVfs("o.txt"), "<missing>");
}

TEST_F(SearchPathTest, OverlongTextsAreNotFoundAndNeverCutShort) {
  // A file named like the first 259 characters of an over-long candidate
  // must not be opened in its place.
  const std::string longName(300, 'n');
  WriteFile("res/" + std::string(XF_MaxPath - 1 - 4, 'n'), "wrong file");
  EXPECT_EQ(XF_Open(longName.c_str()), 0);
  EXPECT_EQ(XF_OpenPath(longName.c_str()), 0);

  WriteFile("res/a.txt", "a");
  const std::string longRoot(XF_MaxPath, 'd');
  const char* argv[] = {"grelbit", "-rootpath", longRoot.c_str()};
  SetOptionArguments(3, argv);
  EXPECT_FALSE(XF_Init());
  EXPECT_EQ(XF_Open("a.txt"), 0);  // nothing is found rather than another place searched
  SetOptionArguments(0, nullptr);

  EXPECT_FALSE(XF_SetSearchPath(nullptr));
  EXPECT_FALSE(XF_SetSearchPath(std::string(XF_SearchPathBytes, 'd').c_str()));
  EXPECT_TRUE(XF_SetSearchPath("res"));
  EXPECT_EQ(ReadThroughVfs("a.txt"), "a");
}

TEST(PathLength, CountsUtf16UnitsAsWindowsDoes) {
  struct Case {
    const char* text;
    int units;
  };
  const Case cases[] = {{"", 0},
                        {"res\\logo.png", 12},
                        {"caf\xC3\xA9", 4},               // e with acute: two bytes, one character
                        {"\xE6\x95\xB0\xE6\x8D\xAE", 2},  // two CJK characters, six bytes
                        {"\xF0\x9F\x8E\xB5", 2},         // beyond U+FFFF: a surrogate pair
                        {"\xFF\xFE", 2},                   // not UTF-8: a character a byte
                        {"\xE6\x95", 2},                   // a character cut short
                        {"\xC0\xAF", 2}};                  // an over-long form is not a character
  for (const Case& c : cases) EXPECT_EQ(XF_PathLength(c.text), c.units) << c.text;
  EXPECT_EQ(XF_PathLength(nullptr), 0);

  // The limit is in characters, and the bytes of the longest path fit.
  std::string cjk;
  for (int i = 0; i < XF_MaxPath - 1; ++i) cjk += "\xE6\x95\xB0";
  EXPECT_TRUE(XF_PathFits(cjk.c_str()));
  EXPECT_FALSE(XF_PathFits((cjk + "x").c_str()));
  EXPECT_FALSE(XF_PathFits(std::string(XF_PathBytes, '\x80').c_str()));  // bytes without characters
}

TEST_F(SearchPathTest, FoldersOutsideAsciiAreCountedInCharacters) {
  // 100 CJK characters are 300 bytes of UTF-8: a program folder, a rootpath
  // and an archive there are all in reach. Each component stays under the
  // 255 bytes a Linux file name may have.
  std::string component;
  for (int i = 0; i < 50; ++i) component += "\xE6\x95\xB0";  // U+6570
  const std::string deep = "show/" + component + "/" + component;
  WriteFile(deep + "/bin/res/beside.txt", "beside the program");
  WriteArchive(deep + "/data.vtl", {FileNode("packed.txt", "archived")});
  ASSERT_GT((directory_ + "/" + deep).size(), static_cast<std::size_t>(XF_MaxPath));

  EXPECT_TRUE(XF_SetProgramFolder((directory_ + "/" + deep + "/bin").c_str()));
  const std::string root = directory_ + "/" + deep + "/data";
  const char* argv[] = {"grelbit", "-rootpath", root.c_str()};
  SetOptionArguments(3, argv);
  ASSERT_TRUE(XF_Init());
  EXPECT_EQ(ReadThroughVfs("beside.txt"), "beside the program");
  EXPECT_EQ(ReadThroughVfs("packed.txt"), "archived");
  SetOptionArguments(0, nullptr);

  // Past 259 characters such a folder is still refused, never cut short.
  std::string tooDeep = "/";
  for (int i = 0; i < XF_MaxPath; ++i) tooDeep += "\xE6\x95\xB0";
  EXPECT_FALSE(XF_SetProgramFolder(tooDeep.c_str()));
  XF_SetProgramFolder(nullptr);
}

TEST_F(SearchPathTest, SaysWhetherAnyPlaceOfTheSearchPathIsThere) {
  // Each case makes one thing in an empty folder, then asks of a search path.
  struct Case {
    const char* made;  // a folder (ending in '/') or an archive file, or null
    const char* searchPath;
    bool there;
  };
  const Case cases[] = {{nullptr, "data;res", false},
                        {"res/", "data;res", true},
                        {"RES/", "data;res", true},  // found as XF_Open finds it, ignoring case
                        {"res.vtl", "data;res", true},
                        {"pack.vtl", "data;pack\\sub", true},  // steps into nested archives
                        {"pack.pak", "pack.pak", true},
                        {"res.vtl", "data;", false},  // a trailing ';' ends the list
                        {nullptr, ";res", true}};     // the current folder
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.made ? c.made : "nothing") + " for " + c.searchPath);
    std::system("rm -rf res RES res.vtl pack.vtl pack.pak data");
    if (c.made != nullptr && std::string(c.made).back() == '/') {
      WriteFile(std::string(c.made) + "x.txt", "x");
    } else if (c.made != nullptr) {
      WriteArchive(c.made, {FileNode("x.txt", "x")});
    }
    ASSERT_TRUE(XF_SetSearchPath(c.searchPath));
    EXPECT_EQ(XF_AnySearchPlaceExists(), c.there);
  }
}

TEST_F(SearchPathTest, DescribesWhereANameWasLookedFor) {
  char text[4096];
  ASSERT_TRUE(XF_SetSearchPath(";res;/opt/show/res"));
  XF_DescribeSearch("a.png", text, sizeof text);
  EXPECT_STREQ(text, "'a.png' was looked for in: the current folder, res, /opt/show/res (each as a folder and as "
                     "an archive)");

  // A folder too deep for the name is named as such, not left out.
  const std::string deep = "/" + std::string(250, 'd');
  ASSERT_TRUE(XF_SetSearchPath(("res;" + deep).c_str()));
  XF_DescribeSearch("filter.pfarc", text, sizeof text);
  EXPECT_NE(std::string(text).find(deep + " (too deep: the path would pass 259 characters)"), std::string::npos)
      << text;
  EXPECT_EQ(std::string(text).find("res (too deep"), std::string::npos) << text;

  // Cut short at a character's start: "'" and three of the 3-byte characters
  // fit in 11 bytes with the terminator, never a part of the fourth.
  std::string cjk;
  for (int i = 0; i < 10; ++i) cjk += "\xE6\x95\xB0";
  XF_DescribeSearch(cjk.c_str(), text, 12);
  EXPECT_EQ(std::string(text), "'" + cjk.substr(0, 9));
}

TEST_F(SearchPathTest, PlainFileNamesAreMatchedIgnoringLetterCase) {
  WriteFile("res/circle.png", "lower");
  WriteFile("Data/Exact.PNG", "exact");
  ASSERT_TRUE(XF_SetSearchPath("data;res"));
  EXPECT_EQ(ReadThroughVfs("Circle.PNG"), "lower");
  EXPECT_EQ(ReadThroughVfs("circle.png"), "lower");
  EXPECT_EQ(ReadThroughVfs("exact.png"), "exact");  // the folder's case is fixed too
  EXPECT_EQ(ReadThroughVfs("circle.pn"), "<missing>");
}

TEST_F(SearchPathTest, FoldersAreNotFiles) {
  WriteFile("res/folder/inner.txt", "inner");
  EXPECT_EQ(XF_Open("folder"), 0);
  EXPECT_EQ(ReadThroughVfs("folder\\inner.txt"), "inner");
}

TEST_F(SearchPathTest, TheProgramsOwnDataComesAfterTheSearchPath) {
  // The program lives in "install/bin", as in an installed tree; the current
  // folder has a res of its own. Each layer holds its own version of the same
  // name, and removing the winner uncovers the next.
  struct Layer {
    const char* where;
    const char* contents;
  };
  const Layer order[] = {{"res/x.txt", "current folder"},
                         {"install/bin/res/x.txt", "beside the program"},
                         {"install/bin/res.vtl", "archive beside the program"},
                         {"install/share/grelbit/res/x.txt", "installed plain"},
                         {"install/share/grelbit/res.vtl", "installed archive"}};
  for (const Layer& layer : order) {
    const std::string where = layer.where;
    if (where.substr(where.size() - 4) == ".vtl") {
      WriteArchive(where, {FileNode("X.TXT", layer.contents)});
    } else {
      WriteFile(where, layer.contents);
    }
  }
  WriteArchive("install/share/grelbit/res.vtl.vtl", {FileNode("y.txt", "never: the name is res.vtl")});
  XF_SetProgramFolder((directory_ + "/install/bin/").c_str());
  SetOptionArguments(0, nullptr);
  ASSERT_TRUE(XF_Init());
  EXPECT_STREQ(XF_SearchPathEntry(0), "res");
  EXPECT_EQ(std::string(XF_SearchPathEntry(1)), directory_ + "/install/bin/res");
  EXPECT_EQ(std::string(XF_SearchPathEntry(2)), directory_ + "/install/bin/../share/grelbit/res");
  EXPECT_EQ(XF_SearchPathEntry(3), nullptr);
  EXPECT_EQ(ReadThroughVfs("y.txt"), "<missing>");
  for (const Layer& layer : order) {
    XF_Shutdown();
    EXPECT_EQ(ReadThroughVfs("x.txt"), layer.contents) << "with " << layer.where << " present";
    ASSERT_EQ(std::remove((directory_ + "/" + layer.where).c_str()), 0);
  }
  XF_Shutdown();
  EXPECT_EQ(ReadThroughVfs("x.txt"), "<missing>");
}

TEST_F(SearchPathTest, TheProgramsDataFoldersKeepTheRulesOfTheSearchPath) {
  WriteArchive("install/share/grelbit/res.vtl", {FileNode("only.txt", "installed")});
  WriteFile("install/bin/grelbit", "the program");  // its folder is where ".." starts
  XF_SetProgramFolder((directory_ + "/install/bin").c_str());  // no trailing '/'

  // A rootpath ending in ';' ends the list before everything after it.
  const char* trailing[] = {"grelbit", "-rootpath", "data;"};
  SetOptionArguments(3, trailing);
  ASSERT_TRUE(XF_Init());
  EXPECT_EQ(ReadThroughVfs("only.txt"), "<missing>");

  // The longest rootpath there is still leaves room for both folders.
  const std::string longest(XF_MaxPath - 5, 'd');
  const char* longArgs[] = {"grelbit", "-rootpath", longest.c_str()};
  SetOptionArguments(3, longArgs);
  ASSERT_TRUE(XF_Init());
  EXPECT_EQ(std::string(XF_SearchPathEntry(3)), directory_ + "/install/bin/../share/grelbit/res");
  EXPECT_EQ(ReadThroughVfs("only.txt"), "installed");
  SetOptionArguments(0, nullptr);

  // A folder too deep for a candidate path is left out, never cut short:
  // here "res" beside it still fits and the longer installed folder does not.
  struct Case {
    std::size_t folderLength;
    int entries;  // "res" included
  };
  // "<folder>/res" must leave room for its archive's ".vtl": 250 characters
  // of folder are the most.
  const Case cases[] = {{XF_MaxPath - 30, 3}, {XF_MaxPath - 10, 2}, {XF_MaxPath - 9, 1}, {XF_MaxPath, 1}};
  for (const Case& c : cases) {
    // False when its own "res" is left out, so that the show can say so.
    EXPECT_EQ(XF_SetProgramFolder(("/" + std::string(c.folderLength - 1, 'p')).c_str()), c.entries > 1);
    ASSERT_TRUE(XF_Init());
    int count = 0;
    while (const char* entry = XF_SearchPathEntry(count)) {
      EXPECT_LT(std::strlen(entry) + 2, static_cast<std::size_t>(XF_MaxPath));
      ++count;
    }
    EXPECT_EQ(count, c.entries) << "folder of " << c.folderLength << " characters";
  }
  EXPECT_FALSE(XF_SetProgramFolder("/semi;colon"));
  EXPECT_TRUE(XF_SetProgramFolder(nullptr));
  ASSERT_TRUE(XF_Init());
  EXPECT_EQ(XF_SearchPathEntry(1), nullptr);
}

TEST_F(SearchPathTest, AnAbsoluteRootpathWithDotsFindsItsArchive) {
  // "my.show" is a folder: only the last part of a host path decides
  // whether the archive name already has an extension.
  WriteArchive("my.show/data.vtl", {FileNode("x.txt", "packed")});
  WriteArchive("my.show/res.pak", {FileNode("y.txt", "explicit")});
  const std::string root = directory_ + "/my.show/data;" + directory_ + "/my.show/res.pak";
  ASSERT_TRUE(XF_SetSearchPath(root.c_str()));
  EXPECT_EQ(ReadThroughVfs("x.txt"), "packed");
  EXPECT_EQ(ReadThroughVfs("y.txt"), "explicit");

  char name[XF_MaxPath] = "/srv/my.show/data";
  ASSERT_TRUE(XF_AddDefaultExt(name, "vtl"));
  EXPECT_STREQ(name, "/srv/my.show/data.vtl");
}

TEST_F(SearchPathTest, NamedPipesAreNotFoundAndNeverWaitedOn) {
  // A pipe where a plain file, a file of another letter case or the archive
  // file is expected: each is passed over at once and the search goes on.
  struct Case {
    const char* pipe;
    const char* searchPath;
    const char* name;
    const char* expected;
  };
  const Case cases[] = {{"data/x.txt", "data;res", "x.txt", "res plain"},
                        {"data/X.TXT", "data;res", "x.txt", "res plain"},
                        {"data.vtl", "data;res", "x.txt", "res plain"},
                        {"res/x.txt", "res", "x.txt", "res archived"},
                        {"res/solo.txt", "res", "solo.txt", "<missing>"}};
  WriteFile("res/x.txt", "res plain");
  WriteArchive("res.vtl", {FileNode("x.txt", "res archived")});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pipe);
    const std::string pipe = c.pipe;
    std::string saved;
    if (access(c.pipe, F_OK) == 0) {
      saved = pipe + ".saved";
      ASSERT_EQ(rename(c.pipe, saved.c_str()), 0);
    }
    mkdir("data", 0777);
    ASSERT_EQ(mkfifo(c.pipe, 0666), 0);
    ASSERT_TRUE(XF_SetSearchPath(c.searchPath));
    std::future<std::string> read = std::async(std::launch::async, [&c] { return ReadThroughVfs(c.name); });
    if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // A writer releases an open stuck on the pipe, so the test can end.
      close(open(c.pipe, O_WRONLY | O_NONBLOCK));
      ADD_FAILURE() << "the open waited on the pipe";
    }
    EXPECT_EQ(read.get(), c.expected);
    XF_Shutdown();
    ASSERT_EQ(unlink(c.pipe), 0);
    if (!saved.empty()) {
      ASSERT_EQ(rename(saved.c_str(), c.pipe), 0);
    }
  }
}

}  // namespace
