/* A stand-in for ffmpeg.exe that checks how the show runs its encoder on
 * Windows: found on the PATH, started with its arguments intact (names with
 * spaces and outside ASCII), fed frames through its standard input.
 *   encoding:  ... -i - ... OUTPUT    reads standard input to its end and
 *                                     writes "frames BYTES" into OUTPUT
 *   muxing:    ... -i VIDEO -i AUDIO ... OUTPUT
 *                                     writes "muxed VIDEO-TEXT AUDIO-BYTES"
 *   reading back:  ... -i FILE ... -f null -
 *                                     succeeds when FILE is a muxed file
 * With FAKE_FFMPEG_STALL=FILE in its environment, an encoding run stops
 * reading its input after the first 100000 bytes, writes "stalled" into
 * FILE and waits until it is ended: an encoder that hangs.
 * The arguments come through the wide command line, so that names outside
 * the code page arrive whole. Exits 1 on anything it cannot do. */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

static long long SizeOf(const wchar_t *path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return -1;
  return ((long long)data.nFileSizeHigh << 32) | data.nFileSizeLow;
}

int main(void) {
  int argc = 0;
  wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == NULL || argc < 3) return 1;
  const wchar_t *inputs[2] = {NULL, NULL};
  int inputCount = 0;
  for (int i = 1; i + 1 < argc; ++i) {
    if (wcscmp(argv[i], L"-i") == 0 && inputCount < 2) inputs[inputCount++] = argv[i + 1];
  }
  const wchar_t *output = argv[argc - 1];
  if (wcscmp(output, L"-") == 0) {
    if (inputCount != 1) return 1;
    FILE *file = _wfopen(inputs[0], L"rb");
    if (file == NULL) return 1;
    char text[64] = "";
    const int whole = fgets(text, sizeof text, file) != NULL && strncmp(text, "muxed ", 6) == 0;
    fclose(file);
    return whole ? 0 : 1;
  }
  FILE *out = _wfopen(output, L"wb");
  if (out == NULL) return 1;
  if (inputCount == 1 && wcscmp(inputs[0], L"-") == 0) {
    _setmode(_fileno(stdin), _O_BINARY);
    static char buffer[1 << 16];
    long long total = 0;
    size_t got;
    const wchar_t *stall = _wgetenv(L"FAKE_FFMPEG_STALL");
    if (stall != NULL && *stall != L'\0') {
      while (total < 100000 && (got = fread(buffer, 1, 100000 - (size_t)total, stdin)) > 0) total += (long long)got;
      FILE *note = _wfopen(stall, L"w");
      if (note == NULL) return 1;
      fprintf(note, "stalled\n");
      fclose(note);
      for (;;) Sleep(INFINITE);
    }
    while ((got = fread(buffer, 1, sizeof buffer, stdin)) > 0) total += (long long)got;
    fprintf(out, "frames %lld\n", total);
  } else if (inputCount == 2) {
    FILE *video = _wfopen(inputs[0], L"rb");
    if (video == NULL) return 1;
    char text[64] = "";
    if (fgets(text, sizeof text, video) == NULL) return 1;
    fclose(video);
    text[strcspn(text, "\n")] = '\0';
    fprintf(out, "muxed %s audio %lld\n", text, SizeOf(inputs[1]));
  } else {
    return 1;
  }
  return fclose(out) == 0 ? 0 : 1;
}
