#include "engine/show_start.h"

#include <chrono>
#include <cstdio>
#include <new>
#include <vector>

#include "engine/music_position.h"
#include "engine/packed_module.h"
#include "platform/audio_mixer.h"
#include "platform/audio_offline.h"
#include "platform/gl_api.h"
#include "platform/host.h"
#include "platform/system.h"
#include "vfs/xfile.h"

namespace {

// Borrows the handle and neither starts nor frees it. Advance works only while the library's
// output is offline, since AudioRenderOffline returns false otherwise.
class ChannelCursor : public SongCursor {
 public:
  explicit ChannelCursor(HMUSIC handle) : handle_(handle) {}
  // Order 10, row 16 arrives as 0x0010000A and leaves as 0x000A0010.
  MusicPosition Heard() override { return SwapPositionHalves(BASS_ChannelGetPosition(handle_)); }
  bool Playing() override { return BASS_ChannelIsActive(handle_) != 0; }
  bool Advance(std::uint32_t frames) override {
    // Two samples per frame, for stereo. The sound is discarded; rendering it is what moves the
    // song on.
    scratch_.resize(2 * static_cast<std::size_t>(frames));
    return frames == 0 || AudioRenderOffline(scratch_.data(), frames);
  }
  std::uint32_t Rate() const override { return AudioOutputRate(); }

 private:
  HMUSIC handle_;
  std::vector<std::int16_t> scratch_;
};

// The same mixer the library plays through, so that it notes the same
// positions at the same audio frames.
class DecoderCursor : public SongCursor {
 public:
  explicit DecoderCursor(std::uint32_t rate) : mixer_(rate) {}
  bool Open(const std::vector<std::uint8_t>& module, std::string* error) {
    int code = AudioOk;
    handle_ = mixer_.Load(module.data(), module.size(), &code);
    if (handle_ == 0) {
      *error = "the music was refused: " + mixer_.LastLoadError();
      return false;
    }
    return mixer_.Play(handle_);
  }
  MusicPosition Heard() override {
    std::uint32_t order = 0, row = 0;
    // Nothing is queued in a device here, so the last frame rendered is also the frame heard, as
    // in the library's offline output.
    mixer_.Position(handle_, mixer_.RenderedFrames(), &order, &row);
    return MakeMusicPosition(static_cast<int>(order), static_cast<int>(row));
  }
  bool Playing() override {
    audio::ChannelState state = audio::ChannelState::Stopped;
    return mixer_.State(handle_, mixer_.RenderedFrames(), &state) && state == audio::ChannelState::Playing;
  }
  bool Advance(std::uint32_t frames) override {
    scratch_.resize(2 * static_cast<std::size_t>(frames));
    if (frames > 0) mixer_.Render(scratch_.data(), frames);
    return true;
  }
  std::uint32_t Rate() const override { return mixer_.Rate(); }

 private:
  audio::Mixer mixer_;
  std::uint32_t handle_ = 0;
  std::vector<std::int16_t> scratch_;
};

// The module inside the packed music file, read through the file system.
bool ReadModule(const char* fileName, std::vector<std::uint8_t>* module, std::string* error) {
  const int handle = XF_Open(fileName);
  if (handle == 0) {
    *error = std::string("no music file ") + fileName;
    return false;
  }
  // After the seek to the end, the position is the file's size. A failed seek counts as an empty
  // file, which is reported as unreadable.
  const int size = XF_SeekFromEnd(handle, 0) ? XF_Tell(handle) : 0;
  std::vector<std::uint8_t> file(static_cast<std::size_t>(size > 0 ? size : 0));
  const bool read = size > 0 && XF_Seek(handle, 0) && XF_Read(file.data(), static_cast<unsigned>(size), handle);
  // Closed before the result is looked at, so both outcomes release the handle.
  XF_Close(handle);
  if (!read || UnpackModule(file.data(), file.size(), module) < 0) {
    *error = std::string("the music file ") + fileName + " cannot be read";
    return false;
  }
  return true;
}

std::string DescribePosition(MusicPosition position) {
  char text[32];
  // 655376 is 10 × 65536 + 16 and prints as "10:16".
  std::snprintf(text, sizeof text, "%d:%d", position >> 16, position & 0xFFFF);
  return text;
}

}  // namespace

std::string DescribePoint(const StartPoint& point) {
  if (point.byPosition) return DescribePosition(point.position);
  char text[32];
  std::snprintf(text, sizeof text, "%g s", point.seconds);
  return text;
}

bool PointReached(const StartPoint& point, MusicPosition position, double seconds) {
  // Order sits in the high bits, so a plain comparison follows the song: 11:0 (720896) is past
  // 10:16 (655376) although its row is lower. The small allowance keeps a time rounded just below
  // the point from costing one more frame.
  return point.byPosition ? position >= point.position : seconds + 1e-9 >= point.seconds;
}

double FrameSeconds(std::uint64_t frame, unsigned numerator, unsigned denominator) {
  // The conversion to double comes first, so no fraction is cut off: frame 600 at 60000/1001 is
  // 10.01 s.
  return static_cast<double>(frame) * denominator / numerator;
}

float FrameTimerSeconds(std::uint64_t frame, unsigned numerator, unsigned denominator) {
  // FrameTimer::Advance with a count difference of frame x denominator, a
  // frequency held as a float and a base time of 0.
  const long double elapsed = static_cast<long double>(frame * denominator);
  // The steps through float are deliberate: the timeline must get the same rounded times as in a
  // run from the beginning, or state summed from them would differ.
  const float frequency = static_cast<float>(numerator);
  const float base = 0.0f;
  return static_cast<float>(elapsed / static_cast<long double>(frequency) + base);
}

std::unique_ptr<SongCursor> MakeChannelCursor(HMUSIC handle) { return std::make_unique<ChannelCursor>(handle); }

std::unique_ptr<SongCursor> MakeDecoderCursor(const char* fileName, std::uint32_t rate, std::string* error) {
  std::vector<std::uint8_t> module;
  if (!ReadModule(fileName, &module, error)) return nullptr;
  auto cursor = std::make_unique<DecoderCursor>(rate);
  if (!cursor->Open(module, error)) return nullptr;
  return cursor;
}

bool CatchUpTo(const StartPoint& point, unsigned numerator, unsigned denominator, SongCursor* cursor,
               Effect* timeline, CatchUp* result, std::string* error) {
  *result = CatchUp{};
  const std::uint32_t rate = cursor->Rate();
  auto lastLook = std::chrono::steady_clock::now();
  for (std::uint64_t frame = 0;; ++frame) {
    // A late point takes a while (-fps 1000, a huge surface): Ctrl+C and
    // SIGTERM end it within a frame; Escape and the window's close, looked
    // for among the window's events, ten times a second.
    bool ended = sys::InterruptSignal() != 0;
    if (!ended && std::chrono::steady_clock::now() - lastLook >= std::chrono::milliseconds(100)) {
      lastLook = std::chrono::steady_clock::now();
      ended = sys::EndRequested();
    }
    if (ended) {
      result->endRequested = true;
      *error = "interrupted before the -start point " + DescribePoint(point) + " was reached";
      return false;
    }
    const MusicPosition heard = cursor->Heard();
    // A run from the beginning draws one frame after the last sound and
    // leaves it out of a capture: that frame is no point to start from.
    if (!cursor->Playing()) {
      char last[96] = "no music plays";
      if (frame > 0) {
        std::snprintf(last, sizeof last, "its last frame is %llu, at %.2f s and %s",
                      static_cast<unsigned long long>(frame - 1), FrameSeconds(frame - 1, numerator, denominator),
                      DescribePosition(result->lastPosition).c_str());
      }
      *error = "-start " + DescribePoint(point) + " lies beyond the end of the song (" + last + ")";
      return false;
    }
    if (PointReached(point, heard, FrameSeconds(frame, numerator, denominator))) {
      result->frame = frame;
      result->position = heard;
      return true;
    }
    timeline->Update(FrameTimerSeconds(frame, numerator, denominator), heard);
    timeline->Draw();
    // As the show's frame does. Unfinished, the renderer piles the replayed
    // frames into one ever larger batch, which costs three times as long.
    glFinish();
    // A late start runs through thousands of frames: a page must not freeze.
    host::GiveTurn();
    result->lastPosition = heard;
    const std::uint32_t share = AudioFramesForVideoFrame(rate, numerator, denominator, frame);
    if (!cursor->Advance(share)) {
      *error = "the music could not be rendered";
      return false;
    }
    result->audioFrames += share;
  }
}
