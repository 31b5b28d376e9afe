// The text score: notes and chords as musicians write them, the reader's
// checks (with the line they point at), and what the arranger makes of a
// small score.
#include <gtest/gtest.h>

#include <string>

#include "arranger.h"
#include "score.h"
#include "xm_writer.h"

namespace soundtrack {
namespace {

// Two orders; grids use 4 rows a step (16 steps an order) to stay short.
const char kSmall[] =
    "title Small Song\n"
    "tempo 150\n"
    "speed 4\n"
    "step 4\n"
    "echo 2 50\n"
    "instrument kick  kick  60\n"
    "instrument bass  bass  40   # comment after a value\n"
    "instrument pad   pad   20\n"
    "instrument lead  lead  48\n"
    "instrument hit   hit   64\n"
    "groove beat\n"
    "  kick  x...o...|x...x.xx\n"
    "bass held bass 2\n"
    "  R-------\n"
    "  ----8---\n"
    "pad chord pad 4\n"
    "  x---------------\n"
    "phrase tune lead\n"
    "  C#5:4 .:4 Bb4:8\n"
    "arrangement\n"
    "  0  Am  F     20>40  beat  held  chord  -  tune  hit@8 break@56-63\n"
    "  1  C   Gsus4 64     -     -     chord  -  -\n";

Score ReadOk(const std::string &text) {
  Score score;
  std::string error;
  EXPECT_TRUE(ReadScore(text, "small", score, error)) << error;
  return score;
}

TEST(SoundtrackNotation, NotesAndChords) {
  struct NoteCase {
    const char *text;
    int pitch;  // -1: refused
  } notes[] = {{"C0", 0}, {"C4", 48}, {"A4", 57}, {"C#5", 61}, {"Bb3", 46}, {"B7", 95}, {"Cb1", 11},
               {"B#6", 84}, {"Cb0", -1}, {"B#7", -1}, {"C8", -1}, {"H4", -1}, {"a4", -1}, {"C", -1},
               {"C#", -1}, {"C44", -1}, {"", -1}, {"C-4", -1}};
  for (const NoteCase &c : notes) {
    int pitch = -7;
    EXPECT_EQ(ParseNote(c.text, pitch), c.pitch >= 0) << c.text;
    EXPECT_EQ(pitch, c.pitch >= 0 ? c.pitch : -7) << c.text;
  }
  struct ChordCase {
    const char *text;
    int root;
    std::vector<int> intervals;  // empty: refused
  } chords[] = {{"Am", 9, {0, 3, 7}},          {"F", 5, {0, 4, 7}},        {"Bb", 10, {0, 4, 7}},
                {"F#m7", 6, {0, 3, 7, 10}},    {"Cmaj7", 0, {0, 4, 7, 11}}, {"Dsus4", 2, {0, 5, 7}},
                {"Cb", 11, {0, 4, 7}},         {"Bdim", 11, {0, 3, 6}},    {"Am9", 0, {}},
                {"X", 0, {}},                  {"", 0, {}},                {"am", 0, {}}};
  for (const ChordCase &c : chords) {
    Chord chord;
    EXPECT_EQ(ParseChord(c.text, chord), !c.intervals.empty()) << c.text;
    if (!c.intervals.empty()) {
      EXPECT_EQ(chord.root, c.root) << c.text;
      EXPECT_EQ(chord.intervals, c.intervals) << c.text;
    }
  }
}

TEST(SoundtrackNotation, PadVoicesMoveAsLittleAsTheyCan) {
  Chord am, f, c, e;
  ASSERT_TRUE(ParseChord("Am", am) && ParseChord("F", f) && ParseChord("C", c) && ParseChord("E", e));
  const std::vector<int> first = VoiceChord(am, {}, 4);
  EXPECT_EQ(first, (std::vector<int>{45, 48, 52, 57}));  // A3 C4 E4 A4: root position
  // Am -> F: A and C stay, E steps up to F.
  EXPECT_EQ(VoiceChord(f, first, 4), (std::vector<int>{45, 48, 53, 57}));
  // Every voicing keeps its lowest voice within the octave from A3 and its
  // voices ascending, whatever came before.
  std::vector<int> v = first;
  for (const Chord *next : {&c, &e, &f, &am, &e}) {
    v = VoiceChord(*next, v, 4);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_GE(v[0], 45);
    EXPECT_LT(v[0], 57);
    for (int i = 1; i < 4; ++i) EXPECT_GT(v[i], v[i - 1]);
    for (int p : v) {
      const int pc = ((p - next->root) % 12 + 12) % 12;
      EXPECT_TRUE(pc == 0 || pc == next->intervals[1] || pc == next->intervals[2]) << p;
    }
  }
}

TEST(SoundtrackScoreReader, ReadsEverySection) {
  const Score s = ReadOk(kSmall);
  EXPECT_EQ(s.title, "Small Song");
  EXPECT_EQ(s.tempo, 150);
  EXPECT_EQ(s.speed, 4);
  EXPECT_EQ(s.rowsPerStep, 4);
  EXPECT_EQ(s.stepsPerOrder, 16);
  EXPECT_EQ(s.echoSteps, 2);
  EXPECT_EQ(s.echoPercent, 50);
  ASSERT_EQ(s.instruments.size(), 5u);
  EXPECT_EQ(s.instruments[1].volume, 40);
  ASSERT_EQ(s.basses.size(), 1u);
  EXPECT_EQ(s.basses[0].steps, "R-----------8---");  // two lines joined
  ASSERT_EQ(s.phrases.size(), 1u);
  ASSERT_EQ(s.phrases[0].notes.size(), 3u);
  EXPECT_EQ(s.phrases[0].notes[0].pitch, 61);
  EXPECT_EQ(s.phrases[0].notes[1].pitch, -1);
  EXPECT_EQ(s.phrases[0].notes[2].startStep, 8);
  ASSERT_EQ(s.orders.size(), 2u);
  const OrderLine &o = s.orders[0];
  EXPECT_EQ(o.levelStart, 20);
  EXPECT_EQ(o.levelEnd, 40);
  EXPECT_EQ(o.breakFirst, 56);
  EXPECT_EQ(o.breakLast, 63);
  ASSERT_EQ(o.accents.size(), 1u);
  EXPECT_EQ(o.accents[0].row, 8);
  EXPECT_EQ(s.orders[1].groove, -1);
  EXPECT_EQ(s.orders[1].chords[1].intervals, (std::vector<int>{0, 5, 7}));
}

TEST(SoundtrackScoreReader, ErrorsNameTheLineAndTheFault) {
  // Each case replaces one line of the small score (1-based) and expects the
  // error to point at that line and say what is wrong.
  struct Case {
    int line;
    const char *replacement;
    const char *says;
    int reported = 0;  // the line the error names, when not `line`
  } cases[] = {
      {2, "tempo 300", "tempo must be 32..255"},
      {2, "tempo", "takes 1 value"},
      {3, "speed -1", "speed must be 1..31"},
      {4, "step 5", "step must divide 64"},
      {5, "echo 2 101", "echo takes"},
      {6, "instrument kick kazoo 60", "unknown sound 'kazoo'"},
      {6, "instrument kick kick 65", "volume must be 0..64"},
      {7, "instrument kick bass 40", "declared twice"},
      {12, "  kick  x...o...|x...x..", "has 15 steps"},
      {12, "  kick  x...o...|x...x..Y", "'Y' is not one of"},
      {12, "  bass  x...o...|x...x...", "grooves take drums"},
      {12, "  snare x...o...|x...x...", "unknown instrument 'snare'"},
      {13, "bass held kick 2", "is a drum"},
      {13, "bass held bass 9", "octave must be 0..7"},
      {15, "  ....8...X", "is longer than an order"},
      {19, "  C#5:4 .:4 Bb4:9", "runs past the end"},
      {19, "  C#5:4 .:4 Bb4:4", "lasts 12 steps", 18},  // the phrase's own line
      {19, "  C#5:4 .:4 H4:8", "'H4' is not a note"},
      {19, "  C#5:0 .:4 Bb4:12", "bad length"},
      {21, "  1  Am  F  40  beat  held  chord  -  tune", "expected order 0"},
      {21, "  0  Am  Fx 40  beat  held  chord  -  tune", "'Fx' is not a chord"},
      {21, "  0  Am  F  65  beat  held  chord  -  tune", "level must be"},
      {21, "  0  Am  F  20>  beat  held  chord  -  tune", "level must be"},
      {21, "  0  Am  F  40  beet  held  chord  -  tune", "unknown groove 'beet'"},
      {21, "  0  Am  F  40  beat  held  chord  -  tune+tune+tune", "at most two phrases"},
      {21, "  0  Am  F  40  beat  held  chord  -  tune+", "unknown phrase ''"},
      {21, "  0  Am  F  40  beat  held  chord  -  tune  hit@64", "must be 0..63"},
      {21, "  0  Am  F  40  beat  held  chord  -  tune  hit", "needs @ROW"},
      {21, "  0  Am  F  40  beat  held  chord  -  tune  break@12-8", "break@ROW"},
      {21, "  0  Am  F  40  beat  held  chord  -", "an order line needs"},
      {1, "tittle Small", "unknown keyword 'tittle'"},
      {1, "  title Small", "indented line outside any block"},
  };
  for (const Case &c : cases) {
    std::string text;
    int line = 0;
    std::size_t start = 0;
    const std::string small = kSmall;
    while (start < small.size()) {
      const std::size_t end = small.find('\n', start);
      ++line;
      text += (line == c.line ? std::string(c.replacement) : small.substr(start, end - start)) + "\n";
      start = end + 1;
    }
    Score score;
    std::string error;
    EXPECT_FALSE(ReadScore(text, "small", score, error)) << c.replacement;
    const int reported = c.reported ? c.reported : c.line;
    EXPECT_NE(error.find("small:" + std::to_string(reported) + ":"), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  Score score;
  std::string error;
  EXPECT_FALSE(ReadScore("title Empty\n", "empty", score, error));
  EXPECT_NE(error.find("no orders"), std::string::npos) << error;
  EXPECT_FALSE(ReadScore("", "empty", score, error));
}

TEST(SoundtrackArranger, ChordsLevelsBreaksAndReleasesBecomeCells) {
  const Score s = ReadOk(kSmall);
  XmModule m;
  std::string error;
  ASSERT_TRUE(Arrange(s, m, error)) << error;
  ASSERT_EQ(m.orders.size(), 2u);
  EXPECT_EQ(m.speed, 4);
  EXPECT_EQ(m.tempo, 150);
  EXPECT_EQ(m.instruments.size(), 5u);
  auto cell = [&](int order, int row, int channel) { return m.At(m.orders[order], row, channel); };

  // Kick: hits on steps 0, 4, 8, 12 (4 rows a step), the soft one at half
  // volume; the steps at rows 56 and 60 fall in the break.
  EXPECT_EQ(cell(0, 0, kChKick).note, 49);
  EXPECT_EQ(cell(0, 0, kChKick).volume, 0x10 + 60);
  EXPECT_EQ(cell(0, 16, kChKick).volume, 0x10 + 30);
  EXPECT_EQ(cell(0, 48, kChKick).note, 49);
  EXPECT_EQ(cell(0, 56, kChKick).note, 0);
  EXPECT_EQ(cell(0, 60, kChKick).note, 0);

  // Bass: A2 held, struck again as F2 when the chord changes under it at
  // row 32, the octave F3 at row 48, released where the break begins.
  EXPECT_EQ(cell(0, 0, kChBass).note, 2 * 12 + 9 + 1);
  EXPECT_EQ(cell(0, 32, kChBass).note, 2 * 12 + 5 + 1);
  EXPECT_EQ(cell(0, 48, kChBass).note, 3 * 12 + 5 + 1);
  EXPECT_EQ(cell(0, 56, kChBass).note, kNoteOff);
  EXPECT_TRUE(cell(1, 0, kChBass).Empty());  // nothing left to release

  // Pad: struck at row 0, struck again on F at row 32 though the grid holds.
  EXPECT_NE(cell(0, 0, kChPad).note, 0);
  EXPECT_NE(cell(0, 32, kChPad).note, 0);
  EXPECT_NE(cell(1, 32, kChPad).note, 0);  // C -> Gsus4

  // Lead: C#5, released at step 4 (row 16), Bb4 at row 32; its echo two
  // steps later at half volume; no phrase in order 1 releases both.
  EXPECT_EQ(cell(0, 0, kChLead).note, 62);
  EXPECT_EQ(cell(0, 16, kChLead).note, kNoteOff);
  EXPECT_EQ(cell(0, 32, kChLead).note, 59);
  EXPECT_EQ(cell(0, 8, kChEcho).note, 62);
  EXPECT_EQ(cell(0, 8, kChEcho).volume, 0x10 + 24);
  EXPECT_EQ(cell(1, 0, kChLead).note, kNoteOff);

  // The hit lands on the chord root (A) between F#3 and F4: A3.
  EXPECT_EQ(cell(0, 8, kChAccent).note, 3 * 12 + 9 + 1);

  // Level: 20 at row 0, ramping to 40 by row 60; 64 held in order 1.
  EXPECT_EQ(cell(0, 0, kChControl).effect, kFxSetGlobalVolume);
  EXPECT_EQ(cell(0, 0, kChControl).param, 20);
  EXPECT_EQ(cell(0, 60, kChControl).param, 40);
  EXPECT_EQ(cell(1, 0, kChControl).param, 64);
  EXPECT_EQ(cell(1, 4, kChControl).effect, 0);

  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(WriteXm(m, bytes, error)) << error;
}

}  // namespace
}  // namespace soundtrack
