#pragma once
// What a capture can know of the song before drawing a frame: whether every
// requested single frame (-frames) lies within it, so that a frame beyond
// its end is refused at once instead of after the whole song is drawn.
#include <string>
#include <vector>

#include "app/capture_options.h"

// False with a reason naming the first request that lies beyond the end of
// the show's music (read through the data file system as the show reads
// it). True when all lie within it, when the music cannot be read (the
// show then says so itself), and when `start` (-start, or null) lies beyond
// the end itself (it is refused in its own words).
bool CheckFramesInSong(const std::vector<FrameRequest>& frames, const FrameRequest* start, unsigned fpsNumerator,
                       unsigned fpsDenominator, std::string* error);
