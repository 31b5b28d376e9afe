// xdatool: creates, lists, extracts and verifies the show's archive files.
//
// The file system serves the first entry of a name (ignoring letter case) and
// never a later one, so an archive whose names clash, or that a folder could
// not hold (empty, ".", "..", '/' or '\'), reads differently in the show and
// in a folder. `verify` names every such entry and fails; `extract` refuses
// the archive before writing anything, and otherwise unpacks into a staging
// folder that only becomes FOLDER once everything is written.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "archive_image.h"
#include "platform/host.h"

namespace {

const char* const Usage =
    "usage: xdatool create ARCHIVE FOLDER    pack FOLDER's tree (subfolders become nested archives)\n"
    "       xdatool list ARCHIVE             print the archive as a tree with sizes\n"
    "       xdatool extract ARCHIVE FOLDER   unpack into FOLDER, which must be missing or empty\n"
    "       xdatool verify ARCHIVE [FOLDER]  check the archive's structure and names, and that it\n"
    "                                        holds exactly FOLDER's files when FOLDER is given\n"
    "       xdatool --help | --version\n"
    "Exit status: 0 on success, 1 on a failure (with a message on stderr), 2 on bad usage.\n";

void Fail(const std::string& file, const std::string& reason) {
  std::fprintf(stderr, "xdatool: %s: %s\n", file.c_str(), reason.c_str());
}

// A message that already names its file ("path: reason").
void Fail(const std::string& message) { std::fprintf(stderr, "xdatool: %s\n", message.c_str()); }

int BadUsage(const std::string& problem) {
  if (!problem.empty()) Fail(problem);
  std::fputs(Usage, stderr);
  return 2;
}

// False with errno set to the reason; a failed write leaves no file.
bool WriteFile(const std::string& path, const Bytes& data) {
  std::FILE* file = host::OpenFile(path, "wb");
  if (!file) return false;
  bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), file) == data.size();
  int reason = errno;
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    reason = errno;
  }
  if (!ok) {
    host::RemoveFile(path);
    errno = reason;
  }
  return ok;
}

bool LoadArchive(const char* path, std::vector<ArchiveNode>* tree) {
  Bytes image;
  std::string reason;
  if (!ReadWholeFile(path, &image, &reason)) {
    Fail(path, reason);
    return false;
  }
  std::string error;
  if (!ParseArchiveImage(image, tree, &error)) {
    Fail(path, error);
    return false;
  }
  return true;
}

// Prints every name fault; true when there is none.
bool NamesAreSound(const char* path, const std::vector<ArchiveNode>& tree) {
  const std::vector<std::string> faults = FindNameFaults(tree, path);
  for (const std::string& fault : faults) Fail(fault);
  return faults.empty();
}

std::uint64_t TotalSize(const std::vector<ArchiveNode>& nodes) {
  std::uint64_t total = 0;
  for (const ArchiveNode& node : nodes) total += node.isArchive ? TotalSize(node.children) : node.data.size();
  return total;
}

// Stops at the first line that cannot be written.
void PrintTree(const std::vector<ArchiveNode>& nodes, const std::string& indent) {
  for (const ArchiveNode& node : nodes) {
    if (host::OutputFailed()) return;
    if (node.isArchive) {
      std::printf("%s%s\\  (archive, %zu entries, %llu bytes of files)\n", indent.c_str(), node.name.c_str(),
                  node.children.size(), static_cast<unsigned long long>(TotalSize(node.children)));
      PrintTree(node.children, indent + "  ");
    } else {
      std::printf("%s%s  %zu\n", indent.c_str(), node.name.c_str(), node.data.size());
    }
  }
}

// Writes the tree below `folder`, which exists; the names were checked.
bool WriteTree(const std::vector<ArchiveNode>& nodes, const std::string& folder) {
  for (const ArchiveNode& node : nodes) {
    const std::string path = folder + "/" + node.name;
    if (node.isArchive ? !host::MakeDirectory(path) : !WriteFile(path, node.data)) {
      Fail(path, std::strerror(errno));
      return false;
    }
    if (node.isArchive && !WriteTree(node.children, path)) return false;
  }
  return true;
}

bool IsEmptyFolderOrMissing(const std::string& folder) {
  std::vector<std::string> names;
  if (!host::ListFolder(folder, &names)) return errno == ENOENT;
  return names.empty();
}

int Extract(const char* archivePath, std::string folder) {
  std::vector<ArchiveNode> tree;
  if (!LoadArchive(archivePath, &tree) || !NamesAreSound(archivePath, tree)) return 1;
  while (folder.size() > 1 && host::IsSeparator(folder.back())) folder.pop_back();
  if (!IsEmptyFolderOrMissing(folder)) {
    Fail(folder, "exists and is not an empty folder");
    return 1;
  }
  // Staged beside FOLDER, so that renaming it into place is one step and a
  // failure part-way leaves nothing behind.
  std::string staging;
  if (!host::MakeUniqueDirectory(folder + ".part", &staging)) {
    Fail(folder + ".partXXXXXX", std::strerror(errno));
    return 1;
  }
  if (!WriteTree(tree, staging)) {
    host::RemoveTree(staging);
    return 1;
  }
  if (!host::Rename(staging, folder)) {
    Fail(folder, std::strerror(errno));
    host::RemoveTree(staging);
    return 1;
  }
  return 0;
}

// Compares the archive's tree with the folder's, as `create` would pack it.
bool SameTree(const std::vector<ArchiveNode>& archived, const std::vector<ArchiveNode>& folder, const std::string& where) {
  bool same = archived.size() == folder.size();
  if (!same) Fail(where, std::to_string(archived.size()) + " entries, the folder has " + std::to_string(folder.size()));
  for (std::size_t i = 0; same && i < archived.size(); ++i) {
    const ArchiveNode& a = archived[i];
    const ArchiveNode& f = folder[i];
    const std::string path = where + "\\" + f.name;
    if (a.name != f.name || a.isArchive != f.isArchive) {
      Fail(path, "the archive has " + a.name + " here");
      same = false;
    } else if (a.isArchive) {
      same = SameTree(a.children, f.children, path);
    } else if (a.data != f.data) {
      Fail(path, "contents differ");
      same = false;
    }
  }
  return same;
}

int Create(const char* archivePath, const char* folder) {
  Bytes image;
  std::string error;
  if (!BuildArchiveFromFolder(folder, &image, &error)) {
    Fail(error);
    return 1;
  }
  // Through a new file of our own beside the target, renamed over it once
  // complete: a failed run never leaves a half-written archive where the
  // show would find it, never writes through a link planted beside it, and
  // never replaces a device or pipe.
  std::string reason;
  if (!host::WriteFileAtomically(archivePath, image.data(), image.size(), &reason)) {
    Fail(archivePath, reason);
    return 1;
  }
  return 0;
}

int Verify(const char* archivePath, const char* folder) {
  std::vector<ArchiveNode> tree;
  if (!LoadArchive(archivePath, &tree)) return 1;
  bool ok = NamesAreSound(archivePath, tree);
  if (folder) {
    Bytes image;
    std::string error;
    std::vector<ArchiveNode> expected;
    if (!BuildArchiveFromFolder(folder, &image, &error) || !ParseArchiveImage(image, &expected, &error)) {
      Fail(error);
      return 1;
    }
    ok = SameTree(tree, expected, archivePath) && ok;
  }
  if (!ok) return 1;
  std::printf("%s: ok\n", archivePath);
  return 0;
}

int List(const char* archivePath) {
  std::vector<ArchiveNode> tree;
  if (!LoadArchive(archivePath, &tree)) return 1;
  PrintTree(tree, "");
  return 0;
}

int Run(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (argc == 2 && (command == "--help" || command == "-h")) {
    std::fputs(Usage, stdout);
    return 0;
  }
  if (argc == 2 && command == "--version") {
    std::printf("xdatool (Grelbit) %s\n", GRELBIT_VERSION);
    return 0;
  }
  const int files = argc - 2;
  if (command == "create" || command == "extract") {
    if (files != 2) return BadUsage(command + " takes an archive and a folder");
    return command == "create" ? Create(argv[2], argv[3]) : Extract(argv[2], argv[3]);
  }
  if (command == "list") {
    if (files != 1) return BadUsage("list takes one archive");
    return List(argv[2]);
  }
  if (command == "verify") {
    if (files != 1 && files != 2) return BadUsage("verify takes an archive and, optionally, a folder");
    return Verify(argv[2], files == 2 ? argv[3] : nullptr);
  }
  return BadUsage(command.empty() ? "" : "unknown command " + command);
}

}  // namespace

int main(int argc, char** argv) {
  host::PrepareProcess(&argc, &argv);
  return host::FinishOutput("xdatool", Run(argc, argv));
}
