// A folder tree packed into an archive reads back byte for byte, both through
// the tool's own reader and through the show's file system.
#include <cstdint>
#include <string>
#include <vector>

#include "vfs/xfile.h"
#include "vfs_fixture.h"

namespace {

struct TreeFile {
  std::string folderPath;  // '/'-separated, below the tree's root
  std::string contents;
};

// Covers the edges of the format: contents longer than 65535 bytes, an empty file, a single 0xFF
// byte, folders within folders, and a name of 43 characters, the longest that leaves room for a
// terminator.
std::vector<TreeFile> SampleTree() {
  std::string binary;
  for (int i = 0; i < 70000; ++i) binary += static_cast<char>((i * 7919) >> 3);
  return {{"vtl_logo.png", binary},
          {"empty.bin", ""},
          {"filter.pfarc", std::string(1, '\xFF')},
          {"scenes/makai.3ds", "scene"},
          {"scenes/more/deep.txt", "deep"},
          {std::string(43, 'L'), "longest name"}};
}

class RoundTripTest : public VfsTest {};

TEST_F(RoundTripTest, FolderToArchiveAndBack) {
  for (const TreeFile& file : SampleTree()) WriteFile("tree/" + file.folderPath, file.contents);
  Bytes image;
  std::string error;
  ASSERT_TRUE(BuildArchiveFromFolder("tree", &image, &error)) << error;
  Bytes again;
  ASSERT_TRUE(BuildArchiveFromFolder("tree", &again, &error)) << error;
  EXPECT_EQ(image, again);  // deterministic

  std::vector<ArchiveNode> parsed;
  ASSERT_TRUE(ParseArchiveImage(image, &parsed, &error)) << error;
  // Building again from the parsed nodes must give the same bytes, which shows that parsing loses
  // neither order nor contents.
  Bytes rebuilt;
  ASSERT_TRUE(BuildArchiveImage(parsed, &rebuilt, &error)) << error;
  EXPECT_EQ(rebuilt, image);

  // The loose files lie under "tree", which is not searched, so the reads below can only be served
  // from this archive.
  WriteBytes("res.vtl", image);
  for (const TreeFile& file : SampleTree()) {
    std::string path = file.folderPath;
    // Folders became nested archives, reached with a backslash: "scenes/more/deep.txt" is asked
    // for as "scenes\more\deep.txt".
    for (char& c : path) c = c == '/' ? '\\' : c;
    EXPECT_EQ(ReadThroughVfs(path), file.contents) << path;
  }
  // An empty file opens but has nothing to read.
  const int handle = XF_Open("empty.bin");
  ASSERT_NE(handle, 0);
  EXPECT_TRUE(XF_SeekFromEnd(handle, 0));
  EXPECT_EQ(XF_Tell(handle), 0);
  XF_Close(handle);
}

TEST_F(RoundTripTest, NamesTheFormatCannotHoldAreRefused) {
  std::string error;
  Bytes image;
  // One character more than the longest name in SampleTree. The other refusals are names that
  // differ only in letter case, a name holding the separator, and an empty name.
  EXPECT_FALSE(BuildArchiveImage({FileNode(std::string(44, 'x'), "")}, &image, &error));
  EXPECT_FALSE(BuildArchiveImage({FileNode("a", ""), FileNode("A", "")}, &image, &error));
  EXPECT_FALSE(BuildArchiveImage({FileNode("a\\b", "")}, &image, &error));
  EXPECT_FALSE(BuildArchiveImage({FileNode("", "")}, &image, &error));
}

}  // namespace
