// Reads, seeks and handles, for plain files and archive entries alike.
#include <cstdint>
#include <string>
#include <vector>

#include "vfs/xfile.h"
#include "vfs_fixture.h"

namespace {

// Runs each TEST_P twice, with the parameter true for an archive entry and false for a plain file,
// so both kinds must keep the same rules for reads, seeks and positions.
class FileHandleTest : public VfsTest, public ::testing::WithParamInterface<bool> {
 protected:
  // Opens a ten-byte file "0123456789", as a plain file or as the middle
  // entry of an archive whose neighbours hold other bytes.
  int OpenTenBytes() {
    if (GetParam()) {
      WriteArchive("res.vtl", {FileNode("before", "AAAA"), FileNode("ten.bin", "0123456789"), FileNode("z", "ZZZZ")});
    } else {
      WriteFile("res/ten.bin", "0123456789");
    }
    return XF_Open("ten.bin");
  }
};

TEST_P(FileHandleTest, ReadsStopAtTheEndWithoutPartialReads) {
  const int handle = OpenTenBytes();
  ASSERT_NE(handle, 0);
  char buffer[16] = {};
  // A read of zero bytes counts as a failure, and one byte too many fails as a whole: the position
  // is still 0 afterwards.
  EXPECT_FALSE(XF_Read(buffer, 0, handle));
  EXPECT_FALSE(XF_Read(buffer, 11, handle));
  EXPECT_EQ(XF_Tell(handle), 0);
  ASSERT_TRUE(XF_Read(buffer, 10, handle));  // exactly up to the end
  EXPECT_EQ(std::string(buffer, 10), "0123456789");
  EXPECT_FALSE(XF_Read(buffer, 1, handle));  // never into the neighbour
  EXPECT_EQ(XF_Tell(handle), 10);
  EXPECT_TRUE(XF_Close(handle));
  EXPECT_FALSE(XF_Close(handle));
}

TEST_P(FileHandleTest, SeeksStayInsideTheFile) {
  const int handle = OpenTenBytes();
  ASSERT_NE(handle, 0);
  char byte = 0;
  // Position 10, just behind the last byte, is a valid place to seek to although nothing can be
  // read there. Position 11 is refused and leaves the handle where it was.
  EXPECT_TRUE(XF_Seek(handle, 10));
  EXPECT_EQ(XF_Tell(handle), 10);
  EXPECT_FALSE(XF_Read(&byte, 1, handle));
  EXPECT_FALSE(XF_Seek(handle, 11));
  EXPECT_EQ(XF_Tell(handle), 10);

  EXPECT_TRUE(XF_Seek(handle, 3));
  ASSERT_TRUE(XF_Read(&byte, 1, handle));
  EXPECT_EQ(byte, '3');

  struct FromEnd {
    int back;
    bool ok;
    int position;  // expected afterwards
  };
  // The order matters, because a refused seek must keep the position of the case before it. Going
  // back 4 from 10 gives 6; 11 would land at -1 and -1 at 11, so both fail and 6 remains, which
  // the read of '6' confirms.
  const FromEnd cases[] = {{0, true, 10}, {10, true, 0}, {4, true, 6}, {11, false, 6}, {-1, false, 6}};
  for (const FromEnd& c : cases) {
    EXPECT_EQ(XF_SeekFromEnd(handle, c.back), c.ok) << c.back;
    EXPECT_EQ(XF_Tell(handle), c.position) << c.back;
  }
  ASSERT_TRUE(XF_Read(&byte, 1, handle));
  EXPECT_EQ(byte, '6');
  XF_Close(handle);
}

INSTANTIATE_TEST_SUITE_P(PlainAndArchived, FileHandleTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) { return param.param ? "Archived" : "Plain"; });

// Bytes come back sign-extended: 0x80 as -128 and 0xFF as -1, the same value as a failure. Only
// the position tells them apart: it ends at 3, so the 0xFF was consumed and the read past the end
// moved nothing.
TEST_F(VfsTest, ReadByteIsSignedAndFailsAsMinusOne) {
  WriteBytes("res/bytes.bin", {0x41, 0xFF, 0x80});
  const int handle = XF_Open("bytes.bin");
  ASSERT_NE(handle, 0);
  EXPECT_EQ(XF_ReadByte(handle), 0x41);
  EXPECT_EQ(XF_ReadByte(handle), -1);  // 0xFF reads like a failure
  EXPECT_EQ(XF_ReadByte(handle), -128);
  EXPECT_EQ(XF_ReadByte(handle), -1);  // past the end
  EXPECT_EQ(XF_Tell(handle), 3);
  EXPECT_EQ(XF_ReadByte(0), -1);
  XF_Close(handle);
}

TEST_F(VfsTest, InvalidHandlesFailEveryOperation) {
  char byte;
  // No file is open here, so 1 and 128 are handles within the table but unused, while the others
  // lie outside it. XF_Tell answers 0 for them, which looks like the start of a file.
  for (int handle : {0, -1, 1, 128, 129, 1000}) {
    EXPECT_FALSE(XF_Read(&byte, 1, handle)) << handle;
    EXPECT_FALSE(XF_Seek(handle, 0)) << handle;
    EXPECT_FALSE(XF_SeekFromEnd(handle, 0)) << handle;
    EXPECT_EQ(XF_Tell(handle), 0) << handle;
    EXPECT_EQ(XF_ReadByte(handle), -1) << handle;
    EXPECT_FALSE(XF_Close(handle)) << handle;
  }
  EXPECT_EQ(XF_Open(nullptr), 0);
  EXPECT_EQ(XF_OpenPath(nullptr), 0);
}

TEST_F(VfsTest, The129thOpenFailsAndHandlesAreReusedLowestFirst) {
  WriteFile("res/f", "f");
  std::vector<int> handles;
  for (int i = 0; i < XF_MaxOpenFiles; ++i) handles.push_back(XF_Open("f"));
  for (int i = 0; i < XF_MaxOpenFiles; ++i) ASSERT_EQ(handles[i], i + 1);
  EXPECT_EQ(XF_Open("f"), 0);
  ASSERT_TRUE(XF_Close(57));
  // Closed after 57 yet handed out before it: slots are reused by lowest number, not in the order
  // they were freed.
  ASSERT_TRUE(XF_Close(12));
  EXPECT_EQ(XF_Open("f"), 12);
  EXPECT_EQ(XF_Open("f"), 57);
}

}  // namespace

namespace {

// Small reads come from a read-ahead buffer and large ones straight from the
// file; a long mixed sequence of seeks and reads of every size must see
// exactly the file's bytes, for two entries of one archive read in turns.
TEST_F(VfsTest, MixedReadsAndSeeksSeeExactlyTheFilesBytes) {
  std::string first, second;
  for (int i = 0; i < 20000; ++i) {
    // i * 31 alone repeats every 256 bytes; the added i >> 8 shifts each block by one, so byte 256
    // is 1 where byte 0 is 0. A read that is off by whole blocks therefore shows.
    first += static_cast<char>(i * 31 + (i >> 8));
    second += static_cast<char>(i * 17 + 5);
  }
  WriteArchive("res.vtl", {FileNode("first", first), FileNode("second", second)});
  const int handles[2] = {XF_Open("first"), XF_Open("second")};
  const std::string* contents[2] = {&first, &second};
  ASSERT_NE(handles[0], 0);
  ASSERT_NE(handles[1], 0);

  // The fixed seed makes every run take the same steps, so a reported step number can be
  // reproduced. The low bits of such a generator repeat quickly, hence the shift by 8.
  std::uint32_t state = 12345;
  auto next = [&state](std::uint32_t limit) {
    state = state * 214013u + 2531011u;
    return (state >> 8) % limit;
  };
  std::vector<char> buffer(9000);
  for (int step = 0; step < 3000; ++step) {
    // Alternating between two entries of the same archive shows up a read that relies on the place
    // the other handle left behind.
    const int which = step % 2;
    const int handle = handles[which];
    const std::string& expected = *contents[which];
    if (next(4) == 0) {
      // The limit of 20001 yields 0 to 20000, so the end of the file is among the targets.
      ASSERT_TRUE(XF_Seek(handle, next(20001)));
    }
    const unsigned position = static_cast<unsigned>(XF_Tell(handle));
    // About a third of the reads ask for up to 9000 bytes, the size of the buffer, and the rest
    // for up to 64.
    const unsigned count = next(3) == 0 ? 1 + next(9000) : 1 + next(64);
    // From position 19950, 64 bytes would end at 20014, past the 20000 there are; such a read must
    // fail and keep its position.
    const bool fits = position + count <= expected.size();
    ASSERT_EQ(XF_Read(buffer.data(), count, handle), fits) << "step " << step;
    if (fits) {
      ASSERT_EQ(std::string(buffer.data(), count), expected.substr(position, count)) << "step " << step;
      ASSERT_EQ(static_cast<unsigned>(XF_Tell(handle)), position + count);
    } else {
      ASSERT_EQ(static_cast<unsigned>(XF_Tell(handle)), position);
    }
  }
  XF_Close(handles[0]);
  XF_Close(handles[1]);
}

}  // namespace
