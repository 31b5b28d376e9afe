#pragma once
// The Windows report dialogs: a banner picture over the report's text and an
// OK button, compiled into grelbit.exe from resources/grelbit.rc, which
// includes this header for the numbers below (so it holds only #defines when
// the resource compiler reads it).
//
// A report stays up until it has been read: OK, Enter and closing the window
// (Alt+F4) dismiss it, Escape does not.

#define GRELBIT_IDD_CRITICAL 101        // dialog: critical error
#define GRELBIT_IDB_CRITICAL_BANNER 104  // bitmap: "CRITICAL ERROR", 256 x 52
#define GRELBIT_IDI_PROGRAM 106         // icon group: the program's icon
#define GRELBIT_IDB_WARNING_BANNER 107   // bitmap: "WARNING", 256 x 52
#define GRELBIT_IDD_WARNING 108         // dialog: warning
#define GRELBIT_IDC_REPORT_TEXT 1000    // the dialogs' text control

#ifndef RC_INVOKED
namespace sys::detail {

// Shows the warning (108) or critical error (101) dialog from the
// executable's own resources with `utf8Text` ("\n" line ends; null for no
// text), modal to `ownerHwnd` (an HWND, or null), in front and with the
// keyboard on OK. Returns true once it has been dismissed; false, having
// shown nothing, when it could not be created (its resources missing).
// One report at a time: call it from one thread.
bool ShowResourceDialog(bool warning, const char* utf8Text, void* ownerHwnd);

// Dismisses the report that is up, as closing its window would; nothing when
// none is. Safe from any thread (a console Ctrl+C handler runs on its own).
void CloseResourceDialog();

}  // namespace sys::detail
#endif
