// The process part of platform/host.h on POSIX systems: finding programs
// along PATH and running them with a pipe to their input.
#include "platform/host.h"

#include <fcntl.h>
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

namespace host {

// A program started with stdin, stdout or stderr closed (`2>&-`) would hand
// out that number to the first file it opens, and its own messages would
// then go into that file: each closed one is held by /dev/null instead.
// Stdout's is opened for reading only: a result printed there is lost, and
// its write fails (EBADF) as on the closed stream, so the run fails too.
void PrepareProcess(int*, char***) {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    const int null = open("/dev/null", fd == STDERR_FILENO ? O_WRONLY : O_RDONLY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void GiveTurn() {}

bool HasThreads() { return true; }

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
