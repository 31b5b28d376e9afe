// xdatool: creates, lists, extracts and verifies the show's archive files.
#include <sys/stat.h>

#include <cstdio>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "archive_image.h"

namespace {

const char* const Usage =
    "usage: xdatool create ARCHIVE FOLDER    pack FOLDER's tree (subfolders become nested archives)\n"
    "       xdatool list ARCHIVE             print the archive as a tree with sizes\n"
    "       xdatool extract ARCHIVE FOLDER   unpack into FOLDER (created when missing)\n"
    "       xdatool verify ARCHIVE [FOLDER]  check the archive's structure, and that it holds\n"
    "                                        exactly FOLDER's files when FOLDER is given\n";

bool ReadFile(const std::string& path, Bytes* data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteFile(const std::string& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out.flush());
}

bool LoadArchive(const char* path, std::vector<ArchiveNode>* tree) {
  Bytes image;
  if (!ReadFile(path, &image)) {
    std::fprintf(stderr, "xdatool: cannot read %s\n", path);
    return false;
  }
  std::string error;
  if (!ParseArchiveImage(image, tree, &error)) {
    std::fprintf(stderr, "xdatool: %s: %s\n", path, error.c_str());
    return false;
  }
  return true;
}

std::uint64_t TotalSize(const std::vector<ArchiveNode>& nodes) {
  std::uint64_t total = 0;
  for (const ArchiveNode& node : nodes) total += node.isArchive ? TotalSize(node.children) : node.data.size();
  return total;
}

void PrintTree(const std::vector<ArchiveNode>& nodes, const std::string& indent) {
  for (const ArchiveNode& node : nodes) {
    if (node.isArchive) {
      std::printf("%s%s\\  (archive, %zu entries, %llu bytes of files)\n", indent.c_str(), node.name.c_str(),
                  node.children.size(), static_cast<unsigned long long>(TotalSize(node.children)));
      PrintTree(node.children, indent + "  ");
    } else {
      std::printf("%s%s  %zu\n", indent.c_str(), node.name.c_str(), node.data.size());
    }
  }
}

// Entry names come from the archive, so they must never climb out of the
// folder being written or name a path of their own.
bool IsSafeName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos;
}

bool Extract(const std::vector<ArchiveNode>& nodes, const std::string& folder) {
  if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "xdatool: cannot create folder %s\n", folder.c_str());
    return false;
  }
  for (const ArchiveNode& node : nodes) {
    if (!IsSafeName(node.name)) {
      std::fprintf(stderr, "xdatool: refusing entry name \"%s\"\n", node.name.c_str());
      return false;
    }
    const std::string path = folder + "/" + node.name;
    if (node.isArchive ? !Extract(node.children, path) : !WriteFile(path, node.data)) {
      if (!node.isArchive) std::fprintf(stderr, "xdatool: cannot write %s\n", path.c_str());
      return false;
    }
  }
  return true;
}

// Compares the archive's tree with the folder's, as `create` would pack it.
bool SameTree(const std::vector<ArchiveNode>& archived, const std::vector<ArchiveNode>& folder, const std::string& where) {
  bool same = archived.size() == folder.size();
  if (!same) std::fprintf(stderr, "xdatool: %s: %zu entries, folder has %zu\n", where.c_str(), archived.size(), folder.size());
  for (std::size_t i = 0; same && i < archived.size(); ++i) {
    const ArchiveNode& a = archived[i];
    const ArchiveNode& f = folder[i];
    const std::string path = where + "\\" + f.name;
    if (a.name != f.name || a.isArchive != f.isArchive) {
      std::fprintf(stderr, "xdatool: %s: archive has %s\n", path.c_str(), a.name.c_str());
      same = false;
    } else if (a.isArchive) {
      same = SameTree(a.children, f.children, path);
    } else if (a.data != f.data) {
      std::fprintf(stderr, "xdatool: %s: contents differ\n", path.c_str());
      same = false;
    }
  }
  return same;
}

int Create(const char* archivePath, const char* folder) {
  Bytes image;
  std::string error;
  if (!BuildArchiveFromFolder(folder, &image, &error)) {
    std::fprintf(stderr, "xdatool: %s\n", error.c_str());
    return 1;
  }
  // Write beside the target and rename, so a failed run never leaves a
  // half-written archive where the show would find it.
  const std::string temporary = std::string(archivePath) + ".tmp";
  if (!WriteFile(temporary, image) || std::rename(temporary.c_str(), archivePath) != 0) {
    std::remove(temporary.c_str());
    std::fprintf(stderr, "xdatool: cannot write %s\n", archivePath);
    return 1;
  }
  return 0;
}

int Verify(const char* archivePath, const char* folder) {
  std::vector<ArchiveNode> tree;
  if (!LoadArchive(archivePath, &tree)) return 1;
  if (folder) {
    Bytes image;
    std::string error;
    std::vector<ArchiveNode> expected;
    if (!BuildArchiveFromFolder(folder, &image, &error) || !ParseArchiveImage(image, &expected, &error)) {
      std::fprintf(stderr, "xdatool: %s\n", error.c_str());
      return 1;
    }
    if (!SameTree(tree, expected, "archive")) return 1;
  }
  std::printf("%s: ok\n", archivePath);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "--help" || command == "-h") {
    std::fputs(Usage, stdout);
    return 0;
  }
  if (command == "create" && argc == 4) return Create(argv[2], argv[3]);
  if (command == "list" && argc == 3) {
    std::vector<ArchiveNode> tree;
    if (!LoadArchive(argv[2], &tree)) return 1;
    PrintTree(tree, "");
    return 0;
  }
  if (command == "extract" && argc == 4) {
    std::vector<ArchiveNode> tree;
    return LoadArchive(argv[2], &tree) && Extract(tree, argv[3]) ? 0 : 1;
  }
  if (command == "verify" && (argc == 3 || argc == 4)) return Verify(argv[2], argc == 4 ? argv[3] : nullptr);
  std::fputs(Usage, stderr);
  return 2;
}
