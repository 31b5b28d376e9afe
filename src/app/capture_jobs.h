#pragma once
// A capture to video in pieces: the stretch from -start (or the beginning)
// to -end (or the song's end) is cut by time, at frames, into N stretches;
// each is drawn and encoded by a process of its own (the show itself, run
// with -part -start A -end B), and the parts are joined without encoding the
// picture again (ffmpeg's concat demuxer). Each part's picture begins a
// closed group of pictures, so a cut needs nothing from before it.
//
// A part's sound is its exact stretch of the song's samples (the frames from
// A to B and their samples, as in a capture from the beginning); the parts'
// sound is laid end to end into one PCM stream of the whole, which is
// encoded once when it is muxed with the joined picture, so that no encoder
// delay or padding lands at a cut.
//
// The parts are kept in a folder beside FILE until the end; FILE appears
// only when the join succeeded. A part that fails, or a signal (Ctrl+C,
// SIGTERM, SIGHUP, SIGQUIT), ends every process and removes the parts.
// Progress is one line for all processes, as a single capture's.
//
// The same parts can be drawn elsewhere (scripts/render_farm.sh) and joined
// by the same ffmpeg commands.
#include <cstdint>
#include <memory>
#include <string>

#include "app/capture_options.h"
#include "app/capture_output.h"
#include "app/picture_options.h"

// Runs a capture of `settings` (jobs > 1, a video FILE) as that many
// processes of this program, given the process's own arguments. Returns the
// exit status.
int RunCaptureJobs(const CaptureSettings& settings, int argc, const char* const* argv);


// The sink of one part (-part): the picture piped to ffmpeg into FILE alone,
// with FILE's codec and a closed group of pictures, the sound into FILE.wav.
std::unique_ptr<CaptureSink> MakePartSink(const std::string& ffmpeg, const std::string& file, int width,
                                          int height, unsigned fpsNumerator, unsigned fpsDenominator,
                                          std::uint32_t audioRate);
