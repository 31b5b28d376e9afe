/*
 * Renders a module into memory as interleaved float stereo and keeps a table of the frame at which
 * each row starts. The measuring functions and the WAV writer only read that finished Rendering,
 * so RenderModule has to run first. Frame numbers count left/right pairs, hence the factors of two
 * wherever the sample vector is indexed. FrameOf turns an order and row into a frame number, which
 * RmsDb accepts as a range bound.
 */
#include "module_render.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include <libopenmpt/libopenmpt.hpp>

namespace soundtrack {

bool RenderModule(const std::vector<std::uint8_t> &bytes, int sampleRate, Rendering &out, std::string &error) {
  out = Rendering();
  out.sampleRate = sampleRate;
  std::unique_ptr<openmpt::module> mod;
  try {
    mod = std::make_unique<openmpt::module>(bytes);
  } catch (const std::exception &e) {
    error = std::string("libopenmpt rejects the module: ") + e.what();
    return false;
  }
  mod->set_repeat_count(0);
  out.orders = mod->get_num_orders();
  out.durationSeconds = mod->get_duration_seconds();
  // Small blocks so each row's first frame is known to within 0.7 ms.
  constexpr std::size_t kBlock = 32;
  float block[kBlock * 2];
  int lastOrder = -1, lastRow = -1;
  for (;;) {
    const int order = mod->get_current_order(), row = mod->get_current_row();
    // At the very end libopenmpt reports order 0 again; only forward steps count.
    const bool forward = order > lastOrder || (order == lastOrder && row > lastRow);
    // The position is read before the block is rendered, so the current sample count is the row's
    // start. Starting from -1, -1 makes the very first row count as a forward step.
    if (forward) {
      out.rows.push_back({out.stereo.size() / 2, order, row});
      lastOrder = order;
      lastRow = row;
    }
    const std::size_t n = mod->read_interleaved_stereo(sampleRate, kBlock, block);
    if (n == 0) break;
    out.stereo.insert(out.stereo.end(), block, block + n * 2);
  }
  return true;
}

double Peak(const Rendering &r) {
  double peak = 0.0;
  for (float s : r.stereo) peak = std::max(peak, static_cast<double>(std::fabs(s)));
  return peak;
}

double RmsDb(const Rendering &r, std::size_t first, std::size_t last) {
  last = std::min(last, r.stereo.size() / 2);
  if (first >= last) return -200.0;
  double sum = 0.0;
  for (std::size_t i = first * 2; i < last * 2; ++i) sum += static_cast<double>(r.stereo[i]) * r.stereo[i];
  // Mean of the squares, so 10 * log10 already gives the RMS level: a constant 0.5 has mean 0.25,
  // about -6.0 dB.
  const double mean = sum / static_cast<double>((last - first) * 2);
  return mean > 0.0 ? 10.0 * std::log10(mean) : -200.0;
}

std::size_t FrameOf(const Rendering &r, int order, int row) {
  for (const RowStart &s : r.rows)
    if (s.order == order && s.row == row) return s.frame;
  return r.stereo.size() / 2;
}

namespace {

// Low byte first, as WAV requires: 0x1234 is written as 34 12.
void Put16(std::FILE *f, unsigned v) {
  const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
  std::fwrite(b, 1, 2, f);
}
void Put32(std::FILE *f, std::uint32_t v) {
  Put16(f, v & 0xFFFF);
  Put16(f, v >> 16);
}

}  // namespace

bool WriteWav(const Rendering &r, const std::string &path, std::string &error) {
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(r.stereo.size() * 2);
  std::fwrite("RIFF", 1, 4, f);
  // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
  // for the data header make 36.
  Put32(f, 36 + dataBytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  Put32(f, 16);
  Put16(f, 1);  // PCM
  Put16(f, 2);
  Put32(f, static_cast<std::uint32_t>(r.sampleRate));
  Put32(f, static_cast<std::uint32_t>(r.sampleRate) * 4);
  Put16(f, 4);
  Put16(f, 16);
  std::fwrite("data", 1, 4, f);
  Put32(f, dataBytes);
  for (float s : r.stereo) {
    // Without the clamp a sample of 1.2 would become 39320 and wrap to a negative 16-bit value.
    const long v = std::lround(std::clamp(static_cast<double>(s), -1.0, 1.0) * 32767.0);
    Put16(f, static_cast<unsigned>(v) & 0xFFFF);
  }
  // The writes above go unchecked because the stream's error flag stays set until this one test.
  const bool ok = std::ferror(f) == 0;
  const int reason = errno;
  if (std::fclose(f) != 0 || !ok) {
    error = path + ": " + std::strerror(ok ? errno : reason);
    std::remove(path.c_str());
    return false;
  }
  return true;
}

}  // namespace soundtrack
