// The host's folder functions the data tools stand on: what a path names,
// listing, removing a tree, a fresh folder and replacing by rename. Each test
// works in a scratch folder of its own and checks the outcome with
// std::filesystem, not with the functions under test.
#include "platform/host.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

class HostFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "host_test_XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so it needs a writable buffer. root_ is set after
    // the check and stays empty if no folder was made.
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    // The error_code overload reports through its argument, so a failed clean-up does not throw
    // out of TearDown.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // An empty name gives the scratch folder itself, which is how Names("") lists the top level.
  std::string At(const std::string& name) const { return root_ + "/" + name; }

  // Missing parent folders are made on the way, so a nested name needs no set-up. The temporary
  // stream closes at the end of its statement, so the contents are written out on return.
  void Write(const std::string& name, const std::string& contents) const {
    fs::create_directories(fs::path(At(name)).parent_path());
    std::ofstream(At(name), std::ios::binary) << contents;
  }

  // A missing file reads as an empty string, so a match with non-empty contents also proves that
  // the file exists.
  std::string Read(const std::string& name) const {
    std::ifstream in(At(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The names in a folder, sorted, as std::filesystem sees them.
  std::vector<std::string> Names(const std::string& name) const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(At(name))) {
      names.push_back(entry.path().filename().string());
    }
    // directory_iterator promises no order, so the names are sorted to compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string root_;
};

TEST_F(HostFolderTest, KindOfPathFollowsLinksAndNamesWhatIsThere) {
  Write("file", "x");
  fs::create_directory(At("folder"));
  fs::create_symlink(At("file"), At("link to file"));
  fs::create_directory_symlink(At("folder"), At("link to folder"));
  fs::create_symlink(At("nowhere"), At("dangling link"));
  // A FIFO exists but is neither a regular file nor a folder.
  ASSERT_EQ(mkfifo(At("pipe").c_str(), 0600), 0);

  struct Case {
    const char* name;
    host::PathKind kind;
  };
  const Case cases[] = {
      {"file", host::PathKind::File},
      {"folder", host::PathKind::Directory},
      {"link to file", host::PathKind::File},
      {"link to folder", host::PathKind::Directory},
      {"pipe", host::PathKind::Other},
      {"missing", host::PathKind::Missing},
      {"dangling link", host::PathKind::Missing},
      {"file/below a file", host::PathKind::Missing},
  };
  // The last case looks up a name below a regular file. The system reports that as ENOTDIR, not
  // ENOENT, and it still has to count as Missing.
  for (const Case& c : cases) {
    EXPECT_EQ(host::KindOfPath(At(c.name)), c.kind) << c.name;
  }
  // Cleared first, so the ENOENT checked below comes from this call and not from the cases above.
  errno = 0;
  EXPECT_EQ(host::KindOfPath(At("missing")), host::PathKind::Missing);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(HostFolderTest, ListFolderGivesEveryNameButDotAndDotDot) {
  Write("list/plain.txt", "");
  Write("list/.hidden", "");
  Write("list/Grüße χ.png", "");
  Write("list/sub/deeper.txt", "");

  std::vector<std::string> names = {"kept"};
  ASSERT_TRUE(host::ListFolder(At("list"), &names));
  // Strings compare by bytes: '.' sorts before 'G', and 'G' before the lower-case names.
  std::sort(names.begin(), names.end());
  // Appended to what was there; the nested file is not a name of this folder.
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", "Grüße χ.png", "kept", "plain.txt", "sub"}));

  fs::create_directory(At("empty"));
  names.clear();
  ASSERT_TRUE(host::ListFolder(At("empty"), &names));
  EXPECT_TRUE(names.empty());
}

TEST_F(HostFolderTest, ListFolderFailsWithTheReasonAndLeavesTheNames) {
  Write("file", "x");
  struct Case {
    const char* name;
    int error;
  };
  const Case cases[] = {{"missing", ENOENT}, {"missing/below", ENOENT}, {"file", ENOTDIR}};
  for (const Case& c : cases) {
    // Made anew for each case, so one failed call cannot hide what another did to the list.
    std::vector<std::string> names = {"kept"};
    errno = 0;
    EXPECT_FALSE(host::ListFolder(At(c.name), &names)) << c.name;
    EXPECT_EQ(errno, c.error) << c.name;
    EXPECT_EQ(names, std::vector<std::string>{"kept"}) << c.name;
  }
}

TEST_F(HostFolderTest, RemoveTreeRemovesEverythingBelowButNeverFollowsALink) {
  Write("outside/precious.txt", "keep me");
  Write("tree/a.txt", "a");
  Write("tree/sub/deeper/b.bin", std::string(70000, 'b'));
  fs::create_directory(At("tree/empty"));
  // A removal that went through this link would delete precious.txt, which lies outside the tree.
  fs::create_directory_symlink(At("outside"), At("tree/sub/link to outside"));
  fs::create_symlink(At("outside/precious.txt"), At("tree/link to file"));

  EXPECT_TRUE(host::RemoveTree(At("tree")));
  // symlink_status does not follow links, so even a dangling link left at this path would be
  // noticed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(At("tree"))));
  EXPECT_EQ(Read("outside/precious.txt"), "keep me");

  // A lone file, and a path that is already gone.
  Write("single", "x");
  EXPECT_TRUE(host::RemoveTree(At("single")));
  EXPECT_FALSE(fs::exists(At("single")));
  // A path that is not there counts as success: the wanted state is already reached.
  EXPECT_TRUE(host::RemoveTree(At("never was")));
  EXPECT_EQ(Names(""), std::vector<std::string>{"outside"});
}

TEST_F(HostFolderTest, MakeUniqueDirectoryMakesANewFolderAsMakeDirectoryWould) {
  std::string first, second;
  ASSERT_TRUE(host::MakeUniqueDirectory(At("out.part"), &first));
  // Same base name while the first folder still exists, so the second call has to find another
  // name.
  ASSERT_TRUE(host::MakeUniqueDirectory(At("out.part"), &second));
  EXPECT_NE(first, second);
  for (const std::string& made : {first, second}) {
    // rfind with position 0 tests for a prefix; the next line adds that exactly six characters
    // follow it.
    EXPECT_EQ(made.rfind(At("out.part"), 0), 0u) << made;
    EXPECT_EQ(made.size(), At("out.part").size() + 6) << made;
    EXPECT_TRUE(fs::is_directory(made)) << made;
    EXPECT_TRUE(fs::is_empty(made)) << made;
  }

  // Not the private mode of a temporary folder: the one a plain folder gets.
  ASSERT_TRUE(host::MakeDirectory(At("plain")));
  // st_mode holds the file type and the permission bits. Comparing with a plain folder instead of
  // a fixed number keeps the test independent of the umask it runs under.
  struct stat plain, unique;
  ASSERT_EQ(stat(At("plain").c_str(), &plain), 0);
  ASSERT_EQ(stat(first.c_str(), &unique), 0);
  EXPECT_EQ(unique.st_mode, plain.st_mode);

  // A failed call must leave the output string as it was.
  std::string untouched = "untouched";
  errno = 0;
  EXPECT_FALSE(host::MakeUniqueDirectory(At("missing/out.part"), &untouched));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(untouched, "untouched");
}

TEST_F(HostFolderTest, RenameReplacesAFileAndAnEmptyFolder) {
  Write("new.vtl", "new");
  Write("archive.vtl", "old");
  ASSERT_TRUE(host::Rename(At("new.vtl"), At("archive.vtl")));
  EXPECT_EQ(Read("archive.vtl"), "new");
  EXPECT_FALSE(fs::exists(At("new.vtl")));

  Write("staging/a.txt", "a");
  ASSERT_TRUE(host::Rename(At("staging"), At("fresh")));
  EXPECT_EQ(Read("fresh/a.txt"), "a");

  // The first staging folder was renamed away, so this makes a new one that holds just b.txt.
  Write("staging/b.txt", "b");
  fs::create_directory(At("empty"));
  ASSERT_TRUE(host::Rename(At("staging"), At("empty")));
  EXPECT_EQ(Names("empty"), std::vector<std::string>{"b.txt"});
  // Neither source name is left, so the folder was moved and not copied.
  EXPECT_EQ(Names(""), (std::vector<std::string>{"archive.vtl", "empty", "fresh"}));
}

TEST_F(HostFolderTest, RenameRefusesAndLeavesBothInPlace) {
  Write("staging/a.txt", "a");
  Write("full/kept.txt", "kept");
  Write("file", "file");
  struct Case {
    const char* from;
    const char* to;
  };
  // A folder onto a non-empty folder, a folder onto a file, and a source that does not exist. The
  // reasons differ and the first may be ENOTEMPTY or EEXIST, so the loop asks just for a non-zero
  // errno.
  const Case cases[] = {{"staging", "full"}, {"staging", "file"}, {"missing", "elsewhere"}};
  for (const Case& c : cases) {
    errno = 0;
    EXPECT_FALSE(host::Rename(At(c.from), At(c.to))) << c.from << " -> " << c.to;
    EXPECT_NE(errno, 0) << c.from << " -> " << c.to;
  }
  EXPECT_EQ(Read("staging/a.txt"), "a");
  EXPECT_EQ(Read("full/kept.txt"), "kept");
  EXPECT_EQ(Read("file"), "file");
  // A refused rename must not create its target either.
  EXPECT_FALSE(fs::exists(At("elsewhere")));
}

}  // namespace
