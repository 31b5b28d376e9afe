/* Looks at the show's main window from outside, as Windows sees it:
 *   window_probe.exe SECONDS
 * waits up to SECONDS for a window of the class "VtlGrelbit1_WndClass", then
 * prints one line per property and exits 0 when all hold:
 *   title "Vantorel Grelbit", client area 640x480, the whole window with
 *   its frame and title bar inside the screen's work area, the process
 *   aware of per-monitor DPI. (The icon is checked from the X side: Wine cannot read
 *   the class of another process's window.)
 * Built by the Windows tests with the cross compiler; runs under Wine. */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>

typedef DPI_AWARENESS_CONTEXT(WINAPI *GetWindowContextFn)(HWND);
typedef DPI_AWARENESS(WINAPI *AwarenessFn)(DPI_AWARENESS_CONTEXT);

static int failures = 0;

static void check(int holds, const char *what) {
  printf("%s %s\n", holds ? "ok" : "FAIL", what);
  if (!holds) ++failures;
}

int main(int argc, char **argv) {
  const int seconds = argc > 1 ? atoi(argv[1]) : 60;
  HWND window = NULL;
  for (int waited = 0; window == NULL && waited < seconds * 10; ++waited) {
    window = FindWindowA("VtlGrelbit1_WndClass", NULL);
    if (window == NULL) Sleep(100);
  }
  check(window != NULL, "window of class VtlGrelbit1_WndClass");
  if (window == NULL) return 1;

  char title[64] = "";
  GetWindowTextA(window, title, sizeof title);
  check(strcmp(title, "Vantorel Grelbit") == 0, "title \"Vantorel Grelbit\"");

  RECT client;
  GetClientRect(window, &client);
  printf("  client area %ldx%ld\n", client.right - client.left, client.bottom - client.top);
  check(client.right - client.left == 640 && client.bottom - client.top == 480, "client area 640x480");

  /* The title bar must be on the screen, where it can be dragged. */
  RECT frame, work;
  GetWindowRect(window, &frame);
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  printf("  window %ld,%ld .. %ld,%ld in the work area %ld,%ld .. %ld,%ld\n", frame.left, frame.top, frame.right,
         frame.bottom, work.left, work.top, work.right, work.bottom);
  check(frame.left >= work.left && frame.top >= work.top && frame.right <= work.right && frame.bottom <= work.bottom,
        "the window with its frame inside the work area");

  /* Per-monitor awareness (2) comes from the manifest or from SDL's hint. */
  HMODULE user32 = GetModuleHandleA("user32.dll");
  GetWindowContextFn getContext = (GetWindowContextFn)(void *)GetProcAddress(user32, "GetWindowDpiAwarenessContext");
  AwarenessFn awareness = (AwarenessFn)(void *)GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext");
  if (getContext != NULL && awareness != NULL) {
    DPI_AWARENESS level = awareness(getContext(window));
    printf("  DPI awareness %d\n", (int)level);
    check(level == DPI_AWARENESS_PER_MONITOR_AWARE, "per-monitor DPI awareness");
  } else {
    printf("  DPI awareness: not asked (this system has no per-window DPI calls)\n");
  }
  return failures == 0 ? 0 : 1;
}
