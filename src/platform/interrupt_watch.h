#pragma once
// SIGINT and SIGTERM for the SDL backend (on POSIX systems also SIGHUP,
// SIGQUIT, SIGUSR1 and SIGUSR2, taken the same way). On POSIX systems they are
// blocked in every thread and taken by one watcher thread with sigwait, so no
// code runs in a signal handler: the watcher notes the first signal, ends a
// report dialog that is on screen (SDL shows it from a child process that the
// main thread waits for) and wakes the event loop. On Windows the console's
// Ctrl+C and Ctrl+Break stand for SIGINT and SIGTERM, with the same effects.
#include <csignal>

namespace sys::detail {

// Blocks those signals in the calling thread (threads started later
// inherit that) and starts the watcher once per process. `wake` is called on
// the watcher's thread with the signal number; it must be thread-safe.
void StartInterruptWatch(void (*wake)(int signal));

// The first signal seen, or 0.
int InterruptSignalSeen();

// Marks the span in which the calling thread's child process shows a dialog;
// a signal during it ends that child.
void SetDialogShowing(bool showing);

}  // namespace sys::detail
