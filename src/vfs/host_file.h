#pragma once
// Opening files of the host's file system for the resource file system.
//
// Paths arrive in the show's form, with '\' between components, and are opened
// with '/' in its place. The exact name is tried first; when it does not
// exist, each component is looked up in its directory ignoring ASCII letter
// case (the first match in name order wins), because the show's data was
// named on a case-insensitive file system. Only regular files open: a
// directory is never mistaken for an empty file.
#include <cstdint>
#include <cstdio>

struct HostFile {
  std::FILE* stream;    // null when the file did not open
  std::uint64_t size;   // bytes
};

// Opens `path` for reading; {null, 0} when it is missing, not a regular file,
// or longer than `maxLength` characters.
HostFile OpenHostFile(const char* path, std::size_t maxLength);

// The current directory, or false when it does not fit in `capacity` bytes.
bool GetHostCurrentDirectory(char* buffer, std::size_t capacity);
