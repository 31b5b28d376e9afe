// list_archive: lists an archive as a tree through Grelbit's file system and,
// given a folder, extracts every file into it.
//   list_archive ARCHIVE [FOLDER]
// The archive is mounted with XF_Mount and its nested archives walked through
// their directories; each file is then read the way a program reads its data,
// by path through XF_OpenPath and XF_Read.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vfs/archive.h"
#include "vfs/xfile.h"

namespace {

// The path XF_OpenPath takes for an entry: the archive's host path without
// its default extension, then the entry names, all joined by '\'.
std::string ArchivePathStem(const std::string& archive) {
  const std::string extension = std::string(".") + XF_DefaultArchiveExtension;
  if (archive.size() > extension.size() &&
      archive.compare(archive.size() - extension.size(), extension.size(), extension) == 0) {
    return archive.substr(0, archive.size() - extension.size());
  }
  return archive;
}

bool CopyOut(const std::string& vfsPath, const std::filesystem::path& target, std::uint32_t size) {
  const int handle = XF_OpenPath(vfsPath.c_str());
  if (handle == 0) return false;
  std::vector<char> bytes(size);
  const bool read = size == 0 || XF_Read(bytes.data(), size, handle);
  XF_Close(handle);
  if (!read) return false;
  std::ofstream out(target, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool Walk(XF_Archive* archive, const std::string& vfsPath, const std::string& folder, int depth) {
  bool ok = true;
  for (std::uint32_t i = 0; i < archive->entryCount; ++i) {
    const XF_DirEntry& entry = archive->directory[i];
    const std::string name = entry.name;
    const bool nested = (entry.flags & XDA_FlagArchive) != 0;
    std::printf("%*s%s%s  %u bytes\n", depth * 2, "", name.c_str(), nested ? "/" : "", entry.size);
    const std::string path = vfsPath + "\\" + name;
    if (nested) {
      XF_Archive* child = XF_Mount(archive, name.c_str());
      if (child == nullptr) {
        std::fprintf(stderr, "list_archive: %s: the nested archive does not mount\n", name.c_str());
        ok = false;
        continue;
      }
      if (!folder.empty()) std::filesystem::create_directories(folder + "/" + name);
      ok = Walk(child, path, folder.empty() ? "" : folder + "/" + name, depth + 1) && ok;
    } else if (!folder.empty() && !CopyOut(path, folder + "/" + name, entry.size)) {
      std::fprintf(stderr, "list_archive: %s: cannot extract\n", name.c_str());
      ok = false;
    }
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: list_archive ARCHIVE [FOLDER]\n");
    return 2;
  }
  const std::string archive = argv[1];
  const std::string folder = argc == 3 ? argv[2] : "";
  XF_Archive* root = XF_Mount(nullptr, archive.c_str());
  if (root == nullptr) {
    std::fprintf(stderr, "list_archive: %s: not an archive\n", archive.c_str());
    return 1;
  }
  if (!folder.empty()) std::filesystem::create_directories(folder);
  const bool ok = Walk(root, ArchivePathStem(archive), folder, 0);
  XF_Shutdown();
  return ok ? 0 : 1;
}
