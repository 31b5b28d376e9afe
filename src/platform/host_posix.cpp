// The file system part of platform/host.h on POSIX systems (also the web
// build's, over its in-memory file system); processes are in process_posix.cpp.
#include "platform/host.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace host {

bool IsSeparator(char c) { return c == '/'; }

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool MakeDirectory(const std::string& path) { return mkdir(path.c_str(), 0777) == 0; }

std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

bool RemoveFile(const std::string& path) { return std::remove(path.c_str()) == 0; }

PathKind KindOfPath(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return PathKind::Missing;
  if (S_ISDIR(info.st_mode)) return PathKind::Directory;
  return S_ISREG(info.st_mode) ? PathKind::File : PathKind::Other;
}

bool ListFolder(const std::string& folder, std::vector<std::string>* names) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  std::vector<std::string> found;
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      found.emplace_back(entry->d_name);
  }
  const int reason = errno;
  closedir(dir);
  if (reason != 0) {
    errno = reason;
    return false;
  }
  names->insert(names->end(), found.begin(), found.end());
  return true;
}

namespace {

int RemoveOne(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }

}  // namespace

// Deepest entries first, so that each folder is empty when its turn comes.
bool RemoveTree(const std::string& path) {
  nftw(path.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
  struct stat info;
  return lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

// mkdtemp makes the folder private (0700); it gets the mode mkdir would give.
bool MakeUniqueDirectory(const std::string& prefix, std::string* made) {
  std::string name = prefix + "XXXXXX";
  if (mkdtemp(&name[0]) == nullptr) return false;
  const mode_t mask = umask(0);
  umask(mask);
  if (chmod(name.c_str(), 0777 & ~mask) != 0) {
    const int reason = errno;
    rmdir(name.c_str());
    errno = reason;
    return false;
  }
  *made = name;
  return true;
}

bool Rename(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

}  // namespace host
