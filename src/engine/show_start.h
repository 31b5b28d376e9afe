#pragma once
// Starting the show part-way through (-start): the music begins at a later
// point, and the timeline stands there in the state a run from the beginning
// has reached.
//
// That state depends on the timeline's whole past: the fades, the cue steps
// its effects take one per update, phases summed from each update's time
// step, ripple bumps stepped once per update, the shared random generator,
// textures released when an effect ends, and the GL state that drawing leaves
// behind for later frames (the logo's circles take the colour its fade-in
// left current). Nothing short of replaying that past gives it, so every frame
// before the point is replayed through the timeline's Update and Draw, with
// the time and music position a run from the beginning hands it; the caller
// keeps the drawing out of the picture (an empty scissor box: the vertices are
// still processed, no pixel is touched). The frames are those of a capture at a fixed rate
// (frame n at n / fps seconds, the -fps of a capture): a capture at that rate
// sees exactly these pairs, so its frame at the point is the frame a capture
// from the beginning draws there. A real-time run has no fixed frames and is
// brought forward as a capture at that rate would be.
//
// The positions come from a SongCursor: the audio library's own channel,
// rendered offline (a capture: its sound then goes on from exactly there), or
// a private decoder of the song (real time: the channel is then started at
// the sample the cursor stopped at).
#include <cstdint>
#include <memory>
#include <string>

#include "demo/effect.h"
#include "platform/audio_library.h"

// A point of the show: seconds from its start, or a music position.
struct StartPoint {
  bool byPosition = false;
  double seconds = 0.0;        // when !byPosition; 0 or more
  MusicPosition position = 0;  // order << 16 | row, when byPosition
};

// "12.5 s" or "10:16" (order:row), for messages.
std::string DescribePoint(const StartPoint& point);

// Whether a frame at `seconds` that reads `position` has reached the point:
// the position is at or past it, or the time is (within 1e-9 s, the rule of
// the capture's -frames).
bool PointReached(const StartPoint& point, MusicPosition position, double seconds);

// Frame n at numerator / denominator frames a second: its time in seconds as
// a double (n x denominator / numerator), and as the frame timer reads it
// from a counter of `numerator` ticks a second that moves `denominator` ticks
// a frame (the capture's virtual counter) and started at 0.
double FrameSeconds(std::uint64_t frame, unsigned numerator, unsigned denominator);
float FrameTimerSeconds(std::uint64_t frame, unsigned numerator, unsigned denominator);

// The music as a run from the beginning hears it, frame by frame.
class SongCursor {
 public:
  virtual ~SongCursor() = default;
  // The position a frame reads now (order << 16 | row).
  virtual MusicPosition Heard() = 0;
  // False once the song's last sample has been heard.
  virtual bool Playing() = 0;
  // Renders `frames` audio frames and throws them away. False when that
  // cannot be done.
  virtual bool Advance(std::uint32_t frames) = 0;
  // Audio frames a second.
  virtual std::uint32_t Rate() const = 0;
};

// The audio library's channel, with offline output (audio_offline.h).
std::unique_ptr<SongCursor> MakeChannelCursor(HMUSIC handle);
// A private decoder of the packed music file `fileName` at `rate`, apart from
// the library's channels and output. Null with a one-line reason when the
// file cannot be read or the module is refused.
std::unique_ptr<SongCursor> MakeDecoderCursor(const char* fileName, std::uint32_t rate, std::string* error);

struct CatchUp {
  std::uint64_t frame = 0;        // the first frame to draw: the first that reaches the point
  std::uint64_t audioFrames = 0;  // audio frames of the song before it
  MusicPosition position = 0;     // what that frame reads
  // What the last replayed frame (frame - 1) read; -1 when frame is 0.
  MusicPosition lastPosition = -1;
  // The replay stopped because Escape, the window's close or a signal asked
  // the program to end (the message that asked is left queued).
  bool endRequested = false;
};

// Replays frames 0, 1, ... through timeline->Update(FrameTimerSeconds(n),
// cursor's position), timeline->Draw() and glFinish up to the first frame that reaches
// `point`, which is not replayed; after each one the cursor advances by that
// frame's share of audio frames (AudioFramesForVideoFrame). False with a one-line reason when the
// song ends before the point (the timeline has then been brought to the end),
// or when the program is asked to end meanwhile: a signal is seen within a
// frame, Escape and the window's close within a tenth of a second.
bool CatchUpTo(const StartPoint& point, unsigned numerator, unsigned denominator, SongCursor* cursor,
               Effect* timeline, CatchUp* result, std::string* error);
