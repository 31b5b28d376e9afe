#pragma once
// Reads .bmp and .ico files back for the tests, written from the file
// layouts alone (not from the writer), so that a writer fault shows up as a
// failure here instead of being read back the same wrong way.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "median_cut.h"

using FileBytes = std::vector<std::uint8_t>;

// The picture a file or an icon image holds, rows top-down.
struct DecodedPicture {
  int width = 0, height = 0, bits = 0;
  std::vector<Rgb8> palette;          // 8-bit pictures: the file's palette
  std::vector<std::uint8_t> indices;  // 8-bit pictures
  std::vector<Rgb8> pixels;           // every picture
  const Rgb8& at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

struct IcoEntry {
  int width = 0, height = 0;  // 256 where the file stores 0
  int colourCount = 0, planes = 0, bits = 0;
  std::uint32_t size = 0, offset = 0;
};

FileBytes ReadFileBytes(const std::string& path);

// An uncompressed 8-bit BMP file.
::testing::AssertionResult ReadBmp8(const FileBytes& file, DecodedPicture* picture);

// The icon directory, every entry checked to lie inside the file.
::testing::AssertionResult ReadIcoDirectory(const FileBytes& file, std::vector<IcoEntry>* entries);

// One icon image: an 8- or 32-bit DIB (its opaque mask checked) or a PNG.
::testing::AssertionResult ReadIcoImage(const FileBytes& file, const IcoEntry& entry, DecodedPicture* picture);
