// soundtrack: builds the show's music module from its text score, renders a
// module to WAV through libopenmpt, and prints a module's figures.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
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
    "IN is an XM module or a packed music file (filter.pfarc).\n"
    "       soundtrack --help\n";

bool ReadFile(const std::string &path, std::string &text, std::string &error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open '" + path + "'";
    return false;
  }
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

bool WriteFile(const std::string &path, const std::vector<std::uint8_t> &bytes, std::string &error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    error = "cannot write '" + path + "'";
    return false;
  }
  return true;
}

bool Build(const std::string &scorePath, const std::string &outPath, std::string &error) {
  std::string text;
  if (!ReadFile(scorePath, text, error)) return false;
  soundtrack::Score score;
  if (!soundtrack::ReadScore(text, scorePath, score, error)) return false;
  soundtrack::XmModule module;
  if (!soundtrack::Arrange(score, module, error)) return false;
  std::vector<std::uint8_t> bytes;
  if (!soundtrack::WriteXm(module, bytes, error)) return false;
  return WriteFile(outPath, bytes, error);
}

// Reads a module, unpacking it first when it is a packed music file.
bool Load(const std::string &path, soundtrack::Rendering &r, std::string &error) {
  std::string text;
  if (!ReadFile(path, text, error)) return false;
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  if (bytes.size() >= sizeof PackedModuleMagic &&
      std::equal(PackedModuleMagic, PackedModuleMagic + sizeof PackedModuleMagic, bytes.begin())) {
    std::vector<std::uint8_t> module;
    if (UnpackModule(bytes.data(), bytes.size(), &module) != S_OK) {
      error = "'" + path + "' is a damaged packed music file";
      return false;
    }
    bytes.swap(module);
  }
  return soundtrack::RenderModule(bytes, 44100, r, error);
}

bool Figures(const std::string &path, std::string &error) {
  soundtrack::Rendering r;
  if (!Load(path, r, error)) return false;
  const double peak = soundtrack::Peak(r);
  std::printf("orders %d, length %.2f s, peak %.4f (%.2f dBFS), whole-song RMS %.1f dBFS\n", r.orders,
              r.durationSeconds, peak, peak > 0 ? 20.0 * std::log10(peak) : -200.0,
              soundtrack::RmsDb(r, 0, r.stereo.size() / 2));
  for (int o = 0; o < r.orders; ++o) {
    const std::size_t a = soundtrack::FrameOf(r, o, 0), b = soundtrack::FrameOf(r, o + 1, 0);
    std::printf("order %2d  %7.2f s  RMS %6.1f dBFS\n", o, a / 44100.0, soundtrack::RmsDb(r, a, b));
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::string error;
  bool ok = false;
  if (argc == 4 && !std::strcmp(argv[1], "build")) {
    ok = Build(argv[2], argv[3], error);
  } else if (argc == 4 && !std::strcmp(argv[1], "render")) {
    soundtrack::Rendering r;
    ok = Load(argv[2], r, error) && soundtrack::WriteWav(r, argv[3], error);
  } else if (argc == 3 && !std::strcmp(argv[1], "figures")) {
    ok = Figures(argv[2], error);
  } else {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (!ok) {
    std::fprintf(stderr, "soundtrack: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
