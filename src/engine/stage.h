#pragma once
// Stage: what the shell's stage table holds and drives. The shell offers it
// window messages and the loop's idle time.
#include <cstdint>

#include "platform/system.h"

class Stage {
 public:
  virtual ~Stage() = default;
  // Nonzero when the message was handled; the shell then skips the default.
  virtual int HandleMessage(sys::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                            std::intptr_t lParam) {
    return 0;
  }
  virtual void Idle() {}
};
