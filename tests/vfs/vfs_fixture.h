#pragma once
// A scratch directory that becomes the current directory for one test, with
// helpers to lay out plain files and archives in it. The file system's tables
// are reset before and after every test.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "archive_image.h"

class VfsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes `contents` to `path` (relative, '/'-separated), creating folders.
  void WriteFile(const std::string& path, const std::string& contents);
  void WriteBytes(const std::string& path, const Bytes& contents);
  // Packs the given tree into an archive file at `path`.
  void WriteArchive(const std::string& path, const std::vector<ArchiveNode>& children);

  // Reads the whole file behind `name` through XF_Open; "<missing>" when it
  // does not open.
  static std::string ReadThroughVfs(const std::string& name);

  std::string directory_;
  std::string previousDirectory_;
};

ArchiveNode FileNode(const std::string& name, const std::string& contents);
ArchiveNode ArchiveOf(const std::string& name, std::vector<ArchiveNode> children);
