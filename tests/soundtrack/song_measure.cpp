/*
 * Builds module bytes from the score text, renders them to audio and measures loudness on the
 * result. SongRendering asks SongModule for the bytes, and SongModule runs BuildSongModule, so the
 * first test to ask does the work and later ones share it. The measuring functions take any
 * rendering and find their windows by order and row.
 */
#include "song_measure.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "arranger.h"
#include "score.h"
#include "xm_writer.h"

namespace soundtrack_test {

const std::vector<Cue> kFlashCues = {{10, 0}, {14, 0}, {16, 0}, {22, 0}, {26, 0}, {34, 0}, {36, 0},
                                     {38, 0}, {38, 32}, {42, 0}, {42, 32}, {44, 0}, {44, 32}, {48, 0}};
const std::vector<Cue> kWaveKicks = {{24, 22}, {25, 22}, {25, 46}};

std::vector<std::uint8_t> BuildSongModule() {
  std::ifstream in(GRELBIT_SCORE_PATH, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  soundtrack::Score score;
  soundtrack::XmModule module;
  std::vector<std::uint8_t> bytes;
  std::string error;
  // The chain stops at the first step that fails, so Arrange never gets a score that did not
  // parse.
  if (!soundtrack::ReadScore(text.str(), "grelbit.score", score, error) ||
      !soundtrack::Arrange(score, module, error) || !soundtrack::WriteXm(module, bytes, error))
    bytes.clear();
  return bytes;
}

const std::vector<std::uint8_t> &SongModule() {
  static const std::vector<std::uint8_t> bytes = BuildSongModule();
  return bytes;
}

const soundtrack::Rendering &SongRendering() {
  static const soundtrack::Rendering rendering = [] {
    soundtrack::Rendering r;
    std::string error;
    soundtrack::RenderModule(SongModule(), 44100, r, error);
    return r;
  }();
  return rendering;
}

double EnergyJumpDb(const soundtrack::Rendering &r, Cue cue) {
  const std::size_t at = soundtrack::FrameOf(r, cue.order, cue.row);
  // Three ticks of 2.5 / 176 s make 1879 frames a row. A cue needs 8 rows before it, because the
  // subtraction below is unsigned.
  const std::size_t rowFrames = static_cast<std::size_t>(44100.0 * 3 * 2.5 / 176.0);
  return soundtrack::RmsDb(r, at, at + 4 * rowFrames) - soundtrack::RmsDb(r, at - 8 * rowFrames, at);
}

double OrderRmsDb(const soundtrack::Rendering &r, int order) {
  return soundtrack::RmsDb(r, soundtrack::FrameOf(r, order, 0), soundtrack::FrameOf(r, order + 1, 0));
}

}  // namespace soundtrack_test
