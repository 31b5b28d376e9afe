// Files served from archives, nested archives, and archives that lie.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "vfs/archive.h"
#include "vfs/little_endian.h"
#include "vfs/xda_format.h"
#include "vfs/xfile.h"
#include "vfs_fixture.h"

namespace {

using ArchiveTest = VfsTest;

// Writes archives into the fixture's scratch directory and opens names inside them, through
// ReadThroughVfs or, for an explicit archive path, XF_OpenPath. Well-formed archives come from
// WriteArchive; the damaged ones are built byte by byte with Header, AppendEntry and GoodImage and
// listed in HostileCases. Mounted archives are shared state that outlives a single open, so the
// test that keeps replacing res.vtl calls XF_Shutdown before each new image. A failed open shows
// as 0 from XF_OpenPath.
TEST_F(ArchiveTest, NestedArchivesServeTheirEntriesIgnoringCase) {
  WriteArchive("res.vtl", {FileNode("Logo.png", "logo"),
                           ArchiveOf("sub", {FileNode("inner.txt", "inner"),
                                             ArchiveOf("Deeper", {FileNode("x", "deep")})})});
  EXPECT_EQ(ReadThroughVfs("logo.PNG"), "logo");
  EXPECT_EQ(ReadThroughVfs("SUB\\inner.txt"), "inner");
  EXPECT_EQ(ReadThroughVfs("sub\\deeper\\x"), "deep");
  EXPECT_EQ(ReadThroughVfs("sub\\missing"), "<missing>");
  EXPECT_EQ(ReadThroughVfs("logo.png\\x"), "<missing>");  // a plain entry is no archive
  EXPECT_EQ(ReadThroughVfs("sub").substr(0, 4), "XDA ");  // a nested archive also reads as bytes
}

TEST_F(ArchiveTest, EachArchiveIsMountedOnce) {
  WriteArchive("res.vtl", {FileNode("a", "a"), FileNode("b", "b"), ArchiveOf("sub", {FileNode("c", "c")})});
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(ReadThroughVfs("a"), "a");
    EXPECT_EQ(ReadThroughVfs("b"), "b");
    EXPECT_EQ(ReadThroughVfs("sub\\c"), "c");
  }
  // Nine reads went through res.vtl and three of them on into sub, yet the count stays at 2: one
  // for res.vtl, one for the nested sub.
  EXPECT_EQ(XF_MountedCount(), 2);
}

TEST_F(ArchiveTest, ExplicitExtensionsAndEmptyArchives) {
  WriteArchive("res.pak", {FileNode("p", "pak")});
  WriteArchive("empty.vtl", {});
  EXPECT_EQ(XF_OpenPath("res.pak\\p") != 0, true);
  EXPECT_EQ(XF_OpenPath("res\\p"), 0);  // "res" means res.vtl, which is not there
  EXPECT_EQ(XF_OpenPath("empty\\anything"), 0);
  EXPECT_NE(XF_Mount(nullptr, "empty"), nullptr);  // mounts, holds nothing

  char name[XF_MaxPath] = "res";
  ASSERT_TRUE(XF_AddDefaultExt(name, "vtl"));
  EXPECT_STREQ(name, "res.vtl");
  ASSERT_TRUE(XF_AddDefaultExt(name, "vtl"));
  EXPECT_STREQ(name, "res.vtl");
}

TEST_F(ArchiveTest, AnArchiveCutShortServesWhatItHoldsWholeAndSaysSoOnce) {
  // An interrupted copy: the last entry's data is cut off, the directory and
  // the first entry are whole.
  WriteArchive("res.vtl", {FileNode("first.txt", "whole"), FileNode("last.bin", std::string(4000, 'x'))});
  const std::string path = directory_ + "/res.vtl";
  ASSERT_EQ(truncate(path.c_str(), 3000), 0);
  // Static storage lets the lambda below use the vector without a capture. It also outlives the
  // test, so it is cleared in case the test is repeated in one process.
  static std::vector<std::string> lines;
  lines.clear();
  XF_SetProblemReporter([](const char* text) { lines.push_back(text); });
  // The same file reached twice: as "res" in the current folder and by its
  // full name.
  ASSERT_TRUE(XF_SetSearchPath(("res;" + directory_ + "/res").c_str()));
  EXPECT_EQ(ReadThroughVfs("first.txt"), "whole");
  EXPECT_EQ(ReadThroughVfs("last.bin"), "<missing>");
  XF_SetProblemReporter(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "the data archive 'res.vtl' is cut short or damaged: 1 of its 2 entries lies beyond its 3000 "
                      "bytes: that one is not found");
}

TEST_F(ArchiveTest, TheRecordTableHolds256Archives) {
  // Runs to XF_MaxArchives inclusive, one file more than the table has records, so that the last
  // mount fails for want of a record and not of a file.
  for (int i = 0; i <= XF_MaxArchives; ++i) WriteArchive("a" + std::to_string(i) + ".vtl", {FileNode("f", "f")});
  for (int i = 0; i < XF_MaxArchives; ++i) ASSERT_NE(XF_Mount(nullptr, ("a" + std::to_string(i)).c_str()), nullptr) << i;
  EXPECT_EQ(XF_Mount(nullptr, ("a" + std::to_string(XF_MaxArchives)).c_str()), nullptr);
  EXPECT_NE(XF_Mount(nullptr, "a0"), nullptr);  // already mounted ones are still found
}

// Raw archive images for hostile cases.
Bytes Header(std::uint32_t directoryOffset, std::uint32_t count) {
  // Offset and count go in as given, unchecked, so that callers can make them lie. An entry
  // appended next lands at XDA_HeaderSize.
  Bytes image(XDA_HeaderSize);
  XDA_EncodeHeader(XDA_Header{directoryOffset, count}, image.data());
  return image;
}

// Adds one directory entry at the end of the image. The name is copied with its terminator and
// must fit entry.name; offset and size are not checked against the image.
void AppendEntry(Bytes* image, const char* name, std::uint32_t offset, std::uint32_t size, std::uint8_t flags) {
  XF_DirEntry entry{};
  std::memcpy(entry.name, name, std::strlen(name) + 1);
  entry.offset = offset;
  entry.size = size;
  entry.flags = flags;
  const std::size_t at = image->size();
  image->resize(at + XDA_EntrySize);
  XDA_EncodeEntry(entry, image->data() + at);
}

// One entry "f" with four bytes of data right after the directory.
Bytes GoodImage() {
  Bytes image = Header(XDA_HeaderSize, 1);
  AppendEntry(&image, "f", XDA_HeaderSize + XDA_EntrySize, 4, 0);
  // Through std::string the loop sees four characters; the bare literal would add its terminator
  // as a fifth byte.
  for (char c : std::string("data")) image.push_back(static_cast<std::uint8_t>(c));
  return image;
}

struct HostileCase {
  const char* label;
  Bytes image;
  std::string path;  // opened through the archive res.vtl
};

// Cases copied from GoodImage have one thing spoiled, so a refusal can be put down to that. The
// others build a correct header whose one entry lies.
std::vector<HostileCase> HostileCases() {
  std::vector<HostileCase> cases;
  cases.push_back({"empty file", {}, "res\\f"});
  Bytes truncated = GoodImage();
  truncated.resize(20);
  cases.push_back({"truncated header", truncated, "res\\f"});
  Bytes magic = GoodImage();
  magic[0] = 'Y';
  cases.push_back({"bad magic", magic, "res\\f"});
  Bytes version = GoodImage();
  version[4] = 2;
  cases.push_back({"bad major version", version, "res\\f"});
  Bytes minor = GoodImage();
  minor[5] = 1;
  cases.push_back({"bad minor version", minor, "res\\f"});
  Bytes beyond = GoodImage();
  WriteLittleEndian32(beyond.data() + 10, 1000);
  cases.push_back({"directory beyond the end", beyond, "res\\f"});
  Bytes wrapping = GoodImage();
  // Added to the size of one entry in 32 bits, this offset passes zero and comes out as
  // XDA_EntrySize - 16, which would look like a place inside the file.
  WriteLittleEndian32(wrapping.data() + 10, 0xFFFFFFF0u);
  cases.push_back({"directory offset wrapping around", wrapping, "res\\f"});
  Bytes huge = GoodImage();
  WriteLittleEndian32(huge.data() + 14, 0x7FFFFFFFu);
  cases.push_back({"huge entry count", huge, "res\\f"});
  Bytes cut = GoodImage();
  cut.resize(XDA_HeaderSize + 40);
  cases.push_back({"directory cut short", cut, "res\\f"});

  Bytes dataBeyond = Header(XDA_HeaderSize, 1);
  AppendEntry(&dataBeyond, "f", XDA_HeaderSize + XDA_EntrySize, 4000, 0);
  cases.push_back({"entry data beyond the end", dataBeyond, "res\\f"});
  Bytes offsetWraps = Header(XDA_HeaderSize, 1);
  // 0xFFFFFFFC + 8 is 4 in 32 bits, so a check of the sum alone would accept it.
  AppendEntry(&offsetWraps, "f", 0xFFFFFFFCu, 8, 0);
  cases.push_back({"entry offset + size wrapping", offsetWraps, "res\\f"});

  Bytes noTerminator = Header(XDA_HeaderSize, 1);
  // AppendEntry copies a terminator, so the name field is overwritten afterwards, up to its last
  // byte. Offset and size describe an empty range at the end of the image, which leaves the name
  // as the one thing wrong.
  AppendEntry(&noTerminator, "", XDA_HeaderSize + XDA_EntrySize, 0, 0);
  std::memset(noTerminator.data() + XDA_HeaderSize, 'f', XDA_NameSize);
  cases.push_back({"name without terminator", noTerminator, std::string("res\\") + std::string(XDA_NameSize, 'f')});

  Bytes selfNested = Header(XDA_HeaderSize, 1);
  // The entry spans the whole image from offset 0, so its data is again an archive with an entry
  // "self", and the nesting has no bottom.
  AppendEntry(&selfNested, "self", 0, XDA_HeaderSize + XDA_EntrySize, XDA_FlagArchive);
  cases.push_back({"entry naming its own archive", selfNested, "res\\self\\self\\self\\self"});

  // The image is sound here and the path is at fault: "f" lacks XDA_FlagArchive.
  Bytes notArchive = GoodImage();
  cases.push_back({"plain entry used as archive", notArchive, "res\\f\\f"});
  return cases;
}

TEST_F(ArchiveTest, HostileArchivesAreNotFound) {
  for (const HostileCase& c : HostileCases()) {
    // Without this the archive mounted for the previous case could still answer for res.vtl.
    XF_Shutdown();
    WriteBytes("res.vtl", c.image);
    EXPECT_EQ(XF_OpenPath(c.path.c_str()), 0) << c.label;
  }
  XF_Shutdown();
  WriteBytes("res.vtl", GoodImage());
  EXPECT_EQ(ReadThroughVfs("f"), "data");  // the baseline the cases were made from is fine
}

// Host paths separate folders with '/', which is no archive separator: a
// rootpath such as /srv/show/data is one component, and its archive is
// /srv/show/data.vtl.
TEST_F(ArchiveTest, ARootpathWithFoldersFindsItsArchiveBesideIt) {
  WriteFile("elsewhere/plain.txt", "plain");
  WriteArchive("elsewhere.vtl", {FileNode("packed.txt", "packed")});
  const std::string root = directory_ + "/elsewhere";
  ASSERT_TRUE(XF_SetSearchPath(root.c_str()));
  EXPECT_EQ(ReadThroughVfs("plain.txt"), "plain");
  EXPECT_EQ(ReadThroughVfs("packed.txt"), "packed");
}

}  // namespace
