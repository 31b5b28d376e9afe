// Host files on Windows: names are UTF-8 and opened through the wide-character
// API, so folders and files outside ASCII open whatever the system's code
// page. The file system ignores letter case itself, so the exact name is the
// only one tried. Reads are positioned (ReadFile at an offset), as on POSIX
// systems, so one descriptor serves an archive and all its entries.
#include "vfs/host_file.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstring>
#include <string>

#include "vfs/xfile.h"

namespace {

// Converts in two passes: the first call has no buffer and only measures, the second fills a
// string of that size. Malformed UTF-8 makes the measuring call return 0, so an empty result means
// either empty or invalid text, and the callers treat it as a path that names nothing.
std::wstring WideFromUtf8(const char* text, std::size_t length) {
  if (length == 0) return std::wstring();
  const int wideLength =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, static_cast<int>(length), nullptr, 0);
  if (wideLength <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, static_cast<int>(length), wide.data(), wideLength);
  return wide;
}

}  // namespace

const char* HostFileProblem(const char* path) {
  if (!path || !*path) return nullptr;
  const std::wstring wide = WideFromUtf8(path, std::strlen(path));
  if (wide.empty()) return nullptr;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // Taken straight after the failed call, since a later API call may overwrite the thread's
    // error code.
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return nullptr;
    return "cannot be looked at";
  }
  // Tested before the trial open: CreateFileW without backup semantics refuses a folder with
  // "access denied", which would give the wrong reason.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "is a folder, not a file";
  // The same access and sharing as in OpenHostFile, so this trial meets the same refusals.
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    switch (GetLastError()) {
      case ERROR_SHARING_VIOLATION:
      case ERROR_LOCK_VIOLATION: return "is open in another program that does not share it";
      case ERROR_ACCESS_DENIED: return "cannot be read: access is denied";
      default: return "cannot be opened";
    }
  }
  const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
  CloseHandle(handle);
  return disk ? nullptr : "is a device, not a file";
}

HostFile OpenHostFile(const char* path, std::size_t maxLength) {
  if (!path) return {-1, 0};
  const std::size_t length = std::strlen(path);
  // The limit counts UTF-16 units, not bytes: a two-byte UTF-8 letter uses up one.
  if (length == 0 || static_cast<std::size_t>(XF_PathLength(path)) > maxLength) return {-1, 0};
  const std::wstring wide = WideFromUtf8(path, length);
  if (wide.empty()) return {-1, 0};
  // Sharing reads and writes: another program may hold the file open.
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {-1, 0};
  // Only files on a disk: a pipe, a console or a device counts as missing.
  BY_HANDLE_FILE_INFORMATION info;
  // The order matters: `info` is filled only when the second call succeeds, so its attributes are
  // tested last.
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    CloseHandle(handle);
    return {-1, 0};
  }
  // On success the descriptor owns the handle, and closing the descriptor closes both. On failure
  // the handle still has to be closed here.
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (descriptor < 0) {
    CloseHandle(handle);
    return {-1, 0};
  }
  // Widened before the shift, because shifting a 32-bit value by 32 is undefined. High 1 and low 5
  // give 4294967301.
  const std::uint64_t size = static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
  return {descriptor, size};
}

bool HostPathExists(const char* path) {
  if (!path || !*path) return false;
  const std::wstring wide = WideFromUtf8(path, std::strlen(path));
  if (wide.empty()) return false;
  if (GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  // Something there that cannot be looked at (held open, no access) is there.
  const DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND && error != ERROR_INVALID_NAME;
}

void CloseHostFile(int descriptor) {
  // A negative descriptor, as a failed open returns, is ignored.
  if (descriptor >= 0) _close(descriptor);
}

// Loops until `count` bytes have arrived, since one ReadFile may deliver fewer. After a false
// return the destination may already be partly overwritten.
bool ReadHostFile(int descriptor, void* destination, std::size_t count, std::uint64_t offset) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  if (handle == INVALID_HANDLE_VALUE) return false;
  auto* bytes = static_cast<std::uint8_t*>(destination);
  while (count > 0) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    // Offset 0x100000010 splits into high 1 and low 0x10.
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    // ReadFile takes a 32-bit count, so larger requests go in steps of at most 1 GiB.
    const DWORD chunk = count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(count);
    DWORD got = 0;
    // Zero bytes means the file ended early; without that test the loop would never finish.
    if (!ReadFile(handle, bytes, chunk, &got, &at) || got == 0) return false;
    bytes += got;
    count -= got;
    offset += got;
  }
  return true;
}

bool GetHostCurrentDirectory(char* buffer, std::size_t capacity) {
  const DWORD length = GetCurrentDirectoryW(0, nullptr);
  if (length == 0) return false;
  std::wstring wide(length, L'\0');
  // The measuring call counts the terminator, the filling call does not: for "C:\a" they return 5
  // and 4, and the resize drops the extra unit.
  wide.resize(GetCurrentDirectoryW(length, wide.data()));
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                        nullptr, nullptr);
  // The converted bytes carry no terminator, so one more byte must fit: 4 bytes need a capacity of
  // 5.
  if (bytes < 0 || static_cast<std::size_t>(bytes) + 1 > capacity) return false;
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), buffer, bytes, nullptr, nullptr);
  buffer[bytes] = '\0';
  return true;
}

void MakeHostFolderForm(char* folder) {
  // Going byte by byte is sound in UTF-8, where every byte of a multi-byte character is 0x80 or
  // above and cannot equal a separator.
  for (char* c = folder; c != nullptr && *c != '\0'; ++c) {
    if (*c == '\\') *c = '/';
  }
}

std::string HostDisplayForm(const char* path) {
  std::string shown = path != nullptr ? path : "";
  for (char& c : shown) {
    if (c == '/') c = '\\';
  }
  return shown;
}

bool IsAbsoluteHostPath(const char* path) {
  if (path == nullptr) return false;
  // The tests run left to right and stop at the terminator, so a one-letter path is not read past
  // its end. "C:name" does not count as absolute, because it depends on that drive's current
  // directory.
  const bool driveLetter = ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                           path[1] == ':' && (path[2] == '/' || path[2] == '\\');
  return driveLetter || path[0] == '/';
}
