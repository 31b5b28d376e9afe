/*
 * Gives each test a fresh temporary directory to work in, lays out files there, and reads them
 * back through the XF_ calls. Setup must enter the new directory before it sets the relative
 * search path "res", and teardown must leave it before deleting it. The write helpers all end in
 * WriteBytes, while FileNode and ArchiveOf build the trees that WriteArchive packs.
 */
#include "vfs_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "vfs/xfile.h"

void VfsTest::SetUp() {
  char buffer[4096];
  ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
  previousDirectory_ = buffer;
  char pattern[] = "/tmp/vfs-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  directory_ = pattern;
  ASSERT_EQ(chdir(directory_.c_str()), 0);
  XF_Shutdown();
  XF_SetSearchPath("res");
}

void VfsTest::TearDown() {
  XF_Shutdown();
  ASSERT_EQ(chdir(previousDirectory_.c_str()), 0);
  const std::string command = "rm -rf '" + directory_ + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
}

void VfsTest::WriteBytes(const std::string& path, const Bytes& contents) {
  // Creates each parent in turn: "res/a/b.txt" makes "res", then "res/a". The result of mkdir is
  // ignored because a folder may already exist; one that is really lacking makes the stream below
  // fail.
  for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0777);
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(contents.data()), static_cast<std::streamsize>(contents.size()));
  ASSERT_TRUE(out.good()) << path;
}

void VfsTest::WriteFile(const std::string& path, const std::string& contents) {
  WriteBytes(path, Bytes(contents.begin(), contents.end()));
}

void VfsTest::WriteArchive(const std::string& path, const std::vector<ArchiveNode>& children) {
  Bytes image;
  std::string error;
  ASSERT_TRUE(BuildArchiveImage(children, &image, &error)) << error;
  WriteBytes(path, image);
}

std::string VfsTest::ReadThroughVfs(const std::string& name) {
  const int handle = XF_Open(name.c_str());
  // The marker lets a test tell a file that does not open from an empty one, which gives "".
  if (handle == 0) return "<missing>";
  std::string contents;
  char byte;
  while (XF_Read(&byte, 1, handle)) contents += byte;
  XF_Close(handle);
  return contents;
}

ArchiveNode FileNode(const std::string& name, const std::string& contents) {
  ArchiveNode node;
  node.name = name;
  node.data.assign(contents.begin(), contents.end());
  return node;
}

ArchiveNode ArchiveOf(const std::string& name, std::vector<ArchiveNode> children) {
  ArchiveNode node;
  node.name = name;
  node.isArchive = true;
  node.children = std::move(children);
  return node;
}
