#pragma once
// In-memory form of a FastTracker 2 extended module (XM, version 0x0104):
// what the arranger fills in and the writer serialises. Only the parts of
// the format the soundtrack uses are modelled: one sample per instrument,
// 16-bit samples, volume envelopes, linear frequency table.
#include <cstdint>
#include <string>
#include <vector>

namespace soundtrack {

// Note numbers as XM stores them: 1 = C-0 ... 96 = B-7, 97 = key off.
constexpr std::uint8_t kNoteNone = 0;
constexpr std::uint8_t kNoteOff = 97;
constexpr int kMaxNote = 96;

// XM effect numbers used by the arranger.
constexpr std::uint8_t kFxSetGlobalVolume = 0x10;  // 'G', parameter 0..64
constexpr std::uint8_t kFxSetPanning = 0x08;

struct XmCell {
  std::uint8_t note = kNoteNone;
  std::uint8_t instrument = 0;  // 1-based, 0 = none
  std::uint8_t volume = 0;      // volume column byte: 0x10..0x50 = set volume 0..64, 0 = none
  std::uint8_t effect = 0;
  std::uint8_t param = 0;
  bool Empty() const { return note == 0 && instrument == 0 && volume == 0 && effect == 0 && param == 0; }
};

struct XmPattern {
  int rows = 64;
  std::vector<XmCell> cells;  // rows * channels, row-major
};

struct XmEnvelopePoint {
  std::uint16_t tick = 0;   // x, in ticks from note start
  std::uint16_t value = 0;  // y, 0..64
};

struct XmInstrument {
  std::string name;  // up to 22 characters are stored
  // The one sample: signed 16-bit PCM.
  std::vector<std::int16_t> pcm;
  std::uint32_t loopStart = 0;   // in sample frames
  std::uint32_t loopLength = 0;  // in sample frames; 0 = no loop
  std::uint8_t volume = 64;      // 0..64
  std::int8_t finetune = 0;      // -128..127, 1/128 semitone
  std::int8_t relativeNote = 0;  // semitones; 0 plays the sample at 8363 Hz on C-4
  std::uint8_t panning = 128;
  std::vector<XmEnvelopePoint> volumeEnvelope;  // up to 12 points; empty = off
  int sustainPoint = -1;                        // index into volumeEnvelope, -1 = none
  std::uint16_t fadeout = 0;                    // volume fadeout after key off
  std::uint8_t vibratoDepth = 0, vibratoRate = 0, vibratoSweep = 0;
};

struct XmModule {
  std::string name;  // up to 20 characters are stored
  int channels = 8;  // 2..32
  int speed = 6;     // ticks per row
  int tempo = 125;   // beats per minute, as trackers count them
  std::vector<std::uint8_t> orders;  // pattern index per order, 1..256 entries
  std::vector<XmPattern> patterns;
  std::vector<XmInstrument> instruments;  // up to 128

  XmCell &At(int pattern, int row, int channel) {
    return patterns[pattern].cells[static_cast<std::size_t>(row) * channels + channel];
  }
};

}  // namespace soundtrack
