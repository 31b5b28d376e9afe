/*
 * Keeps the option table and answers the questions asked of the command line before the show runs.
 * The same table feeds three users: DeclareValueOptions tells the option lookup which names take a
 * value, PrintHelp lists them, and WarnUnknownOptions checks the arguments against them. An option
 * added to the table is therefore declared, listed and accepted without further changes here.
 * Reading an option's value and acting on it happens elsewhere.
 */
#include "app/command_line.h"

#include "services/options.h"
#include "services/ascii_case.h"
#include "platform/stderr_lines.h"

// Names stand without their leading '-' or '/'. A non-null second field does two jobs: it is the
// placeholder printed in the help, and it marks the option as taking the next argument as its
// value.
const OptionDescription kShowOptions[] = {
    {"nofs", nullptr, "play in a window (640x480, or -size) instead of fullscreen"},
    {"desktop", nullptr, "fullscreen at the desktop's own resolution, the picture centred in black bars"},
    {"novsync", nullptr, "do not wait for the display's refresh between frames (for measuring)"},
    {"rootpath", "DIRS", "look for data files in DIRS (separated by ';') before res"},
    {"gamma", "G", "texture gamma"},
    {"capture", "FILE", "render the show offline into a video FILE (a folder: PNG frames and a WAV)"},
    {"fps", "N[/D]", "frames per second of a capture, 1 to 1000 (default 30)"},
    {"frames", "LIST", "write only these frames as PNG and stop: seconds (12.5) or order:row (5:60), comma-separated"},
    {"size", "WxH", "window or capture size, e.g. 1920x1080: the 4:3 picture centred between black bars"},
    {"msaa", "N", "samples per pixel for smooth edges: 0, 2, 4 or 8 (default 4 above 640x480 and with -desktop)"},
    {"start", "POS", "begin at POS, seconds (12.5) or order:row (10:16), the show as it stands there"},
    {"end", "POS", "end a capture at POS (as -start): from -start to -end is that stretch of the whole capture"},
    {"jobs", "N", "draw a capture to video in N processes at once, a stretch each, joined at the end"},
    {"plan", nullptr, "with -jobs: print the stretches the capture is cut into (part K FROM TO FRAMES) and exit"},
    {"part", nullptr, "capture one stretch for joining: FILE the picture alone, FILE.wav its sound"},
    {"stats", nullptr, "print frame statistics at the end of the run"},
    {"help", nullptr, "print this help and exit (also --help, -h)"},
    {"version", nullptr, "print the version and exit (also --version)"},
};
const int kShowOptionCount = static_cast<int>(sizeof kShowOptions / sizeof kShowOptions[0]);

namespace {

// Spellings that mean the same as a listed option.
const char* const kAliases[] = {"h", "-help", "-version"};

// Sets `valueCount` to the number of arguments to skip after the option, 1 or 0, and leaves it
// untouched when the name is unknown. The caller has removed one leading character, so "--help"
// arrives as "-help" and is matched by the aliases.
bool IsKnown(const char* name, int* valueCount) {
  for (const OptionDescription& option : kShowOptions) {
    if (EqualIgnoringCase(name, option.name)) {
      *valueCount = option.value != nullptr ? 1 : 0;
      return true;
    }
  }
  for (const char* alias : kAliases) {
    if (EqualIgnoringCase(name, alias)) {
      *valueCount = 0;
      return true;
    }
  }
  return false;
}

}  // namespace

void DeclareValueOptions() {
  // One slot for each table entry, enough even if every option took a value. Static, so the array
  // still exists after this function returns.
  static const char* names[sizeof kShowOptions / sizeof kShowOptions[0]];
  int count = 0;
  for (const OptionDescription& option : kShowOptions) {
    if (option.value != nullptr) names[count++] = option.name;
  }
  SetValueOptions(names, count);
}

const char* ProgramVersion() { return GRELBIT_VERSION; }

// FindOption is given names without their first dash, so "-help" here stands for "--help" on the
// line.
bool HelpRequested() { return FindOption("help", 0) != 0 || FindOption("-help", 0) != 0 || FindOption("h", 0) != 0; }

bool VersionRequested() { return FindOption("version", 0) != 0 || FindOption("-version", 0) != 0; }

void PrintHelp(std::FILE* out) {
  std::fprintf(out,
               "usage: grelbit [options]\n"
               "Vantorel Grelbit, a real-time show. Escape ends it.\n"
               "Options start with '-' or '/', in any letter case; a value is the next argument,\n"
               "whatever it begins with (-capture /frames writes to the file /frames).\n"
               "PNG frames (-frames, or a capture without ffmpeg) go into the -capture folder: the\n"
               "value itself when it is a folder, ends in '/' or has no extension, else FILE.frames.\n");
  for (const OptionDescription& option : kShowOptions) {
    char left[32];
    // The option and its placeholder are joined first so that the pair is padded as one column:
    // "-capture FILE" is 13 characters and gets 3 spaces to reach 16. A pair longer than 31
    // characters would be cut by the buffer.
    std::snprintf(left, sizeof left, "-%s%s%s", option.name, option.value ? " " : "", option.value ? option.value : "");
    std::fprintf(out, "  %-16s %s\n", left, option.meaning);
  }
}

int WarnUnknownOptions() {
  int warned = 0;
  // Starts at 1 and runs until GetOptionArg returns null, so no argument count is needed.
  for (int i = 1;; ++i) {
    const char* argument = GetOptionArg(i);
    if (argument == nullptr) break;
    // Plain words pass without a warning, including the value after an unknown option.
    if (argument[0] != '-' && argument[0] != '/') continue;
    int valueCount = 0;
    if (IsKnown(argument + 1, &valueCount)) {
      // Steps over the value, and the loop's own increment then leaves it behind: with "-capture
      // /frames" at 1 and 2, i becomes 2 and then 3, so "/frames" is not reported as an unknown
      // option.
      i += valueCount;
      continue;
    }
    WriteStderrLine("unknown option %s (ignored; -help lists the options)", argument);
    ++warned;
  }
  return warned;
}
