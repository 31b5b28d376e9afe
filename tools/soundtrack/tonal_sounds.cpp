// Pitched sounds. The sustained ones are cycle-exact loops built by additive
// synthesis (so they are band-limited and click-free at the loop point),
// shaped by XM volume envelopes: a chorus of detuned voices gives the pad
// and lead their movement without any effect in the player. The hit is a
// one-shot power chord (root, fifth, octave) so it fits any chord whose root
// it is played on.
#include <algorithm>
#include <cmath>

#include "sound_bank.h"
#include "synth_dsp.h"

namespace soundtrack {
namespace {

XmInstrument Looped(const char *name, int framesPerCycle, const std::vector<double> &loop, double peak) {
  XmInstrument ins;
  ins.name = name;
  ins.pcm = ToPcm16(loop, peak);
  ins.loopStart = 0;
  ins.loopLength = static_cast<std::uint32_t>(ins.pcm.size());
  TuneSample(ins, framesPerCycle);
  return ins;
}

// Harmonic weights: the classic saw is 1/h; the exponential tilt stands in
// for the low-pass filter an analogue voice would have.
double BassWeight(int h) { return (h % 2 ? 1.3 : 1.0) / h * std::exp(-h / 9.0); }
double PadWeight(int h) { return 1.0 / h * std::exp(-h / 5.0); }
double LeadWeight(int h) { return (h % 2 ? 1.0 : 0.45) / h * std::exp(-h / 16.0); }
double PluckWeight(int h) { return 1.0 / std::pow(h, 1.6) * std::exp(-h / 10.0); }

double Saw(double hz, double t, int maxHarmonics) {
  double sum = 0.0;
  for (int h = 1; h <= maxHarmonics && h * hz < 16000.0; ++h) sum += std::sin(2.0 * kPi * h * hz * t) / h;
  return sum;
}

}  // namespace

XmInstrument MakeBass() {
  constexpr int kPeriod = 128;
  XmInstrument ins = Looped("bass", kPeriod, AdditiveLoop(kPeriod, {1}, {1.0}, BassWeight), 0.9);
  SetEnvelope(ins, {{0, 64}, {3, 60}, {24, 42}}, 2, 3000);
  return ins;
}

XmInstrument MakePad() {
  // 128 cycles of the fundamental per loop, with voices a cycle flat and
  // sharp (about +-14 cents) and one an octave up: the beating is the chorus.
  constexpr int kPeriod = 64, kCycles = 128;
  const auto loop = AdditiveLoop(kPeriod * kCycles, {kCycles, kCycles - 1, kCycles + 1, 2 * kCycles},
                                 {1.0, 0.8, 0.8, 0.3}, PadWeight);
  XmInstrument ins = Looped("pad", kPeriod, loop, 0.9);
  SetEnvelope(ins, {{0, 0}, {30, 64}, {90, 50}}, 2, 500);
  return ins;
}

XmInstrument MakeLead() {
  constexpr int kPeriod = 64, kCycles = 64;
  const auto loop = AdditiveLoop(kPeriod * kCycles, {kCycles, kCycles + 1}, {1.0, 0.45}, LeadWeight);
  XmInstrument ins = Looped("lead", kPeriod, loop, 0.9);
  SetEnvelope(ins, {{0, 0}, {2, 64}, {10, 54}, {60, 46}}, 3, 1600);
  ins.vibratoSweep = 90;
  ins.vibratoDepth = 3;
  ins.vibratoRate = 10;
  return ins;
}

XmInstrument MakePluck() {
  constexpr int kPeriod = 64;
  XmInstrument ins = Looped("pluck", kPeriod, AdditiveLoop(kPeriod, {1}, {1.0}, PluckWeight), 0.9);
  SetEnvelope(ins, {{0, 64}, {4, 42}, {16, 18}, {48, 4}, {90, 0}}, -1, 0);
  return ins;
}

XmInstrument MakeHit() {
  Noise noise(0x417);
  Svf band;
  band.Set(1800.0, 1.0);
  std::vector<double> s(static_cast<std::size_t>(1.4 * kSampleRate));
  double boomPhase = 0.0;
  // The chord sounds an octave below the note it is played on, under the lead.
  const double root = kC4Hz / 2.0;
  const double voices[][2] = {{1.0, 1.0}, {1.004, 0.7}, {1.5, 0.8}, {2.0, 0.7}, {1.996, 0.5}, {3.0, 0.3}};
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = i / kSampleRate;
    double stack = 0.0;
    for (const auto &v : voices) stack += v[1] * Saw(root * v[0], t, 24);
    const double stackEnv = std::min(1.0, t / 0.003) * (0.75 * std::exp(-t / 0.18) + 0.25 * std::exp(-t / 0.7));
    boomPhase += 2.0 * kPi * (root / 2.0 + 90.0 * std::exp(-t / 0.03)) / kSampleRate;
    const double boom = std::sin(boomPhase) * std::exp(-t / 0.35);
    const double burst = band.Step(noise.Next()).band * std::exp(-t / 0.025);
    s[i] = std::tanh(0.35 * stack * stackEnv + 0.9 * boom + 0.8 * burst);
  }
  XmInstrument ins;
  ins.name = "hit";
  ins.pcm = ToPcm16(s, 0.95);
  TuneSample(ins, kSampleRate / kC4Hz);
  return ins;
}

}  // namespace soundtrack
