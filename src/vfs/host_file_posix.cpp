#include "vfs/host_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <cstring>
#include <string>
#include <vector>

#include "services/ascii_case.h"
#include "vfs/xfile.h"

namespace {

// Directory listings used for letter-case matching, kept while the
// directory's modification time stays the same: a missing name is looked up
// on every search-path step, and rescanning the same directory each time
// would cost more than the read itself. File systems stamp modification
// times with a coarse clock, so a directory changed within the last couple of
// seconds may change again under the same stamp: its listing is not reused.
struct Listing {
  std::string directory;
  timespec modified;
  bool settled;                    // modified long enough ago to be trusted
  std::vector<std::string> names;  // sorted
};
constexpr time_t SettleSeconds = 2;
constexpr std::size_t MaxListings = 16;
std::vector<Listing> listings;

const Listing* ListDirectory(const std::string& directory) {
  const std::string path = directory.empty() ? "." : directory;
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return nullptr;
  for (const Listing& listing : listings) {
    if (listing.settled && listing.directory == path && listing.modified.tv_sec == info.st_mtim.tv_sec &&
        listing.modified.tv_nsec == info.st_mtim.tv_nsec) {
      return &listing;
    }
  }
  DIR* dir = opendir(path.c_str());
  if (!dir) return nullptr;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  Listing listing{path, info.st_mtim, now.tv_sec - info.st_mtim.tv_sec >= SettleSeconds, {}};
  while (const dirent* entry = readdir(dir)) listing.names.emplace_back(entry->d_name);
  closedir(dir);
  std::sort(listing.names.begin(), listing.names.end());
  for (Listing& old : listings) {
    if (old.directory == path) {
      old = std::move(listing);
      return &old;
    }
  }
  if (listings.size() >= MaxListings) listings.erase(listings.begin());
  listings.push_back(std::move(listing));
  return &listings.back();
}

// The entry of `directory` whose name equals `component` ignoring case, the
// first in name order so that the choice does not depend on the directory's
// internal order; empty when there is none.
std::string FindIgnoringCase(const std::string& directory, const std::string& component) {
  const Listing* listing = ListDirectory(directory);
  if (!listing) return {};
  for (const std::string& name : listing->names) {
    if (EqualIgnoringCase(name.c_str(), component.c_str())) return name;
  }
  return {};
}

// Rebuilds `path` component by component, fixing the letter case of each one
// that does not exist as written. Empty when a component has no match.
std::string ResolveIgnoringCase(const std::string& path) {
  std::string resolved;
  std::size_t start = 0;
  if (!path.empty() && path[0] == '/') {
    resolved = "/";
    start = 1;
  }
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string component = path.substr(start, end - start);
    if (!component.empty()) {
      std::string candidate = resolved;
      if (!candidate.empty() && candidate.back() != '/') candidate += '/';
      struct stat info;
      if (component == "." || component == ".." || stat((candidate + component).c_str(), &info) == 0) {
        candidate += component;
      } else {
        const std::string match = FindIgnoringCase(resolved, component);
        if (match.empty()) return {};
        candidate += match;
      }
      resolved = candidate;
    }
    start = end + 1;
  }
  return resolved;
}

// Opens without blocking, then refuses what is not a regular file: a named
// pipe or a device in place of a data file would otherwise hold the show in
// `open` (a pipe until a writer appears), and a retry on EINTR would swallow
// the very signal meant to end it. Once the file is known to be regular the
// flag is cleared again; it changes nothing for regular files anyway.
HostFile OpenRegularFile(const char* path) {
  const int descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) return {-1, 0};
  struct stat info;
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(descriptor);
    return {-1, 0};
  }
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(descriptor);
    return {-1, 0};
  }
  return {descriptor, static_cast<std::uint64_t>(info.st_size)};
}

}  // namespace

HostFile OpenHostFile(const char* path, std::size_t maxLength) {
  if (!path) return {-1, 0};
  const std::size_t length = std::strlen(path);
  if (length == 0 || static_cast<std::size_t>(XF_PathLength(path)) > maxLength) return {-1, 0};
  std::string hostPath(path, length);
  std::replace(hostPath.begin(), hostPath.end(), '\\', '/');

  HostFile file = OpenRegularFile(hostPath.c_str());
  if (file.descriptor >= 0) return file;
  const std::string resolved = ResolveIgnoringCase(hostPath);
  if (resolved.empty() || resolved == hostPath) return {-1, 0};
  return OpenRegularFile(resolved.c_str());
}

const char* HostFileProblem(const char* path) {
  if (!path || !*path) return nullptr;
  std::string hostPath(path);
  std::replace(hostPath.begin(), hostPath.end(), '\\', '/');
  struct stat info;
  if (stat(hostPath.c_str(), &info) != 0) return errno == ENOENT || errno == ENOTDIR ? nullptr : std::strerror(errno);
  if (S_ISDIR(info.st_mode)) return "is a folder, not a file";
  if (!S_ISREG(info.st_mode)) return "is a device, pipe or socket, not a file";
  const int descriptor = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) return std::strerror(errno);
  close(descriptor);
  return nullptr;
}

bool HostPathExists(const char* path) {
  if (!path || !*path) return false;
  std::string hostPath(path);
  std::replace(hostPath.begin(), hostPath.end(), '\\', '/');
  struct stat info;
  return stat(hostPath.c_str(), &info) == 0 || !ResolveIgnoringCase(hostPath).empty();
}

void CloseHostFile(int descriptor) {
  if (descriptor >= 0) close(descriptor);
}

bool ReadHostFile(int descriptor, void* destination, std::size_t count, std::uint64_t offset) {
  auto* bytes = static_cast<std::uint8_t*>(destination);
  while (count > 0) {
    const ssize_t got = pread(descriptor, bytes, count, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    count -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

bool GetHostCurrentDirectory(char* buffer, std::size_t capacity) {
  return getcwd(buffer, capacity) != nullptr;
}

void MakeHostFolderForm(char*) {}

std::string HostDisplayForm(const char* path) { return path != nullptr ? path : ""; }

bool IsAbsoluteHostPath(const char* path) { return path != nullptr && path[0] == '/'; }
