#pragma once
// The Windows picture files the executable's resources are compiled from,
// built in memory (little-endian, as Windows reads them):
//
//   .bmp  BITMAPFILEHEADER (14 bytes: "BM", file size, 0, offset of the
//         pixels) + BITMAPINFOHEADER (40 bytes) + 256 RGBQUAD palette
//         entries (blue, green, red, 0) + one byte per pixel, rows bottom-up,
//         each row padded to a multiple of 4 bytes.
//   .ico  ICONDIR (6 bytes: 0, type 1, count) + one 16-byte ICONDIRENTRY per
//         image (width and height with 0 meaning 256, colour count, 0,
//         planes 1, bits per pixel, byte size, offset) + the images. An image
//         is either a PNG file or a DIB: BITMAPINFOHEADER with twice the
//         height (the colour rows and the 1-bit transparency mask below
//         them), the palette for 8 bits, the colour rows bottom-up, then the
//         mask rows bottom-up, each row padded to 4 bytes.
#include <cstdint>
#include <vector>

#include "median_cut.h"

using Bytes = std::vector<std::uint8_t>;

// An 8-bit palette BMP file of width x height indices (rows top-down). The
// palette holds at most 256 entries; the file always has 256.
Bytes EncodeBmp8(int width, int height, const std::vector<Rgb8>& palette,
                 const std::vector<std::uint8_t>& indices);

// One picture of an icon file, square, every pixel opaque.
struct IconImage {
  int side = 0;      // pixels, 1..256
  int bits = 0;      // 8: a palette DIB; 32: a BGRA DIB, or a PNG when side is 256
  Bytes data;        // the DIB or PNG as stored in the file
};

// An 8-bit DIB of side x side indices (rows top-down).
IconImage IconDib8(int side, const std::vector<Rgb8>& palette, const std::vector<std::uint8_t>& indices);
// A 32-bit DIB of side x side pixels (rows top-down), alpha 255.
IconImage IconDib32(int side, const std::vector<Rgb8>& pixels);
// A PNG of side x side pixels (rows top-down), RGBA with alpha 255, as
// Windows stores its 256-pixel icons. An empty image if libpng refuses.
IconImage IconPng(int side, const std::vector<Rgb8>& pixels);

// The icon file holding `images` in the given order.
Bytes EncodeIco(const std::vector<IconImage>& images);
