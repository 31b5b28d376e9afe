// A web page has no signals (and no threads to wait for them): closing the
// tab ends everything, and Escape ends the show.
#include "platform/interrupt_watch.h"

namespace sys::detail {

void StartInterruptWatch(void (*)(int)) {}

int InterruptSignalSeen() { return 0; }

void SetDialogShowing(bool) {}

}  // namespace sys::detail
