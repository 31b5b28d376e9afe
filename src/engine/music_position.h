#pragma once
// The music position as the show reads it from the audio library.
#include <cstdint>

#include "demo/effect.h"

// Order in the low 16 bits and row in the high 16 bits (as the audio library
// gives them) become order high, row low; all ones stays -1.
constexpr MusicPosition SwapPositionHalves(std::uint32_t raw) {
  return static_cast<MusicPosition>((raw >> 16) | ((raw & 0xFFFFu) << 16));
}
