/*
 * Turns a parsed score into a tracker module: one grid of rows and channels for the whole song,
 * later cut into one pattern per order. Song::Build takes the orders in sequence and lets each
 * part write its notes through Note and Off; Split then copies the grid into the module. State
 * runs on from order to order: which channels still sound, the last pad voicing, and echoes
 * already written into rows of the next order. Arrange adds the instrument sounds once the
 * patterns are in place.
 */
#include "arranger.h"

#include <algorithm>
#include <cstdlib>

#include "sound_bank.h"

namespace soundtrack {
namespace {

// Stereo placement per channel (128 = centre): spreads the pad and the
// echoes so the mix has width without any player-side effect.
const std::uint8_t kPan[kChannels] = {128, 128, 150, 128, 80, 176, 104, 152, 96, 128, 168, 92, 128, 128, 128, 128};

// Folds the intervals into one octave, sorted and without repeats, so {0, 4, 7, 14} becomes {0, 2,
// 4, 7}. The values are semitones above the root, not pitches.
std::vector<int> ChordTones(const Chord &chord) {
  std::vector<int> tones;
  for (int i : chord.intervals) tones.push_back(i % 12);
  std::sort(tones.begin(), tones.end());
  tones.erase(std::unique(tones.begin(), tones.end()), tones.end());
  return tones;
}

// Pitch of a bass degree character over `chord`.
int Degree(char c, const Chord &chord) {
  // Reads the intervals by position, as listed and unfolded. A chord without the entry falls back
  // to a major third, a fifth or the octave; '7' also gives the octave when the fourth entry is an
  // added tone of 12 or more. Any other character means the root.
  const std::vector<int> &iv = chord.intervals;
  switch (c) {
    case '3': return iv.size() > 1 ? iv[1] : 4;
    case '5': return iv.size() > 2 ? iv[2] : 7;
    case '7': return iv.size() > 3 && iv[3] < 12 ? iv[3] : 12;
    case '8': return 12;
    default: return 0;
  }
}

// Holds the song as one continuous grid, so a note or echo can cross an order boundary without
// special handling. It keeps a reference to the score, which must outlive it.
class Song {
 public:
  Song(const Score &score) : score_(score), rows_(static_cast<int>(score.orders.size()) * kRowsPerOrder) {
    cells_.resize(static_cast<std::size_t>(rows_) * kChannels);
    sounding_.assign(kChannels, false);
  }

  bool Build(std::string &error);
  void Split(XmModule &m) const;

 private:
  XmCell &Cell(int row, int channel) { return cells_[static_cast<std::size_t>(row) * kChannels + channel]; }
  // The first half of an order uses chords[0], the second half chords[1]; the row counts from the
  // start of the song.
  const Chord &ChordAt(int row) const {
    const OrderLine &o = score_.orders[row / kRowsPerOrder];
    return o.chords[(row % kRowsPerOrder) * 2 / kRowsPerOrder];
  }
  bool Note(int row, int channel, int pitch, int instrument, int volume);
  void Off(int row, int channel);
  bool Grooves(int order);
  bool Bass(int order);
  bool Pad(int order);
  bool Arp(int order);
  bool Phrases(int order);
  bool Accents(int order);
  void Level(int order);
  bool Fail(const std::string &what) {
    error_ = what;
    return false;
  }

  const Score &score_;
  int rows_;
  std::vector<XmCell> cells_;
  // Per channel, whether a note was written with no Off since, in the order of the calls; Off
  // writes nothing on a silent channel.
  std::vector<bool> sounding_;
  // The last pad chord, kept across orders so that the next one moves as little as possible.
  std::vector<int> voicing_;
  std::string error_;
};

// Overwrites whatever the cell held, so the later writer wins. Fails only on a pitch out of range.
bool Song::Note(int row, int channel, int pitch, int instrument, int volume) {
  if (row >= rows_) return true;  // an echo past the last order is dropped
  if (pitch < 0 || pitch >= kMaxNote) return Fail("a note leaves the module's range C-0..B-7");
  XmCell &c = Cell(row, channel);
  // In the module 0 means no note and no instrument, hence the + 1 on both. Volume column values
  // 0x10..0x50 set volume 0..64.
  c.note = static_cast<std::uint8_t>(pitch + 1);
  c.instrument = static_cast<std::uint8_t>(instrument + 1);
  c.volume = static_cast<std::uint8_t>(0x10 + std::clamp(volume, 0, 64));
  if (kPan[channel] != 128) {
    c.effect = kFxSetPanning;
    c.param = kPan[channel];
  }
  sounding_[channel] = true;
  return true;
}

// A note already in the cell is kept, since it cuts the old one anyway.
void Song::Off(int row, int channel) {
  if (row >= rows_ || !sounding_[channel]) return;
  XmCell &c = Cell(row, channel);
  if (c.note == kNoteNone) c.note = kNoteOff;
  sounding_[channel] = false;
}

// Drum lines that share a channel also share its cells: on the same row the later line replaces
// the earlier. No key-offs are written here.
bool Song::Grooves(int order) {
  const OrderLine &o = score_.orders[order];
  if (o.groove < 0) return true;
  for (const GrooveLine &line : score_.grooves[o.groove].lines) {
    const std::string &sound = score_.instruments[line.instrument].sound;
    const int channel = sound == "kick" ? kChKick : sound == "snare" ? kChSnare
                        : sound == "hat" || sound == "openhat" ? kChHat : kChAccent + 2;
    for (int s = 0; s < score_.stepsPerOrder; ++s) {
      const int row = s * score_.rowsPerStep;
      const char c = line.steps[s];
      if (c == '.' || o.InBreak(row)) continue;
      // 'x' plays at full volume, any other mark at half: 50 becomes 25.
      const int volume = score_.instruments[line.instrument].volume * (c == 'x' ? 2 : 1) / 2;
      if (!Note(order * kRowsPerOrder + row, channel, 48, line.instrument, volume)) return false;
    }
  }
  return true;
}

bool Song::Bass(int order) {
  const OrderLine &o = score_.orders[order];
  const int base = order * kRowsPerOrder;
  if (o.bass < 0) {
    Off(base, kChBass);
    return true;
  }
  const Riff &r = score_.basses[o.bass];
  // Starts empty in each order, so a leading '-' writes nothing and lets the previous order's note
  // ring on.
  char held = '.';
  for (int s = 0; s < score_.stepsPerOrder; ++s) {
    const int row = s * score_.rowsPerStep;
    if (o.InBreak(row)) {
      Off(base + row, kChBass);
      held = '.';
      continue;
    }
    char c = r.steps[s];
    // A held note whose chord changes is struck again on the new chord.
    if (c == '-' && held != '.' && row > 0 && ChordAt(base + row).root != ChordAt(base + row - 1).root) c = held;
    if (c == '.') {
      Off(base + row, kChBass);
      held = '.';
    } else if (c != '-') {
      // With D (2) in octave 2 the root is 24 + 14 = 38, and a '5' over a plain triad gives 45.
      const Chord &ch = ChordAt(base + row);
      // Roots below E go up an octave, so a riff stays within E..D# of its octave.
      const int root = ch.root < 4 ? ch.root + 12 : ch.root;
      if (!Note(base + row, kChBass, r.octave * 12 + root + Degree(c, ch), r.instrument,
                score_.instruments[r.instrument].volume))
        return false;
      held = c;
    }
  }
  return true;
}

// Unlike the bass and the arp, the pad plays on through breaks.
bool Song::Pad(int order) {
  const OrderLine &o = score_.orders[order];
  const int base = order * kRowsPerOrder;
  if (o.pad < 0) {
    for (int v = 0; v < 4; ++v) Off(base, kChPad + v);
    return true;
  }
  const Riff &r = score_.pads[o.pad];
  bool holding = false;
  for (int s = 0; s < score_.stepsPerOrder; ++s) {
    const int row = s * score_.rowsPerStep;
    char c = r.steps[s];
    const Chord &ch = ChordAt(base + row);
    // The row > 0 test keeps the comparison inside this order; a chord change at the boundary does
    // not restrike a held pad.
    const bool changed = row > 0 && (ch.root != ChordAt(base + row - 1).root ||
                                     ch.intervals != ChordAt(base + row - 1).intervals);
    if (c == '-' && holding && changed) c = 'x';
    if (c == '.') {
      for (int v = 0; v < 4; ++v) Off(base + row, kChPad + v);
      holding = false;
    } else if (c == 'x') {
      voicing_ = VoiceChord(ch, voicing_, r.octave);
      for (int v = 0; v < 4; ++v)
        if (!Note(base + row, kChPad + v, voicing_[v], r.instrument, score_.instruments[r.instrument].volume))
          return false;
      holding = true;
    }
  }
  return true;
}

bool Song::Arp(int order) {
  const OrderLine &o = score_.orders[order];
  const int base = order * kRowsPerOrder;
  if (o.arp < 0) {
    Off(base, kChArp);
    return true;
  }
  const Riff &r = score_.arps[o.arp];
  for (int s = 0; s < score_.stepsPerOrder; ++s) {
    const int row = s * score_.rowsPerStep;
    if (o.InBreak(row)) {
      Off(base + row, kChArp);
      continue;
    }
    const char c = r.steps[s];
    if (c == '.') {
      Off(base + row, kChArp);
    } else if (c != '-') {
      const Chord &ch = ChordAt(base + row);
      std::vector<int> tones = ChordTones(ch);
      // Tones ascend from the root; a triad gets its octave as fourth tone.
      if (tones.size() < 4) tones.push_back(12);
      const int index = c - '1';
      // Digits from '5' up wrap round the tones an octave higher: over a major triad {0, 4, 7,
      // 12}, '6' has index 5 and gives 4 + 12 = 16 above the root.
      const int pitch = r.octave * 12 + ch.root + tones[index % tones.size()] + (index >= 4 ? 12 : 0);
      if (!Note(base + row, kChArp, pitch, r.instrument, score_.instruments[r.instrument].volume)) return false;
    }
  }
  return true;
}

// Plays the first two phrases of an order at most; only the first has an echo.
bool Song::Phrases(int order) {
  const OrderLine &o = score_.orders[order];
  const int base = order * kRowsPerOrder;
  const int channels[2] = {kChLead, kChLead2};
  for (std::size_t i = 0; i < 2; ++i) {
    if (i >= o.phrases.size()) {
      Off(base, channels[i]);
      // The echo is released one delay after the lead, so the tail from the previous order can
      // finish.
      if (i == 0) Off(base + score_.echoSteps * score_.rowsPerStep, kChEcho);
      continue;
    }
    const Phrase &p = score_.phrases[o.phrases[i]];
    const int volume = score_.instruments[p.instrument].volume;
    const int delay = score_.echoSteps * score_.rowsPerStep;
    for (const PhraseNote &n : p.notes) {
      const int row = base + n.startStep * score_.rowsPerStep;
      const bool echo = i == 0 && score_.echoPercent > 0;
      if (n.pitch < 0) {
        Off(row, channels[i]);
        if (echo) Off(row + delay, kChEcho);
        continue;
      }
      if (!Note(row, channels[i], n.pitch, p.instrument, volume)) return false;
      // The delayed row may lie in the next order, whose parts are written later. A volume of 48
      // at 50 percent echoes at 24.
      if (echo && !Note(row + delay, kChEcho, n.pitch, p.instrument, volume * score_.echoPercent / 100)) return false;
    }
  }
  return true;
}

// Accents take three channels in turn. The third is also the Grooves fallback channel, and as
// accents are written last they replace a groove note on the same row.
bool Song::Accents(int order) {
  const OrderLine &o = score_.orders[order];
  for (std::size_t i = 0; i < o.accents.size(); ++i) {
    const Accent &a = o.accents[i];
    const int row = order * kRowsPerOrder + a.row;
    const InstrumentDecl &ins = score_.instruments[a.instrument];
    // Pitched accents land on the chord's root, between F#3 and F4.
    int pitch = 48;
    if (IsTonalSound(ins.sound)) {
      const int root = ChordAt(row).root;
      pitch = root <= 5 ? 48 + root : 36 + root;
    }
    if (!Note(row, kChAccent + static_cast<int>(i % 3), pitch, a.instrument, ins.volume)) return false;
    sounding_[kChAccent + i % 3] = false;  // one-shots end by themselves
  }
  return true;
}

void Song::Level(int order) {
  const OrderLine &o = score_.orders[order];
  // No level equals -1, so row 0 always states the order's starting level; after that only changes
  // are written.
  int last = -1;
  for (int row = 0; row < kRowsPerOrder; row += 4) {
    // Reaches levelEnd at row 60, the last step of four in a 64-row order. From 0 to 64, row 20
    // gives 64 * 20 / 60 = 21.
    const int value = o.levelStart + (o.levelEnd - o.levelStart) * std::min(row, 60) / 60;
    if (value == last) continue;
    XmCell &c = Cell(order * kRowsPerOrder + row, kChControl);
    c.effect = kFxSetGlobalVolume;
    c.param = static_cast<std::uint8_t>(value);
    last = value;
  }
}

bool Song::Build(std::string &error) {
  // Must run in ascending order, because sounding_ and voicing_ describe what came before.
  for (int order = 0; order < static_cast<int>(score_.orders.size()); ++order) {
    Level(order);
    if (!Grooves(order) || !Bass(order) || !Pad(order) || !Arp(order) || !Phrases(order) || !Accents(order)) {
      error = "order " + std::to_string(order) + ": " + error_;
      return false;
    }
  }
  return true;
}

// Order n simply plays pattern n; repeated orders get their own patterns.
void Song::Split(XmModule &m) const {
  const int orders = rows_ / kRowsPerOrder;
  for (int order = 0; order < orders; ++order) {
    XmPattern p;
    p.rows = kRowsPerOrder;
    const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(order) * kRowsPerOrder * kChannels;
    p.cells.assign(first, first + kRowsPerOrder * kChannels);
    m.patterns.push_back(std::move(p));
    m.orders.push_back(static_cast<std::uint8_t>(order));
  }
}

}  // namespace

// Tries each chord tone as the lowest voice and keeps the stack with the least total movement from
// `previous`; on a tie the first one tried stays. After C major at 48 52 55 60, F major in octave
// 4 offers 53 57 60 65 (cost 20), 45 48 53 57 (12) and 48 53 57 60 (3), so the last wins. Any
// chord with at least one tone yields four rising pitches, which Pad relies on.
std::vector<int> VoiceChord(const Chord &chord, const std::vector<int> &previous, int octave) {
  std::vector<int> tones = ChordTones(chord);
  const int n = static_cast<int>(tones.size());
  const int low = octave * 12 - 3;
  std::vector<int> best;
  long bestCost = -1;
  for (int k = 0; k < n; ++k) {
    // Stack four voices upward from tone k, wrapping round the chord.
    std::vector<int> v;
    // The lowest voice lands in low..low + 11. The second % 12 is needed because % gives a
    // negative result for a negative difference.
    int pitch = low + ((tones[k] + chord.root - low) % 12 + 12) % 12;
    for (int i = 0; i < 4; ++i) {
      if (i > 0) {
        const int pc = (tones[(k + i) % n] + chord.root) % 12;
        pitch = v.back() + ((pc - v.back()) % 12 + 12) % 12;
        // A chord of a single tone wraps onto itself; the octave keeps the voices apart.
        if (pitch == v.back()) pitch += 12;
      }
      v.push_back(pitch);
    }
    long cost = 0;
    if (previous.size() == 4) {
      for (int i = 0; i < 4; ++i) cost += std::labs(v[i] - previous[i]);
    } else {
      cost = (tones[k] == 0) ? 0 : 1;  // root position first
    }
    if (bestCost < 0 || cost < bestCost) {
      best = v;
      bestCost = cost;
    }
  }
  return best;
}

bool ArrangePatterns(const Score &score, XmModule &module, std::string &error) {
  module = XmModule();
  module.name = score.title;
  module.channels = kChannels;
  module.speed = score.speed;
  module.tempo = score.tempo;
  // Instruments keep the score's order, since the cells refer to them by that index plus one. Only
  // names are set here; Arrange fills in the sounds.
  for (const InstrumentDecl &d : score.instruments) {
    XmInstrument ins;
    ins.name = d.name;
    module.instruments.push_back(std::move(ins));
  }
  Song song(score);
  if (!song.Build(error)) return false;
  song.Split(module);
  return true;
}

// When a sound is unknown it returns false with the patterns already in `module`, so the result is
// usable only on true.
bool Arrange(const Score &score, XmModule &module, std::string &error) {
  if (!ArrangePatterns(score, module, error)) return false;
  for (std::size_t i = 0; i < score.instruments.size(); ++i) {
    const InstrumentDecl &d = score.instruments[i];
    if (!MakeSound(d.sound, module.instruments[i])) {
      error = "unknown sound '" + d.sound + "'";
      return false;
    }
    // Set after MakeSound, so the score's name stands whatever that call wrote.
    module.instruments[i].name = d.name;
  }
  return true;
}

}  // namespace soundtrack
