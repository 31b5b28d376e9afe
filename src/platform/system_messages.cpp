// The message queue shared by both backends. Messages posted by the program
// and events translated by the backend wait in one FIFO; a quit request is a
// separate flag that is only seen once the FIFO is empty, so the messages
// posted before it are still delivered. Sent messages bypass the queue and
// reach the window procedure at once.
#include <deque>

#include "platform/system_backend.h"

namespace sys {
namespace {

struct MessageState {
  std::deque<Message> queue;
  WindowHandle window = nullptr;
  WindowProcedure procedure = nullptr;
  bool quitPending = false;
  int quitStatus = 0;
  bool destroyed = false;
};

MessageState& State() {
  static MessageState state;
  return state;
}

bool TakeQueued(Message* out, bool remove) {
  MessageState& state = State();
  if (!state.queue.empty()) {
    *out = state.queue.front();
    if (remove) state.queue.pop_front();
    return true;
  }
  if (state.quitPending) {
    *out = Message{};
    out->id = MsgQuit;
    out->wParam = static_cast<std::uintptr_t>(state.quitStatus);
    if (remove) state.quitPending = false;
    return true;
  }
  return false;
}

}  // namespace

namespace detail {

void SetWindowProcedure(WindowHandle window, WindowProcedure procedure) {
  State().window = window;
  State().procedure = procedure;
  State().destroyed = false;
}

std::intptr_t SendMessage(WindowHandle window, std::uint32_t id, std::uintptr_t wParam,
                          std::intptr_t lParam) {
  MessageState& state = State();
  if (window == nullptr || window != state.window || state.procedure == nullptr) {
    return DefWindowProc(window, id, wParam, lParam);
  }
  return state.procedure(window, id, wParam, lParam);
}

void ResetMessages() { State() = MessageState{}; }

VirtualCounterState& VirtualCounter() {
  static VirtualCounterState counter;
  return counter;
}

}  // namespace detail

bool PeekMessage(Message* out) {
  detail::PumpEvents(false);
  return TakeQueued(out, true);
}

bool PeekMessageKeep(Message* out) {
  detail::PumpEvents(false);
  return TakeQueued(out, false);
}

bool EndRequested() {
  const MessageState& state = State();
  // Once the window is gone (the show's own end destroys it, and the window
  // system then reports a quit of its own) nothing more can ask.
  if (state.window == nullptr || state.destroyed) return false;
  detail::PumpEvents(false);
  if (state.quitPending) return true;
  for (const Message& message : state.queue) {
    if (message.id == MsgClose || message.id == MsgInterrupt || message.id == MsgDestroy) return true;
    if (message.id == MsgKeyDown && message.wParam == KeyEscape) return true;
  }
  return false;
}

bool GetMessage(Message* out) {
  for (;;) {
    if (TakeQueued(out, true)) return out->id != MsgQuit;
    // Many events (mouse moves, exposes, key releases) become no message:
    // keep waiting. Only a backend that can never deliver anything more ends
    // the wait, as if the program had been asked to quit.
    if (!detail::PumpEvents(true) && State().queue.empty() && !State().quitPending) {
      *out = Message{};
      out->id = MsgQuit;
      return false;
    }
  }
}

std::intptr_t DispatchMessage(const Message& message) {
  if (message.id == MsgQuit) return 0;
  return detail::SendMessage(message.window, message.id, message.wParam, message.lParam);
}

std::intptr_t DefWindowProc(WindowHandle window, std::uint32_t id, std::uintptr_t wParam,
                            std::intptr_t lParam) {
  if (id == MsgClose && window != nullptr) DestroyMainWindow(window);
  return 0;
}

void PostQuitMessage(int exitStatus) {
  MessageState& state = State();
  if (!state.quitPending || state.quitStatus == 0) state.quitStatus = exitStatus;
  state.quitPending = true;
}

void PostMessage(const Message& message) { State().queue.push_back(message); }

void DestroyMainWindow(WindowHandle window) {
  MessageState& state = State();
  if (window == nullptr || window != state.window || state.destroyed) return;
  state.destroyed = true;
  detail::SendMessage(window, MsgDestroy, 0, 0);
  detail::ReleaseWindow(window);
  // Events still queued for the window have nobody left to receive them.
  for (auto it = state.queue.begin(); it != state.queue.end();) {
    it = (it->window == window) ? state.queue.erase(it) : it + 1;
  }
}

void UseVirtualCounter(std::int64_t ticksPerSecond) {
  detail::VirtualCounter().frequency = ticksPerSecond > 0 ? ticksPerSecond : 0;
  detail::VirtualCounter().ticks = 0;
}

void SetVirtualCounter(std::int64_t ticks) { detail::VirtualCounter().ticks = ticks; }

WindowHandle MainWindow() { return State().destroyed ? nullptr : State().window; }

}  // namespace sys
