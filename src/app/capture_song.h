#pragma once
// What a capture needs to know of the song before it draws: its length, when
// music positions are heard (for the progress line and for cutting a capture
// into parts, capture_jobs.h), and whether every requested single frame
// (-frames) and the -start point lie within it, so that a point beyond its
// end is refused at once instead of after the whole song is drawn. The music
// is read through the data file system (vfs/xfile.h) as the show reads it.
#include <string>
#include <vector>

#include "app/capture_options.h"
#include "engine/show_start.h"

// The song's length in seconds; 0 when it cannot be told. Each of `points`
// given by its music position gets the time it is heard at (unchanged when
// that cannot be told).
double ProbeSongSeconds(std::vector<StartPoint*> points);

// False with a reason naming the first request that lies beyond the end of
// the show's music, or (in seconds) clearly before `start`. True when all lie
// within it, when the music cannot be read (the show then says so itself),
// and when `start` (-start, or null) lies beyond the end itself (it is
// refused in its own words).
bool CheckFramesInSong(const std::vector<FrameRequest>& frames, const FrameRequest* start, unsigned fpsNumerator,
                       unsigned fpsDenominator, std::string* error);

// False with a reason when -start lies beyond the end of the show's music,
// before a single frame is replayed towards it. True when it lies within it,
// and when the music cannot be read.
bool CheckStartInSong(const FrameRequest& start, unsigned fpsNumerator, unsigned fpsDenominator, std::string* error);
