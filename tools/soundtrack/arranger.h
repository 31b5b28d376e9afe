#pragma once
// Turns a Score into an XM module: one 64-row pattern per order, sixteen
// channels with fixed roles, instruments synthesised from the declared sounds.
//
//   0 kick  1 snare  2 hats  3 bass  4-7 pad voices  8 arpeggio
//   9 first phrase  10 its echo  11 second phrase  12-14 accents
//   15 control (global volume: the LEVEL column)
//
// Held notes are struck again when the chord changes under them, so a pad
// or bass line always sounds the current harmony; anything a new order does
// not play is released at its first row.
#include <string>
#include <vector>

#include "score.h"
#include "xm_module.h"

namespace soundtrack {

constexpr int kChannels = 16;
enum Channel {
  kChKick = 0, kChSnare = 1, kChHat = 2, kChBass = 3, kChPad = 4, kChArp = 8,
  kChLead = 9, kChEcho = 10, kChLead2 = 11, kChAccent = 12, kChControl = 15,
};

// Four pad voices for `chord`, moved as little as possible from `previous`
// (empty: root position). Lowest voice lies within the octave from
// `octave`*12 - 3. Returns ascending pitches (semitones from C-0).
std::vector<int> VoiceChord(const Chord &chord, const std::vector<int> &previous, int octave);

// Builds the module: ArrangePatterns, then the instruments' samples.
// Returns false with `error` set when the score cannot become a module (a
// pitch leaves the XM range, an instrument sound is unknown).
bool Arrange(const Score &score, XmModule &module, std::string &error);

// The module without synthesising any sample: header, patterns, orders and
// one named, empty instrument per declaration. Same failures as Arrange.
bool ArrangePatterns(const Score &score, XmModule &module, std::string &error);

}  // namespace soundtrack
