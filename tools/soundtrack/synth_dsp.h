#pragma once
// Small signal-processing kit the instrument sounds are built from. All of
// it is deterministic: noise comes from a fixed-seed generator, never from a
// clock, so every build synthesises the same samples bit for bit.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "xm_module.h"

namespace soundtrack {

constexpr double kSampleRate = 44100.0;
constexpr double kPi = 3.14159265358979323846;
// The pitch every tonal sample is tuned to sound on C-4: a 32-frame cycle
// played at the 8363 Hz an XM sample has on C-4 with no transposition.
constexpr double kC4Hz = 8363.0 / 32.0;

// xorshift32 noise; values in [-1, 1).
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed ? seed : 1u) {}
  double Next();

 private:
  std::uint32_t state_;
};

// Chamberlin state-variable filter; cutoff in Hz, q >= 0.5.
class Svf {
 public:
  void Set(double cutoffHz, double q);
  // Returns {low, band, high} outputs for one input sample.
  struct Out { double low, band, high; };
  Out Step(double in);

 private:
  double f_ = 0.1, damp_ = 1.0, low_ = 0.0, band_ = 0.0;
};

// One cycle-exact loop of `loopFrames` frames for a sum of voices. Voice v
// runs `cycles[v]` whole cycles over the loop, so the loop is seamless, and
// has harmonic h weighted by weight(h) * gains[v]; harmonics at or above half
// the loop's sampling (Nyquist) are left out so no aliasing is baked in.
std::vector<double> AdditiveLoop(int loopFrames, const std::vector<int> &cycles,
                                 const std::vector<double> &gains, double (*weight)(int harmonic));

// Scales `signal` so its peak is `peak` (0..1) and converts to 16-bit.
std::vector<std::int16_t> ToPcm16(const std::vector<double> &signal, double peak);

// Sets relativeNote/finetune so that a sample holding one cycle per
// `framesPerCycle` frames sounds kC4Hz * 2^(n/12) on note C-4+n, i.e. in tune
// with every other tonal sample. For one-shots recorded at kSampleRate with
// a C at kC4Hz, pass framesPerCycle = kSampleRate / kC4Hz.
void TuneSample(XmInstrument &ins, double framesPerCycle);

// Fills the volume envelope from (tick, value) pairs; sustain = index or -1.
void SetEnvelope(XmInstrument &ins, std::initializer_list<XmEnvelopePoint> points, int sustain,
                 std::uint16_t fadeout);

}  // namespace soundtrack
