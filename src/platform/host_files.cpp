/*
 * Keeps the first error seen on stdout and turns it into a message and exit status, and reads
 * whole files under a size limit. The remembered error is process-wide and never cleared, so once
 * output has failed, every later check reports it.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/host.h"

namespace host {
namespace {

int g_outputError = 0;  // errno of the first write to stdout seen failing

void NoteOutputError(int error) {
  // Zero means no failure, so a failure without an errno is stored as EIO.
  if (g_outputError == 0) g_outputError = error != 0 ? error : EIO;
}

}  // namespace

bool OutputFailed() {
  if (std::ferror(stdout) != 0) NoteOutputError(errno);
  return g_outputError != 0;
}

std::string FlushOutput() {
  // The reason of a flush that fails now, else of the write that failed
  // before (errno as that write left it).
  const int before = errno;
  // Cleared so that a stale errno is not taken for the flush's own reason.
  errno = 0;
  if (std::fflush(stdout) != 0) NoteOutputError(errno);
  if (std::ferror(stdout) != 0) NoteOutputError(before);
  return g_outputError != 0 ? std::strerror(g_outputError) : "";
}

int FinishOutput(const char* program, int status) {
  const std::string reason = FlushOutput();
  if (reason.empty()) return status;
  std::fprintf(stderr, "%s: cannot write the output: %s\n", program, reason.c_str());
  return status != 0 ? status : 1;
}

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
    // Tested before the insert, so memory stays within the limit; a file of exactly `limit` bytes
    // passes.
    if (read.size() + got > limit) {
      tooLarge = true;
      break;
    }
    read.insert(read.end(), chunk, chunk + got);
  }
  const bool failed = !tooLarge && std::ferror(file) != 0;
  // Saved because fclose may overwrite errno.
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
