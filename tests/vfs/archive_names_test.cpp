// Entry names the file system and a folder cannot both serve: duplicates,
// letter-case twins, empty and path-like names. The file system takes the
// first entry of a name; the archive tool names every other one and refuses
// to extract such an archive, leaving nothing behind.
#include <dirent.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vfs/xda_format.h"
#include "vfs_fixture.h"

namespace {

// Builds an archive with placeholder names, then writes each real name into
// its directory field: the builder itself refuses the names under test.
Bytes ImageWithNames(const std::vector<ArchiveNode>& placeholders, const std::vector<std::string>& names) {
  Bytes image;
  std::string error;
  EXPECT_TRUE(BuildArchiveImage(placeholders, &image, &error)) << error;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string placeholder = "@" + std::to_string(i) + "@";
    const std::string field = placeholder + std::string(1, '\0');
    auto at = std::search(image.begin(), image.end(), field.begin(), field.end());
    EXPECT_NE(at, image.end()) << placeholder;
    if (at == image.end()) continue;
    std::fill(at, at + XDA_NameSize, 0);
    std::copy(names[i].begin(), names[i].end(), at);
  }
  return image;
}

struct Hostile {
  std::string name;
  bool isArchive;
  std::string contents;
  const char* fault;  // expected in the entry's message; null for a sound entry
};

// One archive holding every kind of clash, with a clash inside its nested
// archive as well.
const std::vector<Hostile>& HostileEntries() {
  static const std::vector<Hostile> entries = {
      {"logo.png", false, "first", nullptr},
      {"logo.png", false, "second", "same name as entry 0; the file system serves entry 0 only"},
      {"LOGO.PNG", false, "third", "differs from entry 0 \"logo.png\" only in letter case"},
      {"", false, "nameless", "empty name"},
      {"..", false, "up", "names a folder"},
      {".", false, "here", "names a folder"},
      {"a/b", false, "slash", "holds '/'"},
      {"a\\b", false, "backslash", "holds '\\'"},
      {"sub", true, "", nullptr},
      {"SUB", false, "file", "differs from entry 8 \"sub\" only in letter case, which is a nested archive"},
  };
  return entries;
}

Bytes HostileImage() {
  std::vector<ArchiveNode> nodes;
  std::vector<std::string> names;
  for (const Hostile& entry : HostileEntries()) {
    const std::string placeholder = "@" + std::to_string(names.size()) + "@";
    names.push_back(entry.name);
    nodes.push_back(entry.isArchive ? ArchiveOf(placeholder, {}) : FileNode(placeholder, entry.contents));
  }
  // Inside "sub": "x" and its twin "X".
  const std::size_t sub = 8;
  for (const char* inner : {"x", "X"}) {
    const std::string placeholder = "@" + std::to_string(names.size()) + "@";
    names.push_back(inner);
    nodes[sub].children.push_back(FileNode(placeholder, inner));
  }
  return ImageWithNames(nodes, names);
}

using ArchiveNamesTest = VfsTest;

TEST_F(ArchiveNamesTest, EveryClashingEntryIsNamedOnce) {
  std::vector<ArchiveNode> tree;
  std::string error;
  ASSERT_TRUE(ParseArchiveImage(HostileImage(), &tree, &error)) << error;
  const std::vector<std::string> faults = FindNameFaults(tree, "res.vtl");

  std::vector<std::string> expected;
  const std::vector<Hostile>& entries = HostileEntries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].fault) expected.push_back("res.vtl: entry " + std::to_string(i) + " \"" + entries[i].name + "\"");
  }
  expected.push_back("res.vtl\\sub: entry 1 \"X\"");
  ASSERT_EQ(faults.size(), expected.size());
  for (std::size_t i = 0; i < faults.size(); ++i) {
    EXPECT_EQ(faults[i].rfind(expected[i], 0), 0u) << faults[i];
  }
  std::size_t next = 0;
  for (const Hostile& entry : entries) {
    if (!entry.fault) continue;
    EXPECT_NE(faults[next].find(entry.fault), std::string::npos) << faults[next];
    ++next;
  }
  EXPECT_NE(faults.back().find("differs from entry 0 \"x\" only in letter case"), std::string::npos);

  // A sound tree has nothing to report.
  ASSERT_TRUE(ParseArchiveImage(ImageWithNames({FileNode("@0@", "a"), ArchiveOf("@1@", {})}, {"a.png", "b"}),
                                &tree, &error));
  EXPECT_TRUE(FindNameFaults(tree, "res.vtl").empty());
}

TEST_F(ArchiveNamesTest, TheFileSystemServesTheFirstEntryOfAName) {
  WriteBytes("res.vtl", HostileImage());
  EXPECT_EQ(ReadThroughVfs("logo.png"), "first");
  EXPECT_EQ(ReadThroughVfs("LOGO.PNG"), "first");
  EXPECT_EQ(ReadThroughVfs("sub\\x"), "x");  // "sub" is the nested archive, its twin file never shows
  EXPECT_EQ(ReadThroughVfs("sub\\X"), "x");
  // Entry 8, the nested archive, also answers as a file: its own bytes.
  EXPECT_EQ(ReadThroughVfs("SUB").substr(0, 4), "XDA ");
}

struct ToolRun {
  int status;
  std::string output;  // stdout and stderr
};

ToolRun RunXdatool(const std::string& arguments) {
  const std::string command = std::string("'") + XDATOOL_PATH + "' " + arguments + " > tool.out 2>&1";
  const int raw = std::system(command.c_str());
  std::ifstream in("tool.out");
  return ToolRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1,
                 std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(ArchiveNamesTest, VerifyNamesEveryClashAndExtractLeavesNothingBehind) {
  WriteBytes("hostile.vtl", HostileImage());
  const ToolRun verify = RunXdatool("verify hostile.vtl");
  EXPECT_EQ(verify.status, 1) << verify.output;
  EXPECT_EQ(verify.output.find(": ok"), std::string::npos) << verify.output;
  EXPECT_EQ(verify.output.rfind("xdatool: hostile.vtl: entry 1 ", 0), 0u) << verify.output;
  for (const char* named : {"entry 1 \"logo.png\"", "entry 2 \"LOGO.PNG\"", "entry 3 \"\"", "entry 4 \"..\"",
                            "entry 6 \"a/b\"", "entry 7 \"a\\b\"", "entry 9 \"SUB\"", "hostile.vtl\\sub: entry 1"}) {
    EXPECT_NE(verify.output.find(named), std::string::npos) << named << "\n" << verify.output;
  }

  const ToolRun extract = RunXdatool("extract hostile.vtl out");
  EXPECT_EQ(extract.status, 1) << extract.output;
  EXPECT_NE(extract.output.find("entry 9 \"SUB\""), std::string::npos) << extract.output;
  EXPECT_EQ(FolderNames("."), (std::vector<std::string>{"hostile.vtl", "tool.out"}));

  // A sound archive goes into a missing or an empty folder, never over files.
  WriteArchive("good.vtl", {FileNode("a.txt", "a"), ArchiveOf("sub", {FileNode("b.txt", "b")})});
  EXPECT_EQ(RunXdatool("extract good.vtl fresh").status, 0);
  EXPECT_EQ(FolderNames("fresh"), (std::vector<std::string>{"a.txt", "sub"}));
  EXPECT_EQ(FolderNames("fresh/sub"), (std::vector<std::string>{"b.txt"}));
  WriteFile("empty/.keep", "");
  std::remove("empty/.keep");
  EXPECT_EQ(RunXdatool("extract good.vtl empty/").status, 0);
  EXPECT_EQ(FolderNames("empty"), (std::vector<std::string>{"a.txt", "sub"}));
  const ToolRun over = RunXdatool("extract good.vtl fresh");
  EXPECT_EQ(over.status, 1);
  EXPECT_NE(over.output.find("xdatool: fresh: exists and is not an empty folder"), std::string::npos) << over.output;
  EXPECT_EQ(FolderNames("."), (std::vector<std::string>{"empty", "fresh", "good.vtl", "hostile.vtl", "tool.out"}));
}

}  // namespace
