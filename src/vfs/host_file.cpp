#include "vfs/host_file.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool EqualIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    const char la = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a + 32) : *a;
    const char lb = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b + 32) : *b;
    if (la != lb) return false;
  }
  return *a == *b;
}

// Directory listings used for letter-case matching, kept while the
// directory's modification time stays the same: a missing name is looked up
// on every search-path step, and rescanning the same directory each time
// would cost more than the read itself.
struct Listing {
  std::string directory;
  timespec modified;
  std::vector<std::string> names;  // sorted
};
constexpr std::size_t MaxListings = 16;
std::vector<Listing> listings;

const Listing* ListDirectory(const std::string& directory) {
  const std::string path = directory.empty() ? "." : directory;
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return nullptr;
  for (const Listing& listing : listings) {
    if (listing.directory == path && listing.modified.tv_sec == info.st_mtim.tv_sec &&
        listing.modified.tv_nsec == info.st_mtim.tv_nsec) {
      return &listing;
    }
  }
  DIR* dir = opendir(path.c_str());
  if (!dir) return nullptr;
  Listing listing{path, info.st_mtim, {}};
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

HostFile OpenRegularFile(const char* path) {
  std::FILE* stream = std::fopen(path, "rb");
  if (!stream) return {nullptr, 0};
  struct stat info;
  if (fstat(fileno(stream), &info) != 0 || !S_ISREG(info.st_mode)) {
    std::fclose(stream);
    return {nullptr, 0};
  }
  return {stream, static_cast<std::uint64_t>(info.st_size)};
}

}  // namespace

HostFile OpenHostFile(const char* path, std::size_t maxLength) {
  if (!path) return {nullptr, 0};
  const std::size_t length = std::strlen(path);
  if (length == 0 || length > maxLength) return {nullptr, 0};
  std::string hostPath(path, length);
  std::replace(hostPath.begin(), hostPath.end(), '\\', '/');

  HostFile file = OpenRegularFile(hostPath.c_str());
  if (file.stream) return file;
  const std::string resolved = ResolveIgnoringCase(hostPath);
  if (resolved.empty() || resolved == hostPath) return {nullptr, 0};
  return OpenRegularFile(resolved.c_str());
}

bool GetHostCurrentDirectory(char* buffer, std::size_t capacity) {
  return getcwd(buffer, capacity) != nullptr;
}
