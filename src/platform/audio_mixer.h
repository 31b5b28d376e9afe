#pragma once
// The audio library's core, free of any device: a table of music channels
// decoded by libopenmpt and mixed into 16-bit stereo, one call per output
// buffer, whoever asks for it (the device callback or an offline render).
//
// Time is counted in output frames since the mixer was made ("device
// frames"). While decoding, each channel notes the device frame at which
// every new (order, row) begins; a position is then looked up at the frame
// being heard, which the caller supplies, so the position the program sees
// is the one in the listener's ears, not the one the decoder is ahead at.
// libopenmpt names order 0 again once the song has ended; the mark is taken
// before each read and kept only when that read rendered something, so
// that position is never noted.
//
// Not thread-safe: the library holds a lock around every call.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace audio {

constexpr std::uint32_t kRenderChunkFrames = 128;  // position resolution: 2.9 ms at 44.1 kHz
constexpr int kMaxChannels = 16;
constexpr int kMaxMarks = 256;  // row changes kept per channel; far more than a device buffer holds

enum class ChannelState { Stopped, Playing, Paused };

// True when libopenmpt takes `bytes` as a module with the settings the mixer
// plays it with, which is what the library's MusicLoad asks; otherwise false
// with libopenmpt's reason in `reason` (when not null). For tools that must
// accept only what the show can play.
bool CheckModule(const std::uint8_t* bytes, std::size_t size, std::string* reason);

struct PositionMark {
  std::uint64_t frame;  // device frame where the row's first sample lies
  std::uint32_t order;
  std::uint32_t row;
};

// The device frame being heard `elapsedFrames` after the device asked for
// the buffer that starts at `bufferStart`: the buffer before it is still
// queued, so the listener is at bufferStart - bufferFrames then and moves
// on in real time, but never past bufferStart (the device may be late).
std::uint64_t EstimateHeardFrame(std::uint64_t bufferStart, std::uint32_t bufferFrames, std::uint64_t elapsedFrames);

class Mixer {
 public:
  explicit Mixer(std::uint32_t rate);
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  std::uint32_t Rate() const { return rate_; }
  std::uint64_t RenderedFrames() const { return rendered_; }

  // A new stopped channel holding a copy of the bytes, or 0 with *error set
  // to one of the library's module codes.
  std::uint32_t Load(const std::uint8_t* bytes, std::size_t size, int* error);
  // Why the last Load failed, in libopenmpt's words; empty after a success.
  const std::string& LastLoadError() const { return lastLoadError_; }
  bool Free(std::uint32_t handle);

  // False for an unknown handle (Pause/Resume also when the state is wrong).
  bool Play(std::uint32_t handle);
  // Plays from `frame` frames into the song: the song is decoded up to there
  // and those samples are thrown away, so what follows sounds as it does in a
  // play from the beginning. Until the next row is heard, the position reads
  // the row at that frame. False for an unknown handle, and when the song ends
  // before `frame` (the channel is then stopped).
  bool PlayFrom(std::uint32_t handle, std::uint64_t frame);
  bool Stop(std::uint32_t handle);
  bool Pause(std::uint32_t handle);
  bool Resume(std::uint32_t handle);

  // The (order, row) heard at device frame `heard`; (0, 0) before the first
  // mark. False for an unknown handle.
  bool Position(std::uint32_t handle, std::uint64_t heard, std::uint32_t* order, std::uint32_t* row) const;

  // Playing until the channel's last sample lies before `heard`, then it
  // becomes Stopped. False for an unknown handle.
  bool State(std::uint32_t handle, std::uint64_t heard, ChannelState* state);

  // Mixes `frames` frames of every playing channel into `samples`
  // (interleaved stereo) and advances the device frame count.
  void Render(std::int16_t* samples, std::uint32_t frames);

 private:
  struct Channel;
  Channel* Find(std::uint32_t handle) const;
  void Decode(Channel& channel, std::uint32_t frames);

  std::uint32_t rate_;
  std::uint64_t rendered_ = 0;
  std::uint32_t serial_ = 0;
  std::string lastLoadError_;
  std::array<std::unique_ptr<Channel>, kMaxChannels> channels_;
  std::vector<float> scratch_;  // one chunk of one channel
  std::vector<float> mix_;      // the whole buffer being rendered
};

}  // namespace audio
