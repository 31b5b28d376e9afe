// Reads the text score. The format, line by line ('#' starting a word
// begins a comment; indented lines continue the block above them):
//
//   title Grelbit                     song name (rest of the line)
//   tempo 176 / speed 3 / step 2      BPM, ticks per row, rows per grid step
//   echo 3 35                         first phrase echoed 3 steps later at 35 %
//   instrument NAME SOUND VOLUME      VOLUME 0..64
//   groove NAME                       then: INSTRUMENT GRID, one line each
//   bass|arp|pad NAME INSTRUMENT OCTAVE   then: GRID (may span lines)
//   phrase NAME INSTRUMENT            then: notes "A4:4 C5 .:2" (length in steps)
//   arrangement                       then: one line per order, numbered from 0:
//     ORDER CHORD CHORD LEVEL GROOVE BASS PAD ARP PHRASES [ACCENT@ROW ...] [break@ROW[-ROW]]
//
// Grids have one character per step ('|' and spaces are for the eye) and
// exactly one order's worth of steps. '-' in a name column means none;
// PHRASES joins several with '+'; LEVEL is "48" or a ramp "20>64".
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "score.h"
#include "sound_bank.h"

namespace soundtrack {
namespace {

// Splits at white space, so no word is empty and w[0] can be tested. Only a leading '#' starts a
// comment: "F#" and "C#5" stay whole.
std::vector<std::string> Words(const std::string &line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  std::string w;
  while (in >> w) {
    if (w[0] == '#') break;
    words.push_back(w);
  }
  return words;
}

// Takes plain digits only, so a sign is refused. Six digits at most keep atoi from overflowing.
// `value` is written only on success, so a default set by the caller survives a failure.
bool ParseInt(const std::string &text, int low, int high, int &value) {
  if (text.empty() || text.size() > 6) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  const int v = std::atoi(text.c_str());
  if (v < low || v > high) return false;
  value = v;
  return true;
}

// The first match wins, and -1 means not found. Names are looked up as soon as they are read, so
// an item must be declared above the line that uses it.
template <typename T>
int IndexOf(const std::vector<T> &items, const std::string &name) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].name == name) return static_cast<int>(i);
  return -1;
}

// A line-driven state machine: an unindented line closes the open block and may start another, an
// indented one adds to the block that is open. Call Line for the lines in file order, stop at the
// first false, then call Finish once. Score and error are held by reference and must outlive the
// reader.
class Reader {
 public:
  Reader(const std::string &name, Score &score, std::string &error) : name_(name), score_(score), error_(error) {}

  bool Line(int number, const std::string &raw);
  bool Finish();

 private:
  // What an indented line currently extends. Bass, arp and pad share Grid; gridList_ and
  // gridAllowed_ tell them apart.
  enum class Block { None, Groove, Grid, Phrase, Arrangement };

  // Always returns false, so a check can be written as `condition || Fail(...)`. The line it
  // reports is number_, which CloseBlock changes for errors that belong to a block's first line.
  bool Fail(const std::string &what) {
    error_ = name_ + ":" + std::to_string(number_) + ": " + what;
    return false;
  }
  bool Top(const std::vector<std::string> &w);
  bool Inside(const std::vector<std::string> &w);
  bool CloseBlock();
  bool Instrument(const std::string &name, int &index);
  bool CheckGrid(const std::string &grid, const char *allowed, const std::string &what);
  bool PhraseNotes(const std::vector<std::string> &w);
  bool OrderRow(const std::vector<std::string> &w);

  std::string name_;
  Score &score_;
  std::string &error_;
  int number_ = 0;
  Block block_ = Block::None;
  // The line that opened the current block, reported when a block proves incomplete only at its
  // end.
  int blockLine_ = 0;
  // Points at the list, not at the riff, so it stays valid when push_back moves the elements.
  std::vector<Riff> *gridList_ = nullptr;  // the bass, arp or pad list being read into
  Riff &Grid() { return gridList_->back(); }
  const char *gridAllowed_ = "";
  // Steps used so far in the open phrase, which is also where its next note starts.
  int phraseSteps_ = 0;
};

// On failure `index` is left at -1 and the error is already set, so callers just return false.
bool Reader::Instrument(const std::string &name, int &index) {
  index = IndexOf(score_.instruments, name);
  return index >= 0 || Fail("unknown instrument '" + name + "'");
}

// Characters are checked before the length, so a stray symbol is named rather than counted as a
// step. With `step 2` the grid must have 64 / 2 = 32 characters.
bool Reader::CheckGrid(const std::string &grid, const char *allowed, const std::string &what) {
  for (char c : grid)
    if (!std::strchr(allowed, c) || c == '\0')
      return Fail(what + ": '" + std::string(1, c) + "' is not one of \"" + allowed + "\"");
  if (static_cast<int>(grid.size()) != score_.stepsPerOrder)
    return Fail(what + " has " + std::to_string(grid.size()) + " steps, an order has " +
                std::to_string(score_.stepsPerOrder));
  return true;
}

// Grid text without the characters that are only there for the eye.
std::string GridText(const std::vector<std::string> &w, std::size_t from) {
  std::string grid;
  // `from` skips leading words that are not grid, such as a groove line's instrument. "x...|x..."
  // gives the 8 steps "x...x...".
  for (std::size_t i = from; i < w.size(); ++i)
    for (char c : w[i])
      if (c != '|') grid += c;
  return grid;
}

// Makes the checks that need the whole block. It runs before the next unindented line is handled
// and once more from Finish, so the last block is checked too.
bool Reader::CloseBlock() {
  if (block_ == Block::Grid) {
    // A wrong grid is reported at the line that opened it, since the line being read already
    // belongs to something else.
    const int saved = number_;
    number_ = blockLine_;
    const bool ok = CheckGrid(Grid().steps, gridAllowed_, "grid '" + Grid().name + "'");
    number_ = saved;
    if (!ok) return false;
  }
  // Only a phrase that is too short gets this far; PhraseNotes has already refused one that is too
  // long.
  if (block_ == Block::Phrase && phraseSteps_ != score_.stepsPerOrder) {
    number_ = blockLine_;
    return Fail("phrase '" + score_.phrases.back().name + "' lasts " + std::to_string(phraseSteps_) +
                " steps, an order has " + std::to_string(score_.stepsPerOrder));
  }
  // Groove lines were checked one by one as they came in, so only a groove without lines is left
  // to catch.
  if (block_ == Block::Groove && score_.grooves.back().lines.empty()) {
    number_ = blockLine_;
    return Fail("groove '" + score_.grooves.back().name + "' has no lines");
  }
  block_ = Block::None;
  return true;
}

// Handles an unindented line after CloseBlock has reset block_. Keywords that set a single value
// leave it at None, so an indented line after them is an error.
bool Reader::Top(const std::vector<std::string> &w) {
  const std::string &key = w[0];
  // `n` counts the keyword as well: needs(4) on an instrument line asks for 3 values.
  auto needs = [&](std::size_t n) { return w.size() == n || Fail("'" + key + "' takes " + std::to_string(n - 1) + " value(s)"); };
  if (key == "title") {
    if (w.size() < 2) return Fail("'title' needs a name");
    score_.title = w[1];
    // The title is rebuilt from words, so runs of spaces shrink to one and a word starting with
    // '#' ends it.
    for (std::size_t i = 2; i < w.size(); ++i) score_.title += " " + w[i];
    return true;
  }
  if (key == "tempo") return needs(2) && (ParseInt(w[1], 32, 255, score_.tempo) || Fail("tempo must be 32..255"));
  if (key == "speed") return needs(2) && (ParseInt(w[1], 1, 31, score_.speed) || Fail("speed must be 1..31"));
  if (key == "step") {
    if (!needs(2)) return false;
    // Grids and phrases are measured against stepsPerOrder, so it must not change once one exists.
    // Basses, arps, pads and phrases each need an instrument first, so testing these two lists
    // covers them all.
    if (!score_.instruments.empty() || !score_.grooves.empty()) return Fail("'step' must come before any pattern");
    // ParseInt runs first and rules out 0 before the division. A step of 4 gives 16 steps per
    // order; 3 is refused because 64 % 3 is 1.
    if (!ParseInt(w[1], 1, 64, score_.rowsPerStep) || kRowsPerOrder % score_.rowsPerStep != 0)
      return Fail("step must divide 64 rows");
    score_.stepsPerOrder = kRowsPerOrder / score_.rowsPerStep;
    return true;
  }
  if (key == "echo") {
    return needs(3) && ((ParseInt(w[1], 1, 64, score_.echoSteps) && ParseInt(w[2], 0, 100, score_.echoPercent)) ||
                        Fail("echo takes a delay of 1..64 steps and a volume of 0..100 %"));
  }
  if (key == "instrument") {
    if (!needs(4)) return false;
    if (IndexOf(score_.instruments, w[1]) >= 0) return Fail("instrument '" + w[1] + "' is declared twice");
    InstrumentDecl d;
    d.name = w[1];
    d.sound = w[2];
    bool known = false;
    for (const std::string &s : SoundNames()) known = known || s == d.sound;
    if (!known) return Fail("unknown sound '" + d.sound + "'");
    if (!ParseInt(w[3], 0, 64, d.volume)) return Fail("instrument volume must be 0..64");
    // An XM module holds at most 128 instruments.
    if (score_.instruments.size() >= 128) return Fail("at most 128 instruments");
    score_.instruments.push_back(d);
    return true;
  }
  if (key == "groove") {
    if (!needs(2)) return false;
    if (IndexOf(score_.grooves, w[1]) >= 0) return Fail("groove '" + w[1] + "' is defined twice");
    // Added while still empty; the indented lines that follow fill it through grooves.back().
    score_.grooves.push_back({w[1], {}});
    block_ = Block::Groove;
    return true;
  }
  if (key == "bass" || key == "arp" || key == "pad") {
    if (!needs(4)) return false;
    // Each kind has its own list, so a bass and a pad may share a name without counting as a
    // duplicate.
    std::vector<Riff> &list = key == "bass" ? score_.basses : key == "arp" ? score_.arps : score_.pads;
    if (IndexOf(list, w[1]) >= 0) return Fail(key + " '" + w[1] + "' is defined twice");
    Riff r;
    r.name = w[1];
    if (!Instrument(w[2], r.instrument)) return false;
    if (!IsTonalSound(score_.instruments[r.instrument].sound)) return Fail("'" + w[2] + "' is a drum, not a pitched sound");
    if (!ParseInt(w[3], 0, 7, r.octave)) return Fail("octave must be 0..7");
    list.push_back(r);
    gridList_ = &list;
    // Kept for CloseBlock, because the grid may span several lines and its characters are checked
    // only once it is complete.
    gridAllowed_ = key == "bass" ? "R3578-." : key == "arp" ? "12345678-." : "x-.";
    block_ = Block::Grid;
    return true;
  }
  if (key == "phrase") {
    if (!needs(3)) return false;
    if (IndexOf(score_.phrases, w[1]) >= 0) return Fail("phrase '" + w[1] + "' is defined twice");
    Phrase p;
    p.name = w[1];
    if (!Instrument(w[2], p.instrument)) return false;
    if (!IsTonalSound(score_.instruments[p.instrument].sound)) return Fail("'" + w[2] + "' is a drum, not a pitched sound");
    score_.phrases.push_back(p);
    phraseSteps_ = 0;
    block_ = Block::Phrase;
    return true;
  }
  if (key == "arrangement") {
    if (!needs(1)) return false;
    if (!score_.orders.empty()) return Fail("only one arrangement");
    block_ = Block::Arrangement;
    return true;
  }
  return Fail("unknown keyword '" + key + "'");
}

// Places notes end to end. In a new phrase "A4:4 C5 .:2" gives starts 0, 4 and 5 and a total of 7
// steps. The count carries over to the next indented line, so a phrase can be split anywhere
// between notes.
bool Reader::PhraseNotes(const std::vector<std::string> &w) {
  Phrase &p = score_.phrases.back();
  for (const std::string &token : w) {
    const std::size_t colon = token.find(':');
    // Without a colon substr takes the whole token and the length stays 1.
    const std::string head = token.substr(0, colon);
    int steps = 1;
    if (colon != std::string::npos && !ParseInt(token.substr(colon + 1), 1, 256, steps))
      return Fail("bad length in '" + token + "'");
    PhraseNote n;
    // A rest skips ParseNote and keeps the default pitch of -1.
    if (head != "." && !ParseNote(head, n.pitch)) return Fail("'" + head + "' is not a note like A4, C#5 or '.'");
    n.startStep = phraseSteps_;
    n.steps = steps;
    phraseSteps_ += steps;
    if (phraseSteps_ > score_.stepsPerOrder)
      return Fail("phrase '" + p.name + "' runs past the end of the order");
    p.notes.push_back(n);
  }
  return true;
}

// Builds the order in a local and appends it only when the whole line has passed. Names become
// indices here, so the patterns must already be defined.
bool Reader::OrderRow(const std::vector<std::string> &w) {
  if (w.size() < 9) return Fail("an order line needs: ORDER CHORD CHORD LEVEL GROOVE BASS PAD ARP PHRASES");
  OrderLine o;
  o.sourceLine = number_;
  int order = 0;
  if (!ParseInt(w[0], 0, kMaxOrders - 1, order)) return Fail("order number must be 0..255");
  // The written number must equal the count of orders so far, which catches a line that was
  // dropped, repeated or moved.
  if (order != static_cast<int>(score_.orders.size()))
    return Fail("expected order " + std::to_string(score_.orders.size()) + ", found " + w[0]);
  for (int i = 0; i < 2; ++i)
    if (!ParseChord(w[1 + i], o.chords[i])) return Fail("'" + w[1 + i] + "' is not a chord like Am, F, G7, Cmaj7, Dsus4");
  // "48" gives 48 for both ends, "20>64" ramps from 20 to 64. "20>" leaves an empty end value,
  // which ParseInt refuses.
  const std::size_t ramp = w[3].find('>');
  const std::string from = w[3].substr(0, ramp);
  const std::string to = ramp == std::string::npos ? from : w[3].substr(ramp + 1);
  if (!ParseInt(from, 0, 64, o.levelStart) || !ParseInt(to, 0, 64, o.levelEnd))
    return Fail("level must be 0..64 or a ramp like 20>64");
  // Ties each name to the field it fills. The lookups run for all four at once, but a result of -1
  // counts as an error only when the name is not "-".
  struct Column {
    const std::string &text;
    int &index;
    int found;
    const char *what;
  } columns[] = {
      {w[4], o.groove, IndexOf(score_.grooves, w[4]), "groove"},
      {w[5], o.bass, IndexOf(score_.basses, w[5]), "bass"},
      {w[6], o.pad, IndexOf(score_.pads, w[6]), "pad"},
      {w[7], o.arp, IndexOf(score_.arps, w[7]), "arp"},
  };
  for (Column &c : columns) {
    if (c.text == "-") continue;
    if (c.found < 0) return Fail(std::string("unknown ") + c.what + " '" + c.text + "'");
    c.index = c.found;
  }
  if (w[8] != "-") {
    std::size_t start = 0;
    // The bound includes size() so that a trailing '+' yields one more, empty name: "a+" fails as
    // an unknown phrase instead of passing as "a".
    while (start <= w[8].size()) {
      const std::size_t plus = w[8].find('+', start);
      const std::string name = w[8].substr(start, plus == std::string::npos ? std::string::npos : plus - start);
      const int index = IndexOf(score_.phrases, name);
      if (index < 0) return Fail("unknown phrase '" + name + "'");
      if (o.phrases.size() >= 2) return Fail("at most two phrases play at once");
      o.phrases.push_back(index);
      if (plus == std::string::npos) break;
      start = plus + 1;
    }
  }
  for (std::size_t i = 9; i < w.size(); ++i) {
    const std::size_t at = w[i].find('@');
    if (at == std::string::npos) return Fail("accent '" + w[i] + "' needs @ROW");
    const std::string what = w[i].substr(0, at);
    // `break` is tested before the instrument lookup, so an instrument of that name cannot be used
    // as an accent.
    if (what == "break") {
      // break@R rests to the end of the order, break@R-S on rows R..S.
      const std::string range = w[i].substr(at + 1);
      const std::size_t dash = range.find('-');
      // Stands unless a dash gives an end row: break@48 rests on rows 48..63, break@60-62 on three
      // rows. The first row is parsed before the second and serves as its lower limit, so a
      // reversed range is refused.
      o.breakLast = kRowsPerOrder - 1;
      if (!ParseInt(range.substr(0, dash), 0, kRowsPerOrder - 1, o.breakFirst) ||
          (dash != std::string::npos && !ParseInt(range.substr(dash + 1), o.breakFirst, kRowsPerOrder - 1, o.breakLast)))
        return Fail("'" + w[i] + "' must be break@ROW or break@FIRST-LAST within 0..63");
      continue;
    }
    int row = 0;
    if (!ParseInt(w[i].substr(at + 1), 0, kRowsPerOrder - 1, row)) return Fail("row in '" + w[i] + "' must be 0..63");
    Accent a;
    a.row = row;
    if (!Instrument(what, a.instrument)) return false;
    if (o.accents.size() >= 6) return Fail("at most six accents per order");
    o.accents.push_back(a);
  }
  score_.orders.push_back(o);
  if (score_.orders.size() > static_cast<std::size_t>(kMaxOrders)) return Fail("at most 256 orders");
  return true;
}

// A groove line must be a full grid by itself, while bass, arp and pad grids grow over several
// lines until the block closes.
bool Reader::Inside(const std::vector<std::string> &w) {
  switch (block_) {
    case Block::None:
      return Fail("indented line outside any block");
    case Block::Groove: {
      GrooveLine line;
      if (!Instrument(w[0], line.instrument)) return false;
      if (IsTonalSound(score_.instruments[line.instrument].sound)) return Fail("'" + w[0] + "' is pitched, grooves take drums");
      line.steps = GridText(w, 1);
      if (!CheckGrid(line.steps, "xo.", "groove line '" + w[0] + "'")) return false;
      score_.grooves.back().lines.push_back(line);
      return true;
    }
    case Block::Grid:
      Grid().steps += GridText(w, 0);
      // Reported at once, so the message names the line that overflows; a grid that is too short
      // can be found only in CloseBlock.
      if (static_cast<int>(Grid().steps.size()) > score_.stepsPerOrder)
        return Fail("grid '" + Grid().name + "' is longer than an order");
      return true;
    case Block::Phrase:
      return PhraseNotes(w);
    case Block::Arrangement:
      return OrderRow(w);
  }
  return false;
}

bool Reader::Line(int number, const std::string &raw) {
  number_ = number;
  const std::vector<std::string> w = Words(raw);
  // Blank and comment-only lines return before anything is closed, so they may stand inside a
  // block.
  if (w.empty()) return true;
  const bool indented = raw[0] == ' ' || raw[0] == '\t';
  if (indented) return Inside(w);
  const int line = number_;
  if (!CloseBlock()) return false;
  number_ = line;
  // Set only after CloseBlock, which still needs the previous block's line for its messages.
  blockLine_ = line;
  return Top(w);
}

// No further line will close the last block, so it happens here; the missing-orders error then
// names the last line read.
bool Reader::Finish() {
  if (!CloseBlock()) return false;
  if (score_.orders.empty()) return Fail("the arrangement has no orders");
  return true;
}

}  // namespace

bool ReadScore(const std::string &text, const std::string &name, Score &score, std::string &error) {
  score = Score();
  Reader reader(name, score, error);
  std::size_t start = 0;
  int number = 0;
  // A last line without a newline is still read, and a final newline adds no extra line. Dropping
  // '\r' lets files with Windows line ends parse the same.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!reader.Line(++number, line)) return false;
    start = end + 1;
  }
  return reader.Finish();
}

}  // namespace soundtrack
