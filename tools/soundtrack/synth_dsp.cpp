/*
 * Holds the numeric steps an instrument is built from: a raw signal in doubles, its conversion to
 * 16-bit, then the pitch and envelope fields. The noise and filter objects carry state from one
 * call to the next, so each needs one call per sample, in time order. The other functions keep
 * nothing between calls.
 */
#include "synth_dsp.h"

#include <algorithm>
#include <cmath>

namespace soundtrack {

double Noise::Next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  // A non-zero state never becomes zero under these shifts, so the quotient lies above 0 and below
  // 2 before 1 is taken off.
  return static_cast<double>(state_) / 2147483648.0 - 1.0;
}

void Svf::Set(double cutoffHz, double q) {
  // Chamberlin: f = 2 sin(pi fc / fs), stable while f < ~1.
  f_ = std::min(2.0 * std::sin(kPi * cutoffHz / kSampleRate), 1.0);
  damp_ = 1.0 / std::max(q, 0.5);
}

Svf::Out Svf::Step(double in) {
  low_ += f_ * band_;
  // The low output is updated first and the high one uses it; moving these lines changes the
  // filter's response.
  const double high = in - low_ - damp_ * band_;
  band_ += f_ * high;
  return {low_, band_, high};
}

std::vector<double> AdditiveLoop(int loopFrames, const std::vector<int> &cycles,
                                 const std::vector<double> &gains, double (*weight)(int harmonic)) {
  std::vector<double> out(static_cast<std::size_t>(loopFrames), 0.0);
  for (std::size_t v = 0; v < cycles.size(); ++v) {
    const int c = cycles[v];
    // With 128 frames and c = 1 the last harmonic is 63.
    for (int h = 1; h * c * 2 < loopFrames; ++h) {
      const double a = weight(h) * gains[v];
      if (a == 0.0) continue;
      // Each voice starts at its own phase so the loop's first frames do
      // not pile every voice's peak on top of each other.
      const double phase = 0.7 * static_cast<double>(v) * h;
      for (int i = 0; i < loopFrames; ++i)
        out[i] += a * std::sin(2.0 * kPi * static_cast<double>(h) * c * i / loopFrames + phase);
    }
  }
  return out;
}

std::vector<std::int16_t> ToPcm16(const std::vector<double> &signal, double peak) {
  double max = 0.0;
  for (double s : signal) max = std::max(max, std::fabs(s));
  // A silent signal gets scale 0 instead of a division by zero.
  const double scale = max > 0.0 ? peak * 32767.0 / max : 0.0;
  std::vector<std::int16_t> pcm(signal.size());
  for (std::size_t i = 0; i < signal.size(); ++i)
    pcm[i] = static_cast<std::int16_t>(std::lround(std::clamp(signal[i] * scale, -32767.0, 32767.0)));
  return pcm;
}

void TuneSample(XmInstrument &ins, double framesPerCycle) {
  // On C-4 an untransposed sample plays at 8363 Hz; we want kC4Hz * framesPerCycle.
  const double semitones = 12.0 * std::log2(kC4Hz * framesPerCycle / 8363.0);
  int whole = static_cast<int>(std::floor(semitones));
  int fine = static_cast<int>(std::lround((semitones - whole) * 128.0));
  // Rounding can reach 128, one more than int8_t holds, so it carries into the next semitone.
  if (fine > 127) {
    fine -= 128;
    ++whole;
  }
  ins.relativeNote = static_cast<std::int8_t>(whole);
  ins.finetune = static_cast<std::int8_t>(fine);
}

void SetEnvelope(XmInstrument &ins, std::initializer_list<XmEnvelopePoint> points, int sustain,
                 std::uint16_t fadeout) {
  ins.volumeEnvelope.assign(points.begin(), points.end());
  ins.sustainPoint = sustain;
  ins.fadeout = fadeout;
}

}  // namespace soundtrack
