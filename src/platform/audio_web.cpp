// What the page reads from the audio library while the show plays.
#include <emscripten.h>

#include "platform/audio_library.h"

// The position being heard of the music playing (order in the low 16 bits,
// row in the high 16), or AudioNoPosition while none plays (before the music
// starts, during a -start catch-up, after the end). The show plays one module
// at a time, so the first handle that plays is the one.
extern "C" EMSCRIPTEN_KEEPALIVE std::uint32_t grelbit_web_position() {
  for (HMUSIC handle = 1; handle <= 16; ++handle) {
    if (BASS_ChannelIsActive(handle) != AudioChannelPlaying) continue;
    const std::uint32_t position = BASS_ChannelGetPosition(handle);
    if (position != AudioNoPosition) return position;
  }
  return AudioNoPosition;
}
