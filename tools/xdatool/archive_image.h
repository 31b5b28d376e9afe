#pragma once
// Building and reading whole archive images in memory, for the archive tool.
// The file system itself never loads an archive whole; the tool does, since
// it creates, lists, extracts and verifies archives of a few megabytes.
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// One node of an archive's tree: a file, or a nested archive with children.
struct ArchiveNode {
  std::string name;
  bool isArchive = false;
  Bytes data;                          // files only
  std::vector<ArchiveNode> children;   // nested archives only
};

// Builds the archive image of `folder`'s contents: files become entries,
// subfolders nested archives (flag bit 0). Entries are sorted by name so the
// image is the same on every run. False with a message in `error` for a name
// that does not fit (over 43 characters, or two names equal ignoring case),
// an unreadable file, or an image beyond 4 GiB.
bool BuildArchiveFromFolder(const std::string& folder, Bytes* image, std::string* error);

// Builds the image of a node's children.
bool BuildArchiveImage(const std::vector<ArchiveNode>& children, Bytes* image, std::string* error);

// Parses an archive image into a tree, checking every offset, count, size and
// name against the image. False with a message naming the first fault.
bool ParseArchiveImage(const Bytes& image, std::vector<ArchiveNode>* children, std::string* error);
