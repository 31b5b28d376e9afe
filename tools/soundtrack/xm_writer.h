#pragma once
// Serialises an XmModule into the bytes of an .xm file.
//
// Layout written (little-endian throughout):
//   60-byte preamble  "Extended Module: ", name[20], 0x1A, tracker[20], version 0x0104
//   276-byte header   size, song length, restart, channels, patterns,
//                     instruments, flags (1 = linear periods), speed, tempo,
//                     order table[256]
//   patterns          9-byte header, then packed cells (a flag byte with the
//                     high bit set says which of the five fields follow)
//   instruments       263-byte header with keymap and envelopes, one 40-byte
//                     sample header, then delta-coded 16-bit sample data
#include <cstdint>
#include <string>
#include <vector>

#include "xm_module.h"

namespace soundtrack {

// Returns true and fills `out` on success. On a module that XM cannot hold
// (channel count, order count, pattern rows, envelope points, a cell that
// names a missing instrument ...) returns false, sets `error` to one line
// saying what is wrong and leaves `out` empty.
bool WriteXm(const XmModule &module, std::vector<std::uint8_t> &out, std::string &error);

}  // namespace soundtrack
