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

// Reads a whole regular file of at most 4 GiB; false with the reason (a
// folder, a device, a pipe, a larger file, the system's own).
bool ReadWholeFile(const std::string& path, Bytes* data, std::string* reason);

// Builds the archive image of `folder`'s contents: files become entries,
// subfolders nested archives (flag bit 0). Entries are sorted by name so the
// image is the same on every run. False with a message in `error` for a name
// that does not fit (over 43 characters, or any fault FindNameFaults names),
// an unreadable file, or an image beyond 4 GiB. Messages read "path: reason".
bool BuildArchiveFromFolder(const std::string& folder, Bytes* image, std::string* error);

// Builds the image of a node's children.
bool BuildArchiveImage(const std::vector<ArchiveNode>& children, Bytes* image, std::string* error);

// Parses an archive image into a tree, checking every offset, count and size
// against the image. False with a message naming the first fault.
// Entry names are taken as they stand: FindNameFaults judges them.
bool ParseArchiveImage(const Bytes& image, std::vector<ArchiveNode>* children, std::string* error);

// Every entry of the tree, at any depth, whose name the file system and a
// folder cannot both serve: an empty name, "." or "..", a name holding '/' or
// '\', and a name equal to an earlier entry's, exactly or ignoring letter
// case (whether file or nested archive). The file system serves the first
// entry of a name and never the later ones; a folder would keep only one.
// One message per faulty entry, naming its path inside `where`, in
// directory order; empty when every name is sound.
std::vector<std::string> FindNameFaults(const std::vector<ArchiveNode>& children, const std::string& where);
