// Drum one-shots, recorded at 44.1 kHz and tuned so C-4 plays them at that
// rate. Each is a few lines of classic analogue-drum recipe: a pitch-swept
// sine for the kick, tone plus band-passed noise for the snare, six
// inharmonic square waves (the metallic cluster of analogue hats) for hats
// and cymbal, swept band-passed noise for the riser.
#include <cmath>

#include "sound_bank.h"
#include "synth_dsp.h"

namespace soundtrack {
namespace {

std::size_t Frames(double seconds) { return static_cast<std::size_t>(seconds * kSampleRate); }

XmInstrument OneShot(const char *name, const std::vector<double> &signal, double peak) {
  XmInstrument ins;
  ins.name = name;
  ins.pcm = ToPcm16(signal, peak);
  TuneSample(ins, kSampleRate / kC4Hz);
  return ins;
}

// Six square waves at inharmonic ratios: the bright, clangy body of hats and cymbals.
double Metal(double t) {
  static const double kHz[] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
  double sum = 0.0;
  for (double f : kHz) sum += std::sin(2.0 * kPi * f * 1.71 * t) >= 0.0 ? 1.0 : -1.0;
  return sum / 6.0;
}

}  // namespace

XmInstrument MakeKick() {
  Noise noise(0x4B1C);
  std::vector<double> s(Frames(0.45));
  double phase = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = i / kSampleRate;
    const double hz = 46.0 + 130.0 * std::exp(-t / 0.035);
    phase += 2.0 * kPi * hz / kSampleRate;
    const double body = std::sin(phase) * std::exp(-t / 0.2) * std::min(1.0, t / 0.002);
    const double click = noise.Next() * std::exp(-t / 0.002) * 0.4;
    s[i] = std::tanh(1.6 * (body + click));
  }
  return OneShot("kick", s, 0.95);
}

XmInstrument MakeSnare() {
  Noise noise(0x5A4E);
  Svf band, high;
  band.Set(2800.0, 0.8);
  high.Set(900.0, 0.7);
  std::vector<double> s(Frames(0.32));
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = i / kSampleRate;
    const double tone = 0.55 * std::sin(2.0 * kPi * 185.0 * t) * std::exp(-t / 0.05) +
                        0.25 * std::sin(2.0 * kPi * 330.0 * t) * std::exp(-t / 0.03);
    const double n = noise.Next();
    const double rattle = (band.Step(n).band + 0.5 * high.Step(n).high) * std::exp(-t / 0.1);
    s[i] = std::tanh(1.3 * (tone + 0.9 * rattle));
  }
  return OneShot("snare", s, 0.9);
}

XmInstrument MakeHat(bool open) {
  Noise noise(open ? 0x0A7 : 0xC1A7);
  Svf high;
  high.Set(7500.0, 0.9);
  const double decay = open ? 0.22 : 0.03;
  std::vector<double> s(Frames(open ? 0.6 : 0.12));
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = i / kSampleRate;
    const double src = 0.6 * Metal(t) + 0.5 * noise.Next();
    s[i] = high.Step(src).high * std::exp(-t / decay);
  }
  return OneShot(open ? "openhat" : "hat", s, 0.8);
}

XmInstrument MakeCrash() {
  Noise noise(0xC4A5);
  Svf high, shimmer;
  high.Set(4200.0, 0.7);
  shimmer.Set(9000.0, 1.5);
  std::vector<double> s(Frames(2.6));
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = i / kSampleRate;
    const double n = noise.Next();
    const double src = 0.45 * Metal(t * 1.13) + 0.8 * n;
    const double body = high.Step(src).high + 0.4 * shimmer.Step(n).band;
    const double env = 0.35 * std::exp(-t / 0.05) + 0.65 * std::exp(-t / 0.75);
    s[i] = body * env * std::min(1.0, t / 0.001);
  }
  return OneShot("crash", s, 0.9);
}

XmInstrument MakeRiser() {
  // One order long at the show's pace (64 rows * 3 ticks at 176 BPM).
  Noise noise(0x815E);
  Svf band;
  const double length = 64.0 * 3.0 * 2.5 / 176.0;
  std::vector<double> s(Frames(length));
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double u = static_cast<double>(i) / s.size();
    if (i % 32 == 0) band.Set(250.0 * std::pow(40.0, u), 3.0);
    s[i] = band.Step(noise.Next()).band * u * u;
  }
  return OneShot("riser", s, 0.85);
}

}  // namespace soundtrack
