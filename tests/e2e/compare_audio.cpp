// Compares a captured WAV with libopenmpt's own render of the packed module:
//   compare_audio CAPTURE.wav MUSIC.pfarc
// Prints both lengths in samples, the largest and the RMS difference; exits
// 0 when the capture holds the whole song (plus at most one video frame of
// 30 fps) and differs by no more than dithering noise.
#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/packed_module.h"

namespace {

bool ReadFile(const char* path, std::vector<std::uint8_t>* bytes) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  std::uint8_t buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes->insert(bytes->end(), buffer, buffer + n);
  std::fclose(file);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::printf("usage: compare_audio CAPTURE.wav MUSIC.pfarc\n");
    return 2;
  }
  std::vector<std::uint8_t> wav, packed, module;
  if (!ReadFile(argv[1], &wav) || wav.size() < 44 || std::memcmp(wav.data(), "RIFF", 4) != 0) {
    std::fprintf(stderr, "compare_audio: %s is not a WAV file\n", argv[1]);
    return 1;
  }
  if (!ReadFile(argv[2], &packed) || UnpackModule(packed.data(), packed.size(), &module) < 0) {
    std::fprintf(stderr, "compare_audio: cannot unpack %s\n", argv[2]);
    return 1;
  }
  std::size_t captured = (wav.size() - 44) / 4;  // stereo frames
  const std::int16_t* samples = reinterpret_cast<const std::int16_t*>(wav.data() + 44);

  openmpt_module* mod = openmpt_module_create_from_memory2(module.data(), module.size(), nullptr, nullptr,
                                                           nullptr, nullptr, nullptr, nullptr, nullptr);
  if (mod == nullptr) return 1;
  // The show's music stops at the song's end instead of fading out.
  openmpt_module_ctl_set_text(mod, "play.at_end", "stop");
  openmpt_module_set_repeat_count(mod, 0);
  std::vector<std::int16_t> reference;
  std::int16_t chunk[2 * 1024];
  std::size_t got;
  while ((got = openmpt_module_read_interleaved_stereo(mod, 44100, 1024, chunk)) > 0) {
    reference.insert(reference.end(), chunk, chunk + 2 * got);
  }
  openmpt_module_destroy(mod);
  std::size_t expected = reference.size() / 2;

  double maxDiff = 0.0, sum = 0.0;
  std::size_t common = std::min(expected, captured);
  for (std::size_t i = 0; i < common * 2; ++i) {
    double d = std::fabs(static_cast<double>(samples[i]) - reference[i]);
    maxDiff = std::max(maxDiff, d);
    sum += d * d;
  }
  double rms = common > 0 ? std::sqrt(sum / static_cast<double>(common * 2)) : 0.0;
  double extra = 0.0;  // the capture's tail after the song must be silence
  for (std::size_t i = common * 2; i < captured * 2; ++i) extra = std::max(extra, std::fabs(1.0 * samples[i]));
  std::printf("captured %zu frames, reference %zu frames, max difference %.0f, rms %.3f, tail peak %.0f\n",
              captured, expected, maxDiff, rms, extra);
  bool lengthOk = captured >= expected && captured <= expected + 44100 / 30 + 1;
  bool soundOk = maxDiff <= 2.0 && extra <= 2.0;
  return lengthOk && soundOk ? 0 : 1;
}
