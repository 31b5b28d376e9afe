#pragma once
// What the shared message code (system_messages.cpp) needs from a backend.
// Only the platform folder includes this.
#include "platform/system.h"

namespace sys::detail {

// Moves the backend's pending events into the queue as Messages. When `wait`
// is set and nothing at all is pending, blocks until some event arrives (it
// may translate into no message: a mouse move, an expose, a key release).
// False when the backend can never receive anything more (no video system,
// no window): waiting again would hang.
bool PumpEvents(bool wait);

// The window procedure of the main window (set by CreateMainWindow).
void SetWindowProcedure(WindowHandle window, WindowProcedure procedure);
// Delivers a message synchronously to the window procedure ("sent").
std::intptr_t SendMessage(WindowHandle window, std::uint32_t id, std::uintptr_t wParam,
                          std::intptr_t lParam);
// Forgets queued messages, the procedure and the quit request.
void ResetMessages();
// Backend part of DestroyMainWindow, after MsgDestroy was sent.
void ReleaseWindow(WindowHandle window);

// The virtual counter's state; frequency 0 when the real counter is in use.
struct VirtualCounterState {
  std::int64_t frequency = 0;
  std::int64_t ticks = 0;
};
VirtualCounterState& VirtualCounter();

}  // namespace sys::detail
