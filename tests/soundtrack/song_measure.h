#pragma once
// The real soundtrack, built from the score in the repository and rendered
// once through libopenmpt, shared by the song's tests.
#include <cstdint>
#include <string>
#include <vector>

#include "module_render.h"

namespace soundtrack_test {

struct Cue {
  int order, row;
};

// The show's flash cues and the wave grid's kicks.
extern const std::vector<Cue> kFlashCues;
extern const std::vector<Cue> kWaveKicks;

// Builds the module from assets/music/grelbit.score afresh; empty on failure.
std::vector<std::uint8_t> BuildSongModule();
// The same, built once and kept.
const std::vector<std::uint8_t> &SongModule();
// Its rendering at 44.1 kHz (rendered once).
const soundtrack::Rendering &SongRendering();

// Short-time energy jump at a cue: RMS of the 4 rows from the cue minus RMS
// of the 8 rows before it, in dB.
double EnergyJumpDb(const soundtrack::Rendering &r, Cue cue);

// RMS of a whole order in dBFS.
double OrderRmsDb(const soundtrack::Rendering &r, int order);

}  // namespace soundtrack_test
