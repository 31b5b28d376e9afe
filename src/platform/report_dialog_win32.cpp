// The report dialog on Windows: the templates and banners are the
// executable's resources (resources/grelbit.rc); this file fills in the text
// and decides what may dismiss the dialog.
//
// The dialog procedure ends the dialog for IDOK (the default button, so
// Enter too) and for WM_CLOSE (Alt+F4, or CloseResourceDialog from another
// thread). Escape arrives as IDCANCEL, which is swallowed: by default the
// dialog manager would also turn WM_CLOSE into IDCANCEL, which is why
// WM_CLOSE is handled here rather than left to it.
#include "platform/report_dialog_win32.h"
#include "platform/utf8_win32.h"

#include <windows.h>

#include <atomic>
#include <string>

namespace sys::detail {
namespace {

// The dialog that is up, for CloseResourceDialog; and a close asked for
// before the dialog had a window, which it then honours as it starts.
std::atomic<HWND> openDialog{nullptr};
std::atomic<bool> closeRequested{false};

// The static control breaks lines only at "\r\n".
std::wstring WideWithCrLf(const char* utf8) {
  std::string text;
  for (const char* p = utf8; *p != '\0'; ++p) {
    if (*p == '\n' && (p == utf8 || p[-1] != '\r')) text += '\r';
    text += *p;
  }
  return WideFromUtf8(text);
}

INT_PTR CALLBACK ReportProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemTextW(dialog, GRELBIT_IDC_REPORT_TEXT, reinterpret_cast<const wchar_t*>(lParam));
      openDialog.store(dialog);
      if (closeRequested.load()) PostMessageW(dialog, WM_CLOSE, 0, 0);
      SetForegroundWindow(dialog);
      SetFocus(GetDlgItem(dialog, IDOK));
      return FALSE;  // the focus is set
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      return LOWORD(wParam) == IDCANCEL;
    case WM_CLOSE:
      EndDialog(dialog, IDOK);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

bool ShowResourceDialog(bool warning, const char* utf8Text, void* ownerHwnd) {
  const std::wstring text = WideWithCrLf(utf8Text != nullptr ? utf8Text : "");
  closeRequested.store(false);
  const WORD id = warning ? GRELBIT_IDD_WARNING : GRELBIT_IDD_CRITICAL;
  const INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), static_cast<HWND>(ownerHwnd),
                                         ReportProc, reinterpret_cast<LPARAM>(text.c_str()));
  openDialog.store(nullptr);
  return result == IDOK;
}

void CloseResourceDialog() {
  closeRequested.store(true);
  const HWND dialog = openDialog.load();
  if (dialog != nullptr) PostMessageW(dialog, WM_CLOSE, 0, 0);
}

}  // namespace sys::detail
