// Note names and chord symbols as musicians write them.
#include <cstring>

#include "score.h"

namespace soundtrack {
namespace {

// C D E F G A B -> semitones above C.
int Natural(char letter) {
  static const char kLetters[] = "CDEFGAB";
  static const int kSemitones[] = {0, 2, 4, 5, 7, 9, 11};
  const char *at = std::strchr(kLetters, letter);
  return at && letter ? kSemitones[at - kLetters] : -1;
}

// Reads a letter and an optional '#' or 'b' at text[i] and advances i.
// Returns semitones above the letter's C, unwrapped (Cb = -1, B# = 12), or
// -99 when there is no note letter.
int Semitone(const std::string &text, std::size_t &i) {
  if (i >= text.size()) return -99;
  int semitone = Natural(text[i]);
  if (semitone < 0) return -99;
  ++i;
  if (i < text.size() && text[i] == '#') {
    semitone += 1;
    ++i;
  } else if (i < text.size() && text[i] == 'b') {
    semitone -= 1;
    ++i;
  }
  return semitone;
}

struct Quality {
  const char *suffix;
  std::vector<int> intervals;
};

}  // namespace

bool ParseNote(const std::string &text, int &pitch) {
  std::size_t i = 0;
  const int semitone = Semitone(text, i);
  if (semitone == -99 || i + 1 != text.size() || text[i] < '0' || text[i] > '7') return false;
  const int p = (text[i] - '0') * 12 + semitone;
  if (p < 0 || p > 95) return false;
  pitch = p;
  return true;
}

bool ParseChord(const std::string &symbol, Chord &chord) {
  static const Quality kQualities[] = {
      {"", {0, 4, 7}},       {"m", {0, 3, 7}},         {"7", {0, 4, 7, 10}},  {"m7", {0, 3, 7, 10}},
      {"maj7", {0, 4, 7, 11}}, {"sus2", {0, 2, 7}},    {"sus4", {0, 5, 7}},   {"dim", {0, 3, 6}},
      {"add9", {0, 4, 7, 14}}, {"madd9", {0, 3, 7, 14}},
  };
  std::size_t i = 0;
  const int semitone = Semitone(symbol, i);
  if (semitone == -99) return false;
  const int root = (semitone + 12) % 12;
  const std::string suffix = symbol.substr(i);
  for (const Quality &q : kQualities) {
    if (suffix == q.suffix) {
      chord.root = root;
      chord.intervals = q.intervals;
      return true;
    }
  }
  return false;
}

}  // namespace soundtrack
