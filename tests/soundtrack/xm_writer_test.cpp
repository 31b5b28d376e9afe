// The module writer: what it writes is what libopenmpt reads back, and a
// module XM cannot hold is refused with a reason instead of written.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <libopenmpt/libopenmpt.hpp>

#include "module_render.h"
#include "sound_bank.h"
#include "synth_dsp.h"
#include "xm_writer.h"

namespace soundtrack {
namespace {

// A sine loop of 64 frames, tuned like every tonal sound.
XmInstrument SineInstrument() {
  XmInstrument ins;
  ins.name = "sine";
  std::vector<double> cycle(64);
  for (int i = 0; i < 64; ++i) cycle[i] = std::sin(2 * kPi * i / 64);
  ins.pcm = ToPcm16(cycle, 0.5);
  ins.loopLength = 64;
  TuneSample(ins, 64);
  return ins;
}

// Two channels, `rows` rows, one pattern played `orders` times, and one note
// (pitch in semitones from C-0) at row 0 of channel 0.
XmModule OneNote(const XmInstrument &ins, int pitch, int rows = 16, int orders = 1) {
  XmModule m;
  m.name = "test";
  m.channels = 2;
  m.speed = 3;
  m.tempo = 176;
  m.instruments.push_back(ins);
  XmPattern p;
  p.rows = rows;
  p.cells.resize(static_cast<std::size_t>(rows) * 2);
  m.patterns.push_back(p);
  m.orders.assign(orders, 0);
  XmCell &c = m.At(0, 0, 0);
  c.note = static_cast<std::uint8_t>(pitch + 1);
  c.instrument = 1;
  c.volume = 0x50;
  return m;
}

std::vector<std::uint8_t> Write(const XmModule &m) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(WriteXm(m, bytes, error)) << error;
  return bytes;
}

// Fundamental by autocorrelation over `frames` of the left channel,
// searching periods for 50..1000 Hz.
double FundamentalHz(const Rendering &r, std::size_t from, std::size_t frames) {
  std::vector<double> x(frames);
  for (std::size_t i = 0; i < frames; ++i) x[i] = r.stereo[(from + i) * 2];
  int bestLag = 0;
  double best = -1e30;
  for (int lag = 44100 / 1000; lag <= 44100 / 50; ++lag) {
    double sum = 0;
    for (std::size_t i = 0; i + lag < frames; ++i) sum += x[i] * x[i + lag];
    sum /= static_cast<double>(frames - lag);
    // The first clear maximum is the period; later ones are its multiples.
    if (sum > best * 1.02) {
      best = sum;
      bestLag = lag;
    }
  }
  // Refine the lag with a parabola through its neighbours.
  auto at = [&](int lag) {
    double s = 0;
    for (std::size_t i = 0; i + lag < frames; ++i) s += x[i] * x[i + lag];
    return s / static_cast<double>(frames - lag);
  };
  const double a = at(bestLag - 1), b = at(bestLag), c = at(bestLag + 1);
  const double shift = (a - c) / (2 * (a - 2 * b + c));
  return 44100.0 / (bestLag + shift);
}

TEST(SoundtrackXmWriter, LibopenmptReadsTheHeaderBack) {
  XmModule m = OneNote(SineInstrument(), 57, 32, 3);
  m.channels = 6;
  for (XmPattern &p : m.patterns) p.cells.resize(static_cast<std::size_t>(p.rows) * 6);
  const std::vector<std::uint8_t> bytes = Write(m);
  openmpt::module mod(bytes);
  EXPECT_EQ(mod.get_num_channels(), 6);
  EXPECT_EQ(mod.get_num_orders(), 3);
  EXPECT_EQ(mod.get_num_patterns(), 1);
  EXPECT_EQ(mod.get_num_instruments(), 1);
  EXPECT_EQ(mod.get_current_speed(), 3);
  EXPECT_EQ(mod.get_current_tempo(), 176);
  EXPECT_EQ(mod.get_metadata("type"), "xm");
  EXPECT_EQ(mod.get_metadata("title"), "test");
  EXPECT_EQ(mod.get_pattern_num_rows(0), 32);
  // 3 orders x 32 rows x 3 ticks, 2.5/176 s a tick.
  EXPECT_NEAR(mod.get_duration_seconds(), 3 * 32 * 3 * 2.5 / 176, 0.01);
}

TEST(SoundtrackXmWriter, TonalSoundsAreInTuneWithEachOther) {
  // A-4 is 440 Hz give or take the 8363 Hz base (kC4Hz * 2^(9/12) = 439.5).
  struct Case {
    const char *sound;
    int pitch;
    double hz;
  } cases[] = {
      {"sine", 57, 439.5}, {"lead", 57, 439.5}, {"pad", 57, 439.5},
      {"pluck", 57, 439.5}, {"bass", 33, 109.9},
  };
  for (const Case &c : cases) {
    XmInstrument ins = SineInstrument();
    if (std::string(c.sound) != "sine") {
      ASSERT_TRUE(MakeSound(c.sound, ins));
    }
    Rendering r;
    std::string error;
    ASSERT_TRUE(RenderModule(Write(OneNote(ins, c.pitch, 64)), 44100, r, error)) << error;
    const double hz = FundamentalHz(r, 4410, 8192);
    EXPECT_NEAR(hz, c.hz, c.hz * 0.01) << c.sound;
  }
}

TEST(SoundtrackXmWriter, SixteenBitSamplesSurviveDeltaCoding) {
  // Square waves between the extremes of 16 bits exercise the wrap of the
  // delta coding: a wrong sign or carry would turn the full-scale square
  // into noise, not into a copy of the half-scale one 6 dB louder.
  auto square = [](std::int16_t high, std::int16_t low) {
    XmInstrument ins;
    ins.name = "square";
    for (int i = 0; i < 8000; ++i) ins.pcm.push_back(i % 200 < 100 ? high : low);
    ins.pcm.resize(12000, 0);
    TuneSample(ins, kSampleRate / kC4Hz);
    return ins;
  };
  Rendering full, half;
  std::string error;
  ASSERT_TRUE(RenderModule(Write(OneNote(square(32767, -32768), 48, 64)), 44100, full, error)) << error;
  ASSERT_TRUE(RenderModule(Write(OneNote(square(16384, -16384), 48, 64)), 44100, half, error)) << error;
  EXPECT_NEAR(RmsDb(full, 1000, 7000) - RmsDb(half, 1000, 7000), 6.02, 0.3);
  for (std::size_t i = 2000; i < 2200; ++i)
    ASSERT_NEAR(full.stereo[i], 2 * half.stereo[i], 0.01) << "frame " << i / 2;
  // The sample ends at frame 8000 and with it the sound.
  EXPECT_LT(RmsDb(full, 9000, 11000), -90);
}

TEST(SoundtrackXmWriter, RefusesWhatXmCannotHold) {
  const XmModule good = OneNote(SineInstrument(), 57);
  struct Case {
    const char *what;
    std::function<void(XmModule &)> spoil;
  } cases[] = {
      {"one channel", [](XmModule &m) { m.channels = 1; }},
      {"33 channels", [](XmModule &m) { m.channels = 33; }},
      {"no orders", [](XmModule &m) { m.orders.clear(); }},
      {"257 orders", [](XmModule &m) { m.orders.assign(257, 0); }},
      {"order past the patterns", [](XmModule &m) { m.orders[0] = 1; }},
      {"cells do not match rows", [](XmModule &m) { m.patterns[0].cells.pop_back(); }},
      {"257 rows", [](XmModule &m) { m.patterns[0].rows = 257; }},
      {"missing instrument", [](XmModule &m) { m.At(0, 0, 0).instrument = 2; }},
      {"note above key-off", [](XmModule &m) { m.At(0, 0, 0).note = 98; }},
      {"speed 0", [](XmModule &m) { m.speed = 0; }},
      {"tempo 300", [](XmModule &m) { m.tempo = 300; }},
      {"13 envelope points", [](XmModule &m) { m.instruments[0].volumeEnvelope.resize(13); }},
      {"sustain past the envelope", [](XmModule &m) { m.instruments[0].sustainPoint = 0; }},
      {"envelope ticks fall", [](XmModule &m) { m.instruments[0].volumeEnvelope = {{5, 64}, {5, 0}}; }},
      {"loop past the sample", [](XmModule &m) { m.instruments[0].loopLength = 65; }},
      {"loop starts at the end", [](XmModule &m) { m.instruments[0].loopStart = 64; }},
      {"instrument volume 65", [](XmModule &m) { m.instruments[0].volume = 65; }},
  };
  for (const Case &c : cases) {
    XmModule m = good;
    c.spoil(m);
    std::vector<std::uint8_t> bytes = {1, 2, 3};
    std::string error;
    EXPECT_FALSE(WriteXm(m, bytes, error)) << c.what;
    EXPECT_TRUE(bytes.empty()) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(SoundtrackXmWriter, EverySoundLoadsAndPlaysItsNote) {
  for (const std::string &sound : SoundNames()) {
    XmInstrument ins;
    ASSERT_TRUE(MakeSound(sound, ins)) << sound;
    Rendering r;
    std::string error;
    ASSERT_TRUE(RenderModule(Write(OneNote(ins, 48, 64)), 44100, r, error)) << sound << ": " << error;
    EXPECT_GT(Peak(r), 0.05) << sound << " is silent";
    EXPECT_LT(Peak(r), 1.0) << sound;
  }
  XmInstrument untouched;
  untouched.name = "keep";
  EXPECT_FALSE(MakeSound("kazoo", untouched));
  EXPECT_EQ(untouched.name, "keep");
}

}  // namespace
}  // namespace soundtrack
