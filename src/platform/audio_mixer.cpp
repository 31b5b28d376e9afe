/*
 * Decodes music modules chunk by chunk, sums them as floats and turns the sum into 16-bit stereo,
 * while keeping enough history to say which row a listener hears at a given moment. Load opens a
 * module and puts it in a slot, Play rewinds it, and Render has Decode pull samples from the
 * channels that play. The shared clock is rendered_: Decode stamps marks and the end of a song
 * with it, and Position and State compare those stamps with the heard frame their caller passes
 * in. PlayFrom and Decode share scratch_, so calls must not overlap.
 */
#include "platform/audio_mixer.h"

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <sstream>
#include <string>

#include "platform/audio_codes.h"

namespace audio {

namespace {

enum class ModuleOpen { Ok, OutOfMemory, Refused };

// The one place a module is made from bytes, with the show's settings: the
// song stops at its end and plays once. libopenmpt's load messages are kept
// in `log` instead of reaching stderr; a refusal leaves the library's reason
// in `reason` when it is not null.
ModuleOpen OpenModule(const std::uint8_t* bytes, std::size_t size, std::unique_ptr<openmpt::module>* module,
                      std::string* reason) {
  std::ostringstream log;
  try {
    const std::map<std::string, std::string> controls{{"play.at_end", "stop"}};
    auto made = std::make_unique<openmpt::module>(bytes, size, log, controls);
    made->set_repeat_count(0);
    *module = std::move(made);
    return ModuleOpen::Ok;
  } catch (const std::bad_alloc&) {
    if (reason) *reason = "out of memory";
    return ModuleOpen::OutOfMemory;
  } catch (const std::exception& refused) {
    if (reason) *reason = refused.what();
  } catch (...) {
    if (reason) *reason = "refused";
  }
  // A refusal always carries some text, because callers read an empty reason as success.
  if (reason && reason->empty()) *reason = "refused";
  return ModuleOpen::Refused;
}

}  // namespace

bool CheckModule(const std::uint8_t* bytes, std::size_t size, std::string* reason) {
  std::unique_ptr<openmpt::module> module;
  return OpenModule(bytes, size, &module, reason) == ModuleOpen::Ok;
}

// With bufferStart 2048, bufferFrames 1024 and 300 frames elapsed the result is 1324; from 1024
// elapsed on it stays at 2048. During the first buffer (start 0) the subtraction would wrap below
// zero, so the result is 0 instead.
std::uint64_t EstimateHeardFrame(std::uint64_t bufferStart, std::uint32_t bufferFrames, std::uint64_t elapsedFrames) {
  std::uint64_t played = std::min<std::uint64_t>(bufferFrames, elapsedFrames);
  return bufferStart + played >= bufferFrames ? bufferStart + played - bufferFrames : 0;
}

struct Mixer::Channel {
  std::uint32_t handle = 0;
  std::vector<std::uint8_t> bytes;  // the caller's module, kept for the decoder's lifetime
  // Declared after bytes and so destroyed before them: the decoder never outlives its data.
  std::unique_ptr<openmpt::module> module;
  ChannelState state = ChannelState::Stopped;
  bool decodedToEnd = false;
  std::uint64_t endFrame = 0;  // device frame after the last sample, once decodedToEnd
  std::array<PositionMark, kMaxMarks> marks{};
  int firstMark = 0;
  int markCount = 0;

  void ClearMarks() { firstMark = markCount = 0; }

  // Appends to a ring whose marks must arrive in ascending frame order, since Position searches it
  // from the newest back. Chunks are shorter than most rows, so a repeat of the last row is
  // dropped and the first frame of the row stands. When full, the oldest mark gives way: with
  // firstMark 0 and 256 marks, firstMark becomes 1 and the new mark lands in index 0.
  void AddMark(std::uint64_t frame, std::uint32_t order, std::uint32_t row) {
    if (markCount > 0) {
      const PositionMark& last = marks[(firstMark + markCount - 1) % kMaxMarks];
      if (last.order == order && last.row == row) return;
    }
    if (markCount == kMaxMarks) {
      firstMark = (firstMark + 1) % kMaxMarks;
      --markCount;
    }
    marks[(firstMark + markCount) % kMaxMarks] = PositionMark{frame, order, row};
    ++markCount;
  }
};

Mixer::Mixer(std::uint32_t rate) : rate_(rate), scratch_(2 * kRenderChunkFrames) {}

// Defined here because Channel is an incomplete type in the header, and unique_ptr needs the full
// type to delete it.
Mixer::~Mixer() = default;

// The slot follows from the handle, as (18 - 1) % 16 = 1. Comparing the whole handle then rejects
// a stale one whose slot has since been given to another module.
Mixer::Channel* Mixer::Find(std::uint32_t handle) const {
  if (handle == 0) return nullptr;
  const std::unique_ptr<Channel>& slot = channels_[(handle - 1) % kMaxChannels];
  return slot && slot->handle == handle ? slot.get() : nullptr;
}

std::uint32_t Mixer::Load(const std::uint8_t* bytes, std::size_t size, int* error) {
  int free_slot = -1;
  for (int i = 0; i < kMaxChannels && free_slot < 0; ++i)
    if (!channels_[i]) free_slot = i;
  if (free_slot < 0) {
    *error = AudioErrorModuleMemory;
    return 0;
  }
  std::unique_ptr<Channel> channel;
  try {
    channel = std::make_unique<Channel>();
    channel->bytes.assign(bytes, bytes + size);
  } catch (const std::bad_alloc&) {
    *error = AudioErrorModuleMemory;
    lastLoadError_ = "out of memory";
    return 0;
  }
  // OpenModule writes a reason only on failure, so an older message must be cleared first.
  lastLoadError_.clear();
  switch (OpenModule(channel->bytes.data(), channel->bytes.size(), &channel->module, &lastLoadError_)) {
    case ModuleOpen::Ok: break;
    case ModuleOpen::OutOfMemory: *error = AudioErrorModuleMemory; return 0;
    case ModuleOpen::Refused: *error = AudioErrorModuleRefused; return 0;
  }
  // Handles are unique over a long run: slot + 1 + serial * slot count.
  std::uint32_t handle;
  // The first load into slot 0 gives 1, the next into slot 1 gives 1 + 1 + 16 = 18. After serial_
  // wraps the sum can hit 0 or AudioNoPosition, which callers take for failures, so those are
  // passed over.
  do {
    handle = static_cast<std::uint32_t>(free_slot) + 1 + kMaxChannels * serial_++;
  } while (handle == 0 || handle == AudioNoPosition);
  channel->handle = handle;
  channels_[free_slot] = std::move(channel);
  *error = AudioOk;
  return handle;
}

bool Mixer::Free(std::uint32_t handle) {
  if (!Find(handle)) return false;
  channels_[(handle - 1) % kMaxChannels].reset();
  return true;
}

// Rewinds from any state, also from a pause. If the module has to be reopened and that fails, the
// channel is left as it was. The device clock runs on, so old marks are cleared lest Position find
// them.
bool Mixer::Play(std::uint32_t handle) {
  Channel* channel = Find(handle);
  if (!channel) return false;
  // After the end a seek is not enough to make the decoder play again.
  if (channel->decodedToEnd) {
    std::unique_ptr<openmpt::module> fresh;
    if (OpenModule(channel->bytes.data(), channel->bytes.size(), &fresh, nullptr) != ModuleOpen::Ok) return false;
    channel->module = std::move(fresh);
  } else {
    channel->module->set_position_order_row(0, 0);
  }
  channel->decodedToEnd = false;
  channel->endFrame = 0;
  channel->ClearMarks();
  channel->state = ChannelState::Playing;
  return true;
}

bool Mixer::PlayFrom(std::uint32_t handle, std::uint64_t frame) {
  if (!Play(handle)) return false;
  Channel& channel = *Find(handle);
  // Skipping 300 frames reads 128, 128 and 44. rendered_ does not move, as none of this reaches
  // the output. A short read means the song is over; decodedToEnd then makes the next Play reopen
  // the module.
  for (std::uint64_t left = frame; left > 0;) {
    auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(kRenderChunkFrames, left));
    std::size_t got = channel.module->read_interleaved_stereo(static_cast<std::int32_t>(rate_), want, scratch_.data());
    left -= got;
    if (got < want) {
      channel.decodedToEnd = true;
      channel.state = ChannelState::Stopped;
      return false;
    }
  }
  // Marked at device frame 0, so that it is heard at once: the device may
  // still be playing what it took before this call.
  channel.AddMark(0, static_cast<std::uint32_t>(channel.module->get_current_order()),
                  static_cast<std::uint32_t>(channel.module->get_current_row()));
  return true;
}

bool Mixer::Stop(std::uint32_t handle) {
  Channel* channel = Find(handle);
  if (!channel) return false;
  channel->state = ChannelState::Stopped;
  return true;
}

// Render passes over a paused channel, so its decoder stands still and Resume goes on from the
// same sample.
bool Mixer::Pause(std::uint32_t handle) {
  Channel* channel = Find(handle);
  if (!channel || channel->state != ChannelState::Playing) return false;
  channel->state = ChannelState::Paused;
  return true;
}

bool Mixer::Resume(std::uint32_t handle) {
  Channel* channel = Find(handle);
  if (!channel || channel->state != ChannelState::Paused) return false;
  channel->state = ChannelState::Playing;
  return true;
}

bool Mixer::Position(std::uint32_t handle, std::uint64_t heard, std::uint32_t* order, std::uint32_t* row) const {
  const Channel* channel = Find(handle);
  if (!channel) return false;
  *order = 0;
  *row = 0;
  // With marks at 0, 5000 and 10000, a heard frame of 7000 gives the mark at 5000.
  for (int i = channel->markCount - 1; i >= 0; --i) {
    const PositionMark& mark = channel->marks[(channel->firstMark + i) % kMaxMarks];
    if (mark.frame <= heard) {
      *order = mark.order;
      *row = mark.row;
      break;
    }
  }
  return true;
}

bool Mixer::State(std::uint32_t handle, std::uint64_t heard, ChannelState* state) {
  Channel* channel = Find(handle);
  if (!channel) return false;
  // Decode runs ahead of the listener, so a song it has finished still counts as playing until
  // endFrame is heard. With endFrame 4100, frame 4099 reads Playing and 4100 Stopped.
  if (channel->state == ChannelState::Playing && channel->decodedToEnd && heard >= channel->endFrame)
    channel->state = ChannelState::Stopped;
  *state = channel->state;
  return true;
}

void Mixer::Decode(Channel& channel, std::uint32_t frames) {
  std::uint32_t done = 0;
  while (done < frames) {
    std::uint32_t want = std::min(kRenderChunkFrames, frames - done);
    auto order = static_cast<std::uint32_t>(channel.module->get_current_order());
    auto row = static_cast<std::uint32_t>(channel.module->get_current_row());
    std::size_t got = channel.module->read_interleaved_stereo(static_cast<std::int32_t>(rate_), want, scratch_.data());
    // rendered_ is still the start of this buffer, so adding done gives the chunk's own device
    // frame.
    if (got > 0) channel.AddMark(rendered_ + done, order, row);
    float* out = mix_.data() + 2 * done;
    for (std::size_t i = 0; i < 2 * got; ++i) out[i] += scratch_[i];
    done += static_cast<std::uint32_t>(got);
    if (got < want) {
      channel.decodedToEnd = true;
      // With rendered_ 4096 and reads of 128 and then 40 frames, the end is 4264. The rest of mix_
      // keeps what the other channels put there, or silence.
      channel.endFrame = rendered_ + done;
      return;
    }
  }
}

void Mixer::Render(std::int16_t* samples, std::uint32_t frames) {
  mix_.assign(2 * static_cast<std::size_t>(frames), 0.0f);
  for (std::unique_ptr<Channel>& channel : channels_)
    if (channel && channel->state == ChannelState::Playing && !channel->decodedToEnd) Decode(*channel, frames);
  for (std::size_t i = 0; i < mix_.size(); ++i) {
    float scaled = std::nearbyint(mix_[i] * 32768.0f);
    // Full scale 1.0 becomes 32768, one too many for 16 bits, and loud channels add up to more.
    // Clamping must come before the cast, which is undefined for values out of range.
    samples[i] = static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
  }
  // Advanced last, because Decode needs the old value, and also when nothing plays, so the clock
  // follows the output.
  rendered_ += frames;
}

}  // namespace audio
