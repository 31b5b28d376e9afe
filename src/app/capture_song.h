#pragma once
// What a capture needs to know of the song before it draws: its length, and
// when music positions are heard, for the progress line and for cutting a
// capture into parts (capture_jobs.h).
#include <vector>

#include "engine/show_start.h"

// The song's length in seconds from the packed music itself (found through
// the file system, vfs/xfile.h); 0 when it cannot be told. Each of `points`
// given by its music position gets the time it is heard at (unchanged when
// that cannot be told).
double ProbeSongSeconds(std::vector<StartPoint*> points);
