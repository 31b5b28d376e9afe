/*
 * Implements files, folders and child processes with the Win32 wide-character calls. Paths arrive
 * as UTF-8 and are widened before they reach the system, and names found there are narrowed on the
 * way back. Many failures are translated from GetLastError into errno, which has to be read before
 * another system call replaces it. File writers go through one helper that refuses folders, links
 * and devices. A child process is started once, fed through an optional pipe, and then waited for,
 * which closes the pipe, collects the exit code and releases the process handle.
 */
#include "platform/host.h"

#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "platform/utf8_win32.h"

namespace host {
namespace {

std::wstring Wide(const std::string& text) { return sys::detail::WideFromUtf8(text); }
std::string Narrow(const std::wstring& wide) { return sys::detail::Utf8FromWide(wide); }

// The errno value closest to a Windows error code, for messages made with
// strerror.
int ErrnoOf(DWORD error) {
  // Several codes fold into one errno: a file held open by another program
  // (ERROR_SHARING_VIOLATION) reads as EACCES, just like a denied one. A code not listed becomes
  // EIO.
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return EEXIST;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_WRITE_PROTECT: return EROFS;
    default: return EIO;
  }
}

// Returns false so that it can end an expression such as `call() || FailWithLastError()`. There it
// runs before the temporary strings of that expression are destroyed, so nothing comes between the
// failed call and GetLastError.
bool FailWithLastError() {
  errno = ErrnoOf(GetLastError());
  return false;
}

// The attribute marks reparse points in general, so a junction or a mounted folder counts as a
// link here, not just a symbolic link.
bool IsLink(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

bool IsFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// One argument quoted so that the child's C runtime splits it back into
// exactly this text: backslashes are literal except before a quote.
void AppendQuoted(std::wstring* line, const std::wstring& arg) {
  // An empty argument must take the quoted path and become "", since otherwise it would vanish
  // from the command line and shift those after it.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    *line += arg;
    return;
  }
  *line += L'"';
  // Length of the run of backslashes not yet written; how many go out depends on the character
  // that ends the run.
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Before a quote, each backslash is doubled and one more escapes the quote itself. The
    // argument a\"b has a run of 1, so 1 * 2 + 1 = 3 backslashes are written and the result is
    // "a\\\"b".
    if (c == L'"') line->append(backslashes * 2 + 1, L'\\');
    else line->append(backslashes, L'\\');
    backslashes = 0;
    *line += c;
  }
  line->append(backslashes * 2, L'\\');
  *line += L'"';
}

}  // namespace

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string DisplayPath(const std::string& path) {
  std::string shown = path;
  for (char& c : shown) {
    if (c == '/') c = '\\';
  }
  return shown;
}

bool IsDirectory(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so without the first
  // test a missing path would pass as a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool MakeDirectory(const std::string& path) {
  return CreateDirectoryW(Wide(path).c_str(), nullptr) != 0 || FailWithLastError();
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return _wfopen(Wide(path).c_str(), Wide(mode).c_str());
}

bool RemoveFile(const std::string& path) { return DeleteFileW(Wide(path).c_str()) != 0; }

std::string FindExecutable(const char* name) {
  // Without a buffer the call returns the size including the terminating null; the second call
  // returns the length without it, and the resize drops that extra character.
  const DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (size == 0) return "";
  std::wstring list(size, L'\0');
  list.resize(GetEnvironmentVariableW(L"PATH", list.data(), size));
  const std::wstring file = Wide(name) + L".exe";
  std::size_t begin = 0;
  // With `<=` the text after the last semicolon is handled too, even when empty. For "a;b" (size
  // 3) begin is 0, then 2, then 4, which ends the loop.
  while (begin <= list.size()) {
    std::size_t end = list.find(L';', begin);
    if (end == std::wstring::npos) end = list.size();
    std::wstring dir = list.substr(begin, end - begin);
    if (dir.size() >= 2 && dir.front() == L'"' && dir.back() == L'"') dir = dir.substr(1, dir.size() - 2);
    // An empty entry would give "\name.exe", a path in the root of the current drive, so it is
    // skipped.
    if (!dir.empty()) {
      const std::wstring candidate = dir + L"\\" + file;
      if (IsFile(candidate)) return Narrow(candidate);
    }
    begin = end + 1;
  }
  return "";
}

// Missing stands for any path whose attributes cannot be read, with errno telling why: a denied
// path gives EACCES, and a link whose target is gone is Missing as well.
PathKind KindOfPath(const std::string& path) {
  const std::wstring wide = Wide(path);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    errno = ErrnoOf(GetLastError());
    return PathKind::Missing;
  }
  if (IsLink(attributes)) {
    // The attributes above are the link's own; the target's come through a
    // handle opened on it (backup semantics let a folder be opened too).
    const HANDLE target =
        CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (target == INVALID_HANDLE_VALUE) {
      errno = ErrnoOf(GetLastError());
      return PathKind::Missing;
    }
    BY_HANDLE_FILE_INFORMATION information;
    const bool known = GetFileInformationByHandle(target, &information) != 0;
    // Kept before CloseHandle, which may replace the last error.
    const DWORD error = GetLastError();
    CloseHandle(target);
    if (!known) {
      errno = ErrnoOf(error);
      return PathKind::Missing;
    }
    attributes = information.dwFileAttributes;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return PathKind::Directory;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return PathKind::Other;
  // NUL, CON or COM1 (with any extension, in any folder) name devices whose
  // attributes look like a file's: a handle tells.
  const HANDLE handle = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // A file that cannot be opened, for instance because another program holds it exclusively, still
  // counts as a File: its attributes were already read.
  if (handle != INVALID_HANDLE_VALUE) {
    const DWORD type = GetFileType(handle);
    CloseHandle(handle);
    if (type != FILE_TYPE_DISK && type != FILE_TYPE_UNKNOWN) return PathKind::Other;
  }
  return PathKind::File;
}

bool ListFolder(const std::string& folder, std::vector<std::string>* names) {
  if (folder.empty()) {
    errno = ENOENT;
    return false;
  }
  // Avoids a doubled separator: "C:\" gives "C:\*", while "C:\a" gives "C:\a\*".
  const std::wstring pattern = Wide(folder) + (IsSeparator(folder.back()) ? L"*" : L"\\*");
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A drive's empty root has no "." to find; a file in place of the
    // folder may be reported as a missing path.
    const DWORD attributes = GetFileAttributesW(Wide(folder).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        errno = ENOTDIR;
        return false;
      }
      if (error == ERROR_FILE_NOT_FOUND) return true;
    }
    errno = ErrnoOf(error);
    return false;
  }
  // Gathered apart from `names`, so a listing that fails halfway leaves the caller's vector as it
  // was. On success the entries are added after what it already holds.
  std::vector<std::string> entries;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") entries.push_back(Narrow(name));
  } while (FindNextFileW(search, &found));
  // FindNextFileW returns zero both at the end and on an error; only the last error tells them
  // apart, and it must be read before FindClose.
  const DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) {
    errno = ErrnoOf(error);
    return false;
  }
  names->insert(names->end(), entries.begin(), entries.end());
  return true;
}

namespace {

// A read-only file or folder cannot be removed until it is made writable.
bool RemoveOne(const std::wstring& path, DWORD attributes) {
  // A link to a folder carries the directory bit too, so it goes through RemoveDirectoryW, which
  // removes the link and leaves the target's contents alone.
  const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const auto remove = [&] { return folder ? RemoveDirectoryW(path.c_str()) != 0 : DeleteFileW(path.c_str()) != 0; };
  if (remove()) return true;
  if ((attributes & FILE_ATTRIBUTE_READONLY) == 0) return false;
  SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  return remove();
}

// Depth first: a folder's entries go before the folder. A link to a folder
// is a folder entry of its own, removed without entering it.
bool RemoveTreeWide(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    // A path that is already gone counts as removed.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !IsLink(attributes)) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        // The result can be ignored: an entry that stays behind keeps the folder from being empty,
        // so removing the folder below fails and reports it.
        if (name != L"." && name != L"..") RemoveTreeWide(path + L"\\" + name);
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
  }
  return RemoveOne(path, attributes);
}

}  // namespace

bool RemoveTree(const std::string& path) { return RemoveTreeWide(Wide(path)); }

// CreateDirectoryW fails on a name that exists, so a name is taken only by
// the call that made it; the suffix only has to make clashes rare.
bool MakeUniqueDirectory(const std::string& prefix, std::string* made) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  // The process id fills the upper half, so two processes that read the same counter value still
  // begin with different states.
  std::uint64_t state = static_cast<std::uint64_t>(counter.QuadPart) ^ (std::uint64_t{GetCurrentProcessId()} << 32);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix;
    for (int i = 0; i < 6; ++i) {
      // Knuth's MMIX linear congruential generator; the top bits are the best.
      state = state * 6364136223846793005u + 1442695040888963407u;
      // The shift leaves the top 31 bits, and the - 1 keeps the terminating null out of the
      // choice, leaving 62 characters.
      name += kLetters[(state >> 33) % (sizeof kLetters - 1)];
    }
    if (CreateDirectoryW(Wide(name).c_str(), nullptr)) {
      *made = name;
      return true;
    }
    // Only a taken name is worth another try; another error, such as a missing parent folder,
    // would come back for each new name.
    if (GetLastError() != ERROR_ALREADY_EXISTS) return FailWithLastError();
  }
  errno = EEXIST;
  return false;
}

// MoveFileExW replaces files but never folders, so an empty folder in the
// way goes first (RemoveDirectoryW refuses one that is not empty).
bool Rename(const std::string& from, const std::string& to) {
  const std::wstring source = Wide(from);
  const std::wstring target = Wide(to);
  const DWORD sourceAttributes = GetFileAttributesW(source.c_str());
  if (sourceAttributes == INVALID_FILE_ATTRIBUTES) return FailWithLastError();
  if ((sourceAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0 || FailWithLastError();
  }
  const DWORD targetAttributes = GetFileAttributesW(target.c_str());
  if (targetAttributes != INVALID_FILE_ATTRIBUTES) {
    if ((targetAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      errno = ENOTDIR;
      return false;
    }
    if (!RemoveDirectoryW(target.c_str())) return FailWithLastError();
  }
  // Without MOVEFILE_COPY_ALLOWED a folder is not moved to another volume: the call fails and
  // errno becomes EXDEV.
  return MoveFileExW(source.c_str(), target.c_str(), 0) != 0 || FailWithLastError();
}

namespace {

// A handle for writing `path` as a regular file on a disk: never a device
// (NUL, CON, COM1), a pipe, or through a link. INVALID_HANDLE_VALUE with
// `reason` otherwise.
HANDLE CreateDiskFile(const std::wstring& path, DWORD disposition, std::string* reason) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      *reason = "is a folder";
      return INVALID_HANDLE_VALUE;
    }
    if (IsLink(attributes)) {
      *reason = "is a symbolic link";
      return INVALID_HANDLE_VALUE;
    }
  }
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of its target, so one that appears
  // after the check above is not followed. While the handle is open, other programs may read the
  // file but not write it.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    errno = ErrnoOf(GetLastError());
    *reason = std::strerror(errno);
    return file;
  }
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    *reason = "is a device, not a regular file";
    errno = EINVAL;
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

}  // namespace

std::FILE* CreateRegularFile(const std::string& path, std::string* reason) {
  const HANDLE file = CreateDiskFile(Wide(path), OPEN_ALWAYS, reason);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  // OPEN_ALWAYS keeps the contents of an existing file. The position is still 0, so this empties
  // it, and only after CreateDiskFile has found it to be a regular file.
  if (!SetEndOfFile(file)) {
    errno = ErrnoOf(GetLastError());
    *reason = std::strerror(errno);
    CloseHandle(file);
    return nullptr;
  }
  // Ownership moves on with each success: the descriptor takes over the handle, then the stream
  // takes over the descriptor. So a failure here closes the handle, and one in _fdopen closes only
  // the descriptor.
  const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_BINARY | _O_WRONLY);
  if (fd < 0) {
    *reason = std::strerror(errno);
    CloseHandle(file);
    return nullptr;
  }
  std::FILE* stream = _fdopen(fd, "wb");
  if (stream == nullptr) {
    *reason = std::strerror(errno);
    _close(fd);
  }
  return stream;
}

bool WriteFileAtomically(const std::string& path, const void* bytes, std::size_t count, std::string* reason) {
  const std::wstring target = Wide(path);
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    *reason = "is a folder: only a regular file is written";
    return false;
  }
  if (KindOfPath(path) == PathKind::Other) {
    *reason = "is a device, not a regular file: only a regular file is written";
    return false;
  }
  // CREATE_NEW fails on a name that exists: the new file is ours alone.
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  std::uint64_t state = static_cast<std::uint64_t>(counter.QuadPart) ^ (std::uint64_t{GetCurrentProcessId()} << 32);
  std::wstring temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    // The temporary file lies beside the target and so on the same volume, where the final move is
    // a rename and not a copy.
    std::string name = path + ".tmp-";
    for (int i = 0; i < 6; ++i) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      name += kLetters[(state >> 33) % (sizeof kLetters - 1)];
    }
    temporary = Wide(name);
    file = CreateDiskFile(temporary, CREATE_NEW, reason);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  if (file == INVALID_HANDLE_VALUE) return false;
  const auto* at = static_cast<const std::uint8_t*>(bytes);
  bool ok = true;
  DWORD error = 0;
  while (ok && count > 0) {
    // WriteFile takes a 32-bit count, so large data goes in pieces of at most 1 GiB: 2.5 GiB is
    // written as 1, 1 and 0.5.
    const DWORD chunk = count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(count);
    DWORD written = 0;
    if (!WriteFile(file, at, chunk, &written, nullptr) || written == 0) {
      ok = false;
      error = GetLastError();
      break;
    }
    at += written;
    count -= written;
  }
  // The handle is closed even after a failed write, and before the move: it was opened without
  // delete sharing, which would block the rename. An earlier error is kept over one from closing.
  if (!CloseHandle(file) && ok) {
    ok = false;
    error = GetLastError();
  }
  if (ok && !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    ok = false;
    error = GetLastError();
  }
  // The target has not been replaced at this point, so only the temporary file is removed. `error`
  // was saved earlier because DeleteFileW may change the last error.
  if (!ok) {
    DeleteFileW(temporary.c_str());
    errno = ErrnoOf(error);
    *reason = std::strerror(errno);
  }
  return ok;
}

// A broken pipe is only ever an error result here.
// A console attached in PrepareProcess counts as a terminal; redirected
// output (a file, a pipe, MSYS's pty pipes) does not.
bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

void SurviveBrokenPipes() {}

void GiveTurn() {}

bool HasThreads() { return true; }

// `input` is null without a pipe and after CloseInput; `process` is null after Wait. The struct
// itself stays until the destructor, so an object that has started a child cannot start another.
struct ChildProcess::Handles {
  HANDLE process = nullptr;
  HANDLE input = nullptr;
};

ChildProcess::~ChildProcess() {
  Wait();
  delete handles_;
}

bool ChildProcess::Start(const std::vector<std::string>& args, bool pipeInput) {
  if (handles_ != nullptr || args.empty()) return false;
  // CreateProcessW takes one command line and may write into it, so it is built in a string of its
  // own. Even an empty argument adds two quotes, so the test for an empty line is true only for
  // the first argument.
  std::wstring line;
  for (const std::string& arg : args) {
    if (!line.empty()) line += L' ';
    AppendQuoted(&line, Wide(arg));
  }
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE childInput = nullptr;
  HANDLE ourInput = nullptr;
  if (pipeInput) {
    if (!CreatePipe(&childInput, &ourInput, &inherit, 1 << 20)) return false;
    // Our writing end must not be inherited: a child holding a copy of it would never see the end
    // of its own input.
    SetHandleInformation(ourInput, HANDLE_FLAG_INHERIT, 0);
  } else {
    childInput = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                             0, nullptr);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = childInput;
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  // No console window of its own: the encoder works in the background.
  const BOOL started = CreateProcessW(Wide(args[0]).c_str(), line.data(), nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
  // The child has its own copy by now. If ours stayed open, the pipe would not break when the
  // child exits, and Write could block on a full pipe for good.
  if (childInput != nullptr && childInput != INVALID_HANDLE_VALUE) CloseHandle(childInput);
  if (!started) {
    if (ourInput != nullptr) CloseHandle(ourInput);
    return false;
  }
  CloseHandle(process.hThread);
  handles_ = new Handles;
  handles_->process = process.hProcess;
  handles_->input = ourInput;
  return true;
}

bool ChildProcess::Write(const void* bytes, std::size_t count) {
  if (handles_ == nullptr || handles_->input == nullptr) return false;
  const auto* at = static_cast<const std::uint8_t*>(bytes);
  while (count > 0) {
    const DWORD chunk = count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(count);
    DWORD written = 0;
    // A write may take fewer bytes than asked, so the loop advances by `written`; zero bytes count
    // as a failure, or the loop might never end.
    if (!WriteFile(handles_->input, at, chunk, &written, nullptr) || written == 0) return false;
    at += written;
    count -= written;
  }
  return true;
}

void ChildProcess::CloseInput() {
  if (handles_ != nullptr && handles_->input != nullptr) {
    CloseHandle(handles_->input);
    handles_->input = nullptr;
  }
}

int ChildProcess::Wait(bool (*stop)()) {
  if (handles_ == nullptr || handles_->process == nullptr) return -1;
  // A child that reads its input to the end exits only once the pipe is closed, so this comes
  // before any waiting.
  CloseInput();
  bool stopped = false;
  if (stop != nullptr) {
    // `stop` is asked about every 20 ms until it first returns true. After Kill the loop still
    // waits for the process to be gone, without asking again.
    while (WaitForSingleObject(handles_->process, 20) == WAIT_TIMEOUT) {
      if (!stopped && stop()) {
        Kill();
        stopped = true;
      }
    }
  } else {
    WaitForSingleObject(handles_->process, INFINITE);
  }
  DWORD code = 0;
  const bool got = GetExitCodeProcess(handles_->process, &code) != 0;
  CloseHandle(handles_->process);
  handles_->process = nullptr;
  // A stopped child gives -1, not the exit code 1 that Kill sets, so the caller can tell it from a
  // program that failed by itself.
  return got && !stopped ? static_cast<int>(code) : -1;
}

// Only ends the process: its handle stays open until Wait, which is still needed to release it.
void ChildProcess::Kill() {
  if (handles_ != nullptr && handles_->process != nullptr) TerminateProcess(handles_->process, 1);
}

}  // namespace host
