#include "platform/host.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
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

std::string FindExecutable(const char* name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return "";
  const std::string list = path;
  std::size_t begin = 0;
  while (begin <= list.size()) {
    std::size_t end = list.find(':', begin);
    if (end == std::string::npos) end = list.size();
    const std::string dir = list.substr(begin, end - begin);
    if (!dir.empty()) {
      const std::string candidate = dir + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0 && !IsDirectory(candidate)) return candidate;
    }
    begin = end + 1;
  }
  return "";
}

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
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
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

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void SurviveBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

struct ChildProcess::Handles {
  pid_t pid = -1;
  int input = -1;
  std::atomic<bool> killed{false};
};

ChildProcess::~ChildProcess() {
  Wait();
  delete handles_;
}

bool ChildProcess::Start(const std::vector<std::string>& args, bool pipeInput) {
  if (handles_ != nullptr || args.empty()) return false;
  int fds[2] = {-1, -1};
  if (pipeInput && pipe(fds) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) {
    if (pipeInput) {
      close(fds[0]);
      close(fds[1]);
    }
    return false;
  }
  if (pid == 0) {
    // The show takes SIGINT and SIGTERM on a thread of its own and blocks
    // them elsewhere; the child must get them as usual.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (pipeInput) {
      dup2(fds[0], STDIN_FILENO);
      close(fds[0]);
      close(fds[1]);
    } else {
      const int null = open("/dev/null", O_RDONLY);
      if (null >= 0) dup2(null, STDIN_FILENO);
    }
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  handles_ = new Handles;
  handles_->pid = pid;
  if (pipeInput) {
    close(fds[0]);
    handles_->input = fds[1];
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);  // Write waits in poll instead
  }
  return true;
}

// Goes on after a signal interrupted a write (the system layer catches
// SIGTERM without restarting system calls).
// A full pipe is waited on in slices, so that Kill frees a writer even when
// something else still holds the pipe's other end.
bool ChildProcess::Write(const void* bytes, std::size_t count) {
  if (handles_ == nullptr || handles_->input < 0) return false;
  const auto* at = static_cast<const std::uint8_t*>(bytes);
  while (count > 0) {
    if (handles_->killed.load()) return false;
    pollfd ready{handles_->input, POLLOUT, 0};
    const int polled = poll(&ready, 1, 100);
    if (polled == 0 || (polled < 0 && errno == EINTR)) continue;
    if (polled < 0) return false;
    const ssize_t written = write(handles_->input, at, count);
    if (written < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return false;
    }
    at += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

void ChildProcess::CloseInput() {
  if (handles_ != nullptr && handles_->input >= 0) {
    close(handles_->input);
    handles_->input = -1;
  }
}

int ChildProcess::Wait(bool (*stop)()) {
  if (handles_ == nullptr || handles_->pid < 0) return -1;
  CloseInput();
  int status = 0;
  pid_t got;
  bool stopped = false;
  if (stop != nullptr) {
    while ((got = waitpid(handles_->pid, &status, WNOHANG)) == 0 || (got < 0 && errno == EINTR)) {
      if (!stopped && stop()) {
        Kill();
        stopped = true;
      }
      usleep(20000);
    }
  } else {
    while ((got = waitpid(handles_->pid, &status, 0)) < 0 && errno == EINTR) {
    }
  }
  handles_->pid = -1;
  if (got < 0 || stopped) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::Kill() {
  if (handles_ == nullptr) return;
  handles_->killed.store(true);
  if (handles_->pid > 0) kill(handles_->pid, SIGKILL);
}

}  // namespace host
