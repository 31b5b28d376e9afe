/* Holds a file open the way another program may hold it against readers:
 *   lock_file.exe HOW FILE
 * HOW is
 *   none    opened sharing nothing: every other open fails (a sharing
 *           violation), as an editor or a copy in progress may do
 *   write   opened sharing writing only: every open for reading fails
 * prints "locked" once the file is held and keeps it until its standard
 * input ends or it is ended. Exits 1, with a line on stderr, when the file
 * cannot be held so. The name comes through the wide command line, so that
 * names outside the code page arrive whole. Built by the Windows tests with
 * the cross compiler; runs under Wine. */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>
#include <stdio.h>
#include <wchar.h>

int main(void) {
  int argc = 0;
  wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == NULL || argc != 3) {
    fprintf(stderr, "usage: lock_file.exe none|write FILE\n");
    return 2;
  }
  DWORD share;
  if (wcscmp(argv[1], L"none") == 0) {
    share = 0;
  } else if (wcscmp(argv[1], L"write") == 0) {
    share = FILE_SHARE_WRITE;
  } else {
    fprintf(stderr, "lock_file: unknown way '%ls'\n", argv[1]);
    return 2;
  }
  HANDLE file = CreateFileW(argv[2], GENERIC_READ | GENERIC_WRITE, share, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) {
    fprintf(stderr, "lock_file: cannot open the file (error %lu)\n", (unsigned long)GetLastError());
    return 1;
  }
  printf("locked\n");
  fflush(stdout);
  char buffer[256];
  DWORD got = 0;
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  while (ReadFile(input, buffer, sizeof buffer, &got, NULL) && got > 0) {
  }
  CloseHandle(file);
  return 0;
}
