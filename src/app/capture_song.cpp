#include "app/capture_song.h"

#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "engine/engine.h"
#include "engine/packed_module.h"
#include "vfs/xfile.h"

namespace {

// The show's music as libopenmpt reads it, or null when it cannot be read.
// The caller destroys it.
openmpt_module* OpenSong() {
  int handle = XF_Open(MusicFileName);
  if (handle == 0) return nullptr;
  openmpt_module* mod = nullptr;
  int size = XF_SeekFromEnd(handle, 0) ? XF_Tell(handle) : 0;
  std::vector<std::uint8_t> file(static_cast<std::size_t>(size > 0 ? size : 0));
  if (size > 0 && XF_Seek(handle, 0) && XF_Read(file.data(), static_cast<unsigned>(size), handle)) {
    std::vector<std::uint8_t> module;
    if (UnpackModule(file.data(), file.size(), &module) >= 0) {
      mod = openmpt_module_create_from_memory2(module.data(), module.size(), nullptr, nullptr, nullptr, nullptr,
                                               nullptr, nullptr, nullptr);
    }
  }
  XF_Close(handle);
  return mod;
}

struct SongExtent {
  double seconds = 0.0;
  int lastPosition = 0;  // order << 16 | row of the last row of the last order
};

bool ReadSongExtent(SongExtent* extent) {
  openmpt_module* mod = OpenSong();
  if (mod == nullptr) return false;
  bool known = false;
  extent->seconds = openmpt_module_get_duration_seconds(mod);
  const int orders = openmpt_module_get_num_orders(mod);
  if (orders > 0) {
    const int pattern = openmpt_module_get_order_pattern(mod, orders - 1);
    const int rows = openmpt_module_get_pattern_num_rows(mod, pattern);
    extent->lastPosition = (orders - 1) << 16 | (rows > 0 ? rows - 1 : 0);
    known = true;
  }
  openmpt_module_destroy(mod);
  return known;
}

// Whether `request` lies clearly beyond the song's end. A seconds request is
// met by the first frame at or after it; one more frame's margin leaves the
// last frames' rounding to the run itself.
bool LiesBeyond(const FrameRequest& request, const SongExtent& extent, unsigned fpsNumerator,
                unsigned fpsDenominator) {
  const double frame = static_cast<double>(fpsDenominator) / fpsNumerator;
  return request.byPosition ? request.position > extent.lastPosition
                            : std::ceil(request.seconds / frame - 1e-9) * frame > extent.seconds + frame;
}

std::string BeyondTheEnd(const char* option, const FrameRequest& request, const SongExtent& extent) {
  char last[96];
  std::snprintf(last, sizeof last, "its last row is %d:%d, at %.2f s", extent.lastPosition >> 16,
                extent.lastPosition & 0xFFFF, extent.seconds);
  const StartPoint point{request.byPosition, request.seconds, request.position};
  return std::string(option) + " " + DescribePoint(point) + " lies beyond the end of the song (" + last + ")";
}

}  // namespace

double ProbeSongSeconds(std::vector<StartPoint*> points) {
  openmpt_module* mod = OpenSong();
  if (mod == nullptr) return 0.0;
  const double seconds = openmpt_module_get_duration_seconds(mod);
  for (StartPoint* point : points) {
    if (!point->byPosition) continue;
    const double at = openmpt_module_set_position_order_row(mod, point->position >> 16, point->position & 0xFFFF);
    if (at > 0.0) point->seconds = at;
  }
  openmpt_module_destroy(mod);
  return seconds;
}

bool CheckFramesInSong(const std::vector<FrameRequest>& frames, const FrameRequest* start, unsigned fpsNumerator,
                       unsigned fpsDenominator, std::string* error) {
  SongExtent extent;
  if (frames.empty() || !ReadSongExtent(&extent)) return true;
  // A -start beyond the end is refused by the start itself, in its words.
  if (start != nullptr && LiesBeyond(*start, extent, fpsNumerator, fpsDenominator)) return true;
  const double frame = static_cast<double>(fpsDenominator) / fpsNumerator;
  for (const FrameRequest& request : frames) {
    if (LiesBeyond(request, extent, fpsNumerator, fpsDenominator)) {
      *error = BeyondTheEnd("-frames", request, extent);
      return false;
    }
    // Seconds against seconds, a frame apart at least: clearly before the
    // start, and never drawn. (Nearer, and for music positions, the capture
    // itself tells once it has reached the start.)
    if (start != nullptr && !start->byPosition && !request.byPosition && request.seconds + frame < start->seconds) {
      const StartPoint point{false, request.seconds, 0};
      const StartPoint from{false, start->seconds, 0};
      *error = "-frames " + DescribePoint(point) + " lies before the -start point " + DescribePoint(from) +
               ": frames before it are never drawn";
      return false;
    }
  }
  return true;
}

bool CheckStartInSong(const FrameRequest& start, unsigned fpsNumerator, unsigned fpsDenominator, std::string* error) {
  SongExtent extent;
  if (!ReadSongExtent(&extent) || !LiesBeyond(start, extent, fpsNumerator, fpsDenominator)) return true;
  *error = BeyondTheEnd("-start", start, extent);
  return false;
}
