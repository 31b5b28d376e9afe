#pragma once
// Opening and reading files of the host's file system for the resource file
// system.
//
// Paths arrive in the show's form, with '\' between components, and are opened
// with '/' in its place. The exact name is tried first; when it does not
// exist, each component is looked up in its directory ignoring ASCII letter
// case (the first match in name order wins), because the show's data was
// named on a case-insensitive file system. On Windows the file system ignores
// case itself, names are UTF-8 and go through the wide-character API. Only
// regular files open: a directory is never mistaken for an empty file, and a
// named pipe, socket or device is "not found" at once, without ever waiting
// on it.
//
// Files are read with positioned reads, so one descriptor can serve many
// open files at once (an archive and every entry opened from it) without
// any of them moving another's position.
#include <cstddef>
#include <cstdint>
#include <string>

struct HostFile {
  int descriptor;       // -1 when the file did not open
  std::uint64_t size;   // bytes
};

// Opens `path` for reading; {-1, 0} when it is missing, not a regular file,
// or longer than `maxLength` characters (UTF-16 units, as XF_PathLength
// counts them).
HostFile OpenHostFile(const char* path, std::size_t maxLength);

// Why `path` (exactly as named) does not open as a regular file, for a
// message: null when nothing is there (no problem worth a word), else a
// short reason ("is a folder", "Permission denied", ...).
const char* HostFileProblem(const char* path);

// Whether anything at all is at `path` (a file, a folder, anything else),
// its components matched as OpenHostFile matches them.
bool HostPathExists(const char* path);

void CloseHostFile(int descriptor);

// Reads exactly `count` bytes at `offset`; false on an error or when the file
// ends first.
bool ReadHostFile(int descriptor, void* destination, std::size_t count, std::uint64_t offset);

// The current directory, or false when it does not fit in `capacity` bytes.
bool GetHostCurrentDirectory(char* buffer, std::size_t capacity);

// A search-path folder written in the host's notation, made fit to be joined
// to a name with '\': on Windows, where '\' separates folders, each becomes
// '/' (the search path keeps '\' for the steps into archives); elsewhere the
// folder stays as it is.
void MakeHostFolderForm(char* folder);

// A host path as the user reads it in a message: on Windows with '\' between
// folders (the file system takes '/' too, but never shows it); elsewhere as
// it is.
std::string HostDisplayForm(const char* path);

// Whether `path` names a place without regard to the current directory: it
// begins with '/', or on Windows with a drive letter ("C:/...") or '//'.
bool IsAbsoluteHostPath(const char* path);
