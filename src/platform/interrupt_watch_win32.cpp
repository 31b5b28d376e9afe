// Ctrl+C, Ctrl+Break and the closing of the console on Windows. The system
// calls the handler on a thread of its own, so it only notes the event (as
// SIGINT for Ctrl+C, SIGTERM for the others), closes a report dialog that is
// on screen and wakes the event loop; the program then ends in its own way.
#include "platform/interrupt_watch.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <atomic>

#include "platform/report_dialog_win32.h"

namespace sys::detail {
namespace {

std::atomic<int> seenSignal{0};
std::atomic<bool> dialogShowing{false};
std::atomic<void (*)(int)> wakeFunction{nullptr};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  const int signal = event == CTRL_C_EVENT ? SIGINT : SIGTERM;
  int expected = 0;
  seenSignal.compare_exchange_strong(expected, signal);
  if (dialogShowing.load()) CloseResourceDialog();
  if (void (*wake)(int) = wakeFunction.load()) wake(seenSignal.load());
  return TRUE;  // handled: the process is not ended from here
}

}  // namespace

void StartInterruptWatch(void (*wake)(int signal)) {
  wakeFunction.store(wake);
  static std::atomic<bool> started{false};
  if (started.exchange(true)) return;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

int InterruptSignalSeen() { return seenSignal.load(); }

void SetDialogShowing(bool showing) { dialogShowing.store(showing); }

}  // namespace sys::detail
