#include <cerrno>
#include <cstring>

#include "platform/host.h"

namespace host {

bool ReadWholeFile(const std::string& path, std::uint64_t limit, std::vector<std::uint8_t>* bytes,
                   std::string* reason) {
  switch (KindOfPath(path)) {
    case PathKind::Missing: *reason = std::strerror(errno); return false;
    case PathKind::Directory: *reason = "is a folder, not a file"; return false;
    case PathKind::Other: *reason = "is a device, pipe or socket, not a regular file"; return false;
    case PathKind::File: break;
  }
  std::FILE* file = OpenFile(path, "rb");
  if (file == nullptr) {
    *reason = std::strerror(errno);
    return false;
  }
  std::vector<std::uint8_t> read;
  std::uint8_t chunk[65536];
  std::size_t got;
  bool tooLarge = false;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    if (read.size() + got > limit) {
      tooLarge = true;
      break;
    }
    read.insert(read.end(), chunk, chunk + got);
  }
  const bool failed = !tooLarge && std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (tooLarge) {
    *reason = "is larger than " + std::to_string(limit) + " bytes";
    return false;
  }
  if (failed) {
    *reason = std::strerror(error);
    return false;
  }
  *bytes = std::move(read);
  return true;
}

}  // namespace host
