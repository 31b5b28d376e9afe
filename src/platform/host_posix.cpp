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
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace host {

bool IsSeparator(char c) { return c == '/'; }

std::string DisplayPath(const std::string& path) { return path; }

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
  // readdir returns null both at the end and on an error; only errno, cleared beforehand, tells
  // the two apart.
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

// A result other than 0 stops the walk, so the first entry that cannot be removed ends it.
int RemoveOne(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }

// The process's file mode mask, for the mode a file or folder made under a
// private name gets when it takes its place. A mask that leaves the owner
// nothing is no one's intent (a web page's file system starts with 0777,
// which would make every new file unreadable): the usual 022 then.
mode_t CreationMask() {
  const mode_t mask = umask(0);
  umask(mask);
  return (mask & 0700) == 0700 ? 022 : mask;
}

}  // namespace

// Deepest entries first, so that each folder is empty when its turn comes.
bool RemoveTree(const std::string& path) {
  // FTW_PHYS reports links themselves instead of their targets. The walk's result is not used: the
  // lstat below decides, so a path that never existed counts as removed.
  nftw(path.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
  struct stat info;
  return lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

// mkdtemp makes the folder private (0700); it gets the mode mkdir would give.
bool MakeUniqueDirectory(const std::string& prefix, std::string* made) {
  std::string name = prefix + "XXXXXX";
  if (mkdtemp(&name[0]) == nullptr) return false;
  if (chmod(name.c_str(), 0777 & ~CreationMask()) != 0) {
    const int reason = errno;
    rmdir(name.c_str());
    errno = reason;
    return false;
  }
  *made = name;
  return true;
}

bool Rename(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

namespace {

// The reason for a path that is no regular file, or "" for one.
std::string WhyNotRegular(const struct stat& info) {
  if (S_ISREG(info.st_mode)) return "";
  if (S_ISDIR(info.st_mode)) return "is a folder";
  if (S_ISLNK(info.st_mode)) return "is a symbolic link";
  if (S_ISFIFO(info.st_mode)) return "is a named pipe, not a regular file";
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "is a device, not a regular file";
  return "is not a regular file";
}

}  // namespace

std::FILE* CreateRegularFile(const std::string& path, std::string* reason) {
  // O_NONBLOCK: a pipe without a reader fails at once instead of waiting.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    struct stat info;
    if ((error == ELOOP || error == ENXIO || error == EISDIR) && lstat(path.c_str(), &info) == 0) {
      *reason = WhyNotRegular(info);
    } else {
      *reason = std::strerror(error);
    }
    errno = error;
    return nullptr;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ftruncate(fd, 0) != 0 ||
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    *reason = fstat(fd, &info) == 0 && !S_ISREG(info.st_mode) ? WhyNotRegular(info) : std::strerror(errno);
    close(fd);
    errno = EINVAL;
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    *reason = std::strerror(errno);
    close(fd);
  }
  return file;
}

bool WriteFileAtomically(const std::string& path, const void* bytes, std::size_t count, std::string* reason) {
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    *reason = WhyNotRegular(info) + ": only a regular file is written";
    return false;
  }
  std::string temporary = path + ".tmp-XXXXXX";
  const int fd = mkstemp(&temporary[0]);  // O_EXCL: a name nobody else holds
  if (fd < 0) {
    *reason = std::strerror(errno);
    return false;
  }
  // mkstemp makes the file private; it gets the mode a new file would get.
  fchmod(fd, 0666 & ~CreationMask());
  const auto* at = static_cast<const std::uint8_t*>(bytes);
  bool ok = true;
  while (ok && count > 0) {
    const ssize_t written = write(fd, at, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      ok = false;
      break;
    }
    at += written;
    count -= static_cast<std::size_t>(written);
  }
  int error = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(temporary.c_str());
    *reason = std::strerror(error);
    errno = error;
  }
  return ok;
}
}  // namespace host
