#pragma once
// Reduces a true-colour picture to a palette by median cut (Heckbert 1982):
// the picture's distinct colours start in one box; the box with the widest
// channel range is split at the weighted median of that channel, until there
// are as many boxes as palette entries or no box holds two colours. Each
// palette entry is the pixel-weighted mean of its box, and each pixel takes
// the entry of the box its colour fell into.
//
// A picture with no more distinct colours than entries keeps every colour
// exactly. The result is the same on every run.
#include <cstdint>
#include <vector>

struct Rgb8 {
  std::uint8_t r = 0, g = 0, b = 0;
};
inline bool operator==(const Rgb8& x, const Rgb8& y) { return x.r == y.r && x.g == y.g && x.b == y.b; }

struct IndexedPicture {
  std::vector<Rgb8> palette;          // 1..maxColours entries (none for no pixels)
  std::vector<std::uint8_t> indices;  // one per pixel, into palette
};

// `maxColours` is 1..256.
IndexedPicture MedianCut(const std::vector<Rgb8>& pixels, int maxColours);
