#include "app/capture_song.h"

#include <libopenmpt/libopenmpt.h>

#include <cstdint>

#include "engine/engine.h"
#include "engine/packed_module.h"
#include "vfs/xfile.h"

double ProbeSongSeconds(std::vector<StartPoint*> points) {
  int handle = XF_Open(MusicFileName);
  if (handle == 0) return 0.0;
  double seconds = 0.0;
  int size = XF_SeekFromEnd(handle, 0) ? XF_Tell(handle) : 0;
  std::vector<std::uint8_t> file(static_cast<std::size_t>(size > 0 ? size : 0));
  if (size > 0 && XF_Seek(handle, 0) && XF_Read(file.data(), static_cast<unsigned>(size), handle)) {
    std::vector<std::uint8_t> module;
    if (UnpackModule(file.data(), file.size(), &module) >= 0) {
      openmpt_module* mod = openmpt_module_create_from_memory2(module.data(), module.size(), nullptr, nullptr,
                                                               nullptr, nullptr, nullptr, nullptr, nullptr);
      if (mod != nullptr) {
        seconds = openmpt_module_get_duration_seconds(mod);
        for (StartPoint* point : points) {
          if (!point->byPosition) continue;
          const double at = openmpt_module_set_position_order_row(mod, point->position >> 16, point->position & 0xFFFF);
          if (at > 0.0) point->seconds = at;
        }
        openmpt_module_destroy(mod);
      }
    }
  }
  XF_Close(handle);
  return seconds;
}

