#pragma once
// Plays a module through libopenmpt, for listening (WAV) and for measuring
// (peak, loudness, where each row starts), with the library's default
// settings: what the show's player hears is what is measured.
#include <cstdint>
#include <string>
#include <vector>

namespace soundtrack {

struct RowStart {
  std::size_t frame = 0;  // first stereo frame of the row
  int order = 0;
  int row = 0;
};

struct Rendering {
  int sampleRate = 44100;
  std::vector<float> stereo;      // interleaved left/right, full scale = 1.0
  std::vector<RowStart> rows;     // in playing order, each row once
  int orders = 0;                 // the module's order count
  double durationSeconds = 0.0;   // as libopenmpt computes it
};

// Renders the whole song once (no repeat). Returns false with `error` set
// when libopenmpt rejects the bytes; `out` is then empty.
bool RenderModule(const std::vector<std::uint8_t> &bytes, int sampleRate, Rendering &out, std::string &error);

// Highest absolute sample value.
double Peak(const Rendering &r);

// RMS in dBFS of frames [first, last) over both channels; -200 when empty or silent.
double RmsDb(const Rendering &r, std::size_t first, std::size_t last);

// First frame of (order, row), or the frame count when it is never played.
std::size_t FrameOf(const Rendering &r, int order, int row);

// Writes 16-bit stereo PCM. Returns false with `error` set when the file
// cannot be written.
bool WriteWav(const Rendering &r, const std::string &path, std::string &error);

}  // namespace soundtrack
