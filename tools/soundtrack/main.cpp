// soundtrack: builds the show's music module from its text score, renders a
// module to WAV through libopenmpt, and prints a module's figures.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "arranger.h"
#include "engine/packed_module.h"
#include "module_render.h"
#include "score.h"
#include "xm_writer.h"

namespace {

const char kUsage[] =
    "usage: soundtrack build SCORE OUT.xm     turn a text score into an XM module\n"
    "       soundtrack render IN OUT.wav      render a module through libopenmpt (44.1 kHz, 16-bit)\n"
    "       soundtrack figures IN             orders, length, peak and loudness per order\n"
    "       soundtrack --help | --version\n"
    "IN is an XM module or a packed music file (filter.pfarc).\n"
    "Exit status: 0 on success, 1 on a failure (with a message on stderr), 2 on bad usage.\n";

// Returns the exit status, so main can end with it. An empty problem, as when no command is given,
// prints the usage alone.
int BadUsage(const std::string &problem) {
  if (!problem.empty()) std::fprintf(stderr, "soundtrack: %s\n", problem.c_str());
  std::fputs(kUsage, stderr);
  return 2;
}

// Appends to `text` without clearing it, so callers pass an empty string. Binary mode keeps the
// bytes of a module unchanged.
bool ReadFile(const std::string &path, std::string &text, std::string &error) {
  std::FILE *file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  char chunk[65536];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
  // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
  // errno is saved before fclose can overwrite it.
  const bool failed = std::ferror(file) != 0;
  const int reason = errno;
  std::fclose(file);
  if (failed) error = path + ": " + std::strerror(reason);
  return !failed;
}

// Opening truncates an existing file, and a failed write or close then removes it, so no partial
// output stays behind.
bool WriteFile(const std::string &path, const std::vector<std::uint8_t> &bytes, std::string &error) {
  std::FILE *file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  int reason = errno;
  // Buffered bytes may reach the disk only in fclose, so a full disk can first show here. If the
  // write has already failed, its earlier errno is kept.
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    reason = errno;
  }
  if (!ok) {
    error = path + ": " + std::strerror(reason);
    std::remove(path.c_str());
  }
  return ok;
}

// The output is opened only after the score has been read, arranged and serialised, so an error in
// the score leaves an older module at outPath untouched.
bool Build(const std::string &scorePath, const std::string &outPath, std::string &error) {
  std::string text;
  if (!ReadFile(scorePath, text, error)) return false;
  soundtrack::Score score;
  if (!soundtrack::ReadScore(text, scorePath, score, error)) return false;
  soundtrack::XmModule module;
  std::vector<std::uint8_t> bytes;
  if (!soundtrack::Arrange(score, module, error) || !soundtrack::WriteXm(module, bytes, error)) {
    // ReadScore names the file and line in its own messages; those from Arrange and WriteXm get
    // the path here.
    error = scorePath + ": " + error;
    return false;
  }
  return WriteFile(outPath, bytes, error);
}

// Reads a module, unpacking it first when it is a packed music file.
bool Load(const std::string &path, soundtrack::Rendering &r, std::string &error) {
  std::string text;
  if (!ReadFile(path, text, error)) return false;
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  // The size test comes first so that std::equal cannot run past the end of a short file. Bytes
  // without the magic go to libopenmpt as they are.
  if (bytes.size() >= sizeof PackedModuleMagic &&
      std::equal(PackedModuleMagic, PackedModuleMagic + sizeof PackedModuleMagic, bytes.begin())) {
    std::vector<std::uint8_t> module;
    if (UnpackModule(bytes.data(), bytes.size(), &module) != S_OK) {
      error = path + ": a damaged packed music file";
      return false;
    }
    bytes.swap(module);
  }
  if (soundtrack::RenderModule(bytes, 44100, r, error)) return true;
  error = path + ": " + error;
  return false;
}

bool Figures(const std::string &path, std::string &error) {
  soundtrack::Rendering r;
  if (!Load(path, r, error)) return false;
  const double peak = soundtrack::Peak(r);
  std::printf("orders %d, length %.2f s, peak %.4f (%.2f dBFS), whole-song RMS %.1f dBFS\n", r.orders,
              r.durationSeconds, peak, peak > 0 ? 20.0 * std::log10(peak) : -200.0,
              soundtrack::RmsDb(r, 0, r.stereo.size() / 2));
  for (int o = 0; o < r.orders; ++o) {
    // An order is measured up to the first row of the next. After the last order FrameOf finds no
    // such row and returns the frame count, which closes the range at the song's end.
    const std::size_t a = soundtrack::FrameOf(r, o, 0), b = soundtrack::FrameOf(r, o + 1, 0);
    // The divisor must match the rate Load renders at: frame 88200 prints as 2.00 s.
    std::printf("order %2d  %7.2f s  RMS %6.1f dBFS\n", o, a / 44100.0, soundtrack::RmsDb(r, a, b));
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (argc == 2 && (command == "--help" || command == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && command == "--version") {
    std::printf("soundtrack (Grelbit) %s\n", GRELBIT_VERSION);
    return 0;
  }
  // This is -1 without arguments, but then `command` is empty and no branch reads it. argv[2] and
  // argv[3] are used only after this count is checked.
  const int files = argc - 2;
  std::string error;
  bool ok = false;
  if (command == "build") {
    if (files != 2) return BadUsage("build takes a score and an output module");
    ok = Build(argv[2], argv[3], error);
  } else if (command == "render") {
    if (files != 2) return BadUsage("render takes a module and an output WAV");
    soundtrack::Rendering r;
    ok = Load(argv[2], r, error) && soundtrack::WriteWav(r, argv[3], error);
  } else if (command == "figures") {
    if (files != 1) return BadUsage("figures takes one module");
    ok = Figures(argv[2], error);
  } else {
    return BadUsage(command.empty() ? "" : "unknown command " + command);
  }
  if (!ok) {
    std::fprintf(stderr, "soundtrack: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
