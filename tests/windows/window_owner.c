/* The Windows process that owns one of the X windows on the tests' display:
 *   window_owner.exe XID
 * prints the process id of the top-level window that Wine shows as the X
 * window XID (Wine notes that id in the window's property
 * "__wine_x11_whole_window"), so that a test can name that one process to
 * taskkill /PID while other Wine programs run beside it. Exits 1 when no
 * window is shown as XID. Built by the Windows tests with the cross compiler;
 * runs under Wine. */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>

static ULONG_PTR wanted;
static HWND found;

static BOOL CALLBACK Look(HWND window, LPARAM unused) {
  (void)unused;
  if ((ULONG_PTR)GetPropA(window, "__wine_x11_whole_window") != wanted) return TRUE;
  found = window;
  return FALSE;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: window_owner.exe XID\n");
    return 2;
  }
  wanted = (ULONG_PTR)strtoull(argv[1], NULL, 0);
  EnumWindows(Look, 0);
  if (found == NULL) {
    fprintf(stderr, "window_owner: no window is shown as X window %s\n", argv[1]);
    return 1;
  }
  DWORD process = 0;
  GetWindowThreadProcessId(found, &process);
  printf("%lu\n", (unsigned long)process);
  return 0;
}
