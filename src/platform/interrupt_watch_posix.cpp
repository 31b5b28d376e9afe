#include "platform/interrupt_watch.h"

#include <dirent.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <thread>

namespace sys::detail {
namespace {

std::atomic<int> seenSignal{0};
std::atomic<bool> dialogShowing{false};
std::atomic<void (*)(int)> wakeFunction{nullptr};

// Every signal whose default action ends the process and that people or the
// system send to ask a program to end: a closed terminal or SSH session
// (SIGHUP), Ctrl+\ (SIGQUIT), the user signals and an alarm (a `timeout
// -s ALRM`), which would otherwise end the show without its clean-up and
// leave a capture's files behind.
sigset_t InterruptSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM}) sigaddset(&set, signal);
  return set;
}

// The parent pid in /proc/<pid>/stat: the field after the state, which
// follows the command name in parentheses (a name may hold ") " itself).
pid_t ParentOf(const char* pid) {
  char path[300];  // "/proc/" + a directory name of at most 255 bytes + "/stat"
  std::snprintf(path, sizeof path, "/proc/%s/stat", pid);
  std::FILE* file = std::fopen(path, "r");
  if (file == nullptr) return -1;
  char text[512];
  const std::size_t length = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  text[length] = '\0';
  const char* close = std::strrchr(text, ')');
  if (close == nullptr) return -1;
  char state = 0;
  int parent = -1;
  if (std::sscanf(close + 1, " %c %d", &state, &parent) != 2) return -1;
  return parent;
}

// The dialog is the only child the main thread has while it is shown.
void EndDialogProcesses() {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return;
  const pid_t self = getpid();
  while (dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    if (ParentOf(entry->d_name) == self) kill(static_cast<pid_t>(std::atol(entry->d_name)), SIGKILL);
  }
  closedir(proc);
}

void Watch() {
  const sigset_t set = InterruptSet();
  for (;;) {
    int signal = 0;
    if (sigwait(&set, &signal) != 0) continue;
    int expected = 0;
    seenSignal.compare_exchange_strong(expected, signal);
    if (dialogShowing.load()) EndDialogProcesses();
    if (void (*wake)(int) = wakeFunction.load()) wake(seenSignal.load());
  }
}

}  // namespace

void StartInterruptWatch(void (*wake)(int signal)) {
  wakeFunction.store(wake);
  const sigset_t set = InterruptSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // A file grown past the user's size limit (ulimit -f) is a failed write
  // the capture reports, not the end of the process.
  signal(SIGXFSZ, SIG_IGN);
  static std::atomic<bool> started{false};
  if (started.exchange(true)) return;
  // Lives as long as the process: it only ever waits for a signal.
  std::thread(Watch).detach();
}

int InterruptSignalSeen() { return seenSignal.load(); }

void SetDialogShowing(bool showing) { dialogShowing.store(showing); }

}  // namespace sys::detail
