#pragma once
// The score as read from its text form (assets/music/grelbit.score): the
// song's pace, the instruments, the reusable patterns (drum grooves, bass
// riffs, arpeggios, pad rhythms, melodic phrases) and the arrangement, one
// line per order. ReadScore checks names and lengths; Arrange turns a Score
// into a module.
#include <string>
#include <vector>

namespace soundtrack {

constexpr int kRowsPerOrder = 64;
constexpr int kMaxOrders = 256;

struct InstrumentDecl {
  std::string name;
  std::string sound;  // one of SoundNames()
  int volume = 64;    // 0..64, full-strength note volume
};

// A grid has one character per step: for drums 'x' hit, 'o' soft hit, '.'
// nothing; for bass and arpeggios a chord degree or '-' (hold) or '.'
// (release); for pads 'x' strike, '-' hold, '.' release.
struct GrooveLine {
  int instrument = -1;  // index into Score::instruments
  std::string steps;
};

struct Groove {
  std::string name;
  std::vector<GrooveLine> lines;
};

struct Riff {  // bass riffs, arpeggios and pad rhythms
  std::string name;
  int instrument = -1;
  int octave = 3;
  std::string steps;
};

struct PhraseNote {
  int pitch = -1;  // semitones from C-0 (C-4 = 48), -1 = rest
  int startStep = 0;
  int steps = 1;
};

struct Phrase {
  std::string name;
  int instrument = -1;
  std::vector<PhraseNote> notes;
};

struct Accent {
  int instrument = -1;
  int row = 0;
};

struct Chord {
  int root = 0;                // pitch class 0..11, C = 0
  std::vector<int> intervals;  // semitones above the root, first is 0
};

struct OrderLine {
  int sourceLine = 0;
  Chord chords[2];  // one per half order
  int levelStart = 64, levelEnd = 64;  // global volume 0..64, ramped over the order
  int groove = -1, bass = -1, pad = -1, arp = -1;  // indices, -1 = none
  std::vector<int> phrases;                        // indices into Score::phrases
  std::vector<Accent> accents;
  // Drums, bass and arpeggio rest on rows breakFirst..breakLast (a stop
  // before an accent); breakFirst -1 = no break.
  int breakFirst = -1, breakLast = -1;
  bool InBreak(int row) const { return breakFirst >= 0 && row >= breakFirst && row <= breakLast; }
};

struct Score {
  std::string title = "untitled";
  int tempo = 125, speed = 6;
  int rowsPerStep = 2;
  int stepsPerOrder = 32;
  int echoSteps = 3;      // the first phrase's echo: delay in steps
  int echoPercent = 0;    // and its volume, 0 = no echo
  std::vector<InstrumentDecl> instruments;
  std::vector<Groove> grooves;
  std::vector<Riff> basses, arps, pads;
  std::vector<Phrase> phrases;
  std::vector<OrderLine> orders;
};

// Parses `text`. On success returns true and fills `score`. On the first
// error returns false and sets `error` to "<name>:<line>: <what is wrong>";
// `score` is then unspecified. Never reads past the text, whatever it holds.
bool ReadScore(const std::string &text, const std::string &name, Score &score, std::string &error);

// "Am", "F#", "Bbmaj7", "Dsus4" ... -> Chord. Returns false on anything else.
bool ParseChord(const std::string &symbol, Chord &chord);

// "A4", "C#5", "Bb3" -> semitones from C-0 (0..95). Returns false when the
// text is no note or lies outside C-0..B-7.
bool ParseNote(const std::string &text, int &pitch);

}  // namespace soundtrack
