/*
 * Builds 8-bit BMP and Windows icon files in memory by appending to a byte vector, so the order of
 * the Put calls is the layout of the file. The BMP encoder and the two DIB builders chain the same
 * small writers: info header, palette, then rows from the bottom up. The PNG builder instead lets
 * libpng append to the picture's vector through a callback. The icon encoder takes finished
 * pictures, because its directory has to state the byte size and offset of each before their data
 * follows.
 */
#include "windows_images.h"

#include <png.h>

#include <csetjmp>

namespace {

// Low byte first, and bits above the sixteenth are dropped: 0x1234 is stored as 34 12.
void Put16(Bytes* out, unsigned v) {
  out->push_back(std::uint8_t(v));
  out->push_back(std::uint8_t(v >> 8));
}

void Put32(Bytes* out, std::uint32_t v) {
  Put16(out, v & 0xFFFFu);
  Put16(out, v >> 16);
}

// Rounds the row's bits up to whole 32-bit words: 17 pixels of 8 bits are 136 bits, (136 + 31) /
// 32 = 5 words, so 20 bytes.
std::size_t RowBytes(int width, int bits) { return (std::size_t(width) * bits + 31) / 32 * 4; }

// BITMAPINFOHEADER, uncompressed. Icon pictures leave the resolution 0.
void PutInfoHeader(Bytes* out, int width, int storedHeight, int bits, std::uint32_t imageBytes,
                   std::uint32_t paletteEntries, std::uint32_t dotsPerMetre) {
  Put32(out, 40);
  Put32(out, std::uint32_t(width));
  Put32(out, std::uint32_t(storedHeight));
  Put16(out, 1);     // planes
  Put16(out, unsigned(bits));
  Put32(out, 0);     // BI_RGB
  Put32(out, imageBytes);
  Put32(out, dotsPerMetre);
  Put32(out, dotsPerMetre);
  Put32(out, paletteEntries);
  Put32(out, 0);     // all entries important
}

// Writes 1024 bytes whatever the palette's length, since the sizes and the pixel offset in the
// headers count 256 entries. Missing entries are filled with a default Rgb8.
void PutPalette256(Bytes* out, const std::vector<Rgb8>& palette) {
  for (std::size_t i = 0; i < 256; ++i) {
    const Rgb8 c = i < palette.size() ? palette[i] : Rgb8{};
    out->insert(out->end(), {c.b, c.g, c.r, 0});
  }
}

// Index rows bottom-up, each padded to 4 bytes.
void PutIndexRows(Bytes* out, int width, int height, const std::vector<std::uint8_t>& indices) {
  const std::size_t padding = RowBytes(width, 8) - std::size_t(width);
  for (int y = height - 1; y >= 0; --y) {
    const auto row = indices.begin() + std::ptrdiff_t(y) * width;
    out->insert(out->end(), row, row + width);
    out->insert(out->end(), padding, 0);
  }
}

// The 1-bit mask of an icon whose pixels are all opaque: all zero.
void PutOpaqueMask(Bytes* out, int side) { out->insert(out->end(), RowBytes(side, 1) * side, 0); }

// libpng hands over the encoded stream piece by piece; the io pointer is the vector that IconPng
// registers with png_set_write_fn.
void AppendToBytes(png_structp png, png_bytep data, png_size_t length) {
  Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

}  // namespace

Bytes EncodeBmp8(int width, int height, const std::vector<Rgb8>& palette,
                 const std::vector<std::uint8_t>& indices) {
  // 14 + 40 + 1024 = 1078 bytes, which is also the offset at which the pixels start.
  const std::uint32_t headers = 14 + 40 + 256 * 4;
  const std::uint32_t pixelBytes = std::uint32_t(RowBytes(width, 8) * height);
  Bytes out = {'B', 'M'};
  Put32(&out, headers + pixelBytes);
  Put32(&out, 0);  // two reserved words
  Put32(&out, headers);
  PutInfoHeader(&out, width, height, 8, pixelBytes, 256, 2835);  // 72 dots per inch
  PutPalette256(&out, palette);
  PutIndexRows(&out, width, height, indices);
  return out;
}

IconImage IconDib8(int side, const std::vector<Rgb8>& palette, const std::vector<std::uint8_t>& indices) {
  IconImage image{side, 8, {}};
  // Colour rows plus mask rows, each padded: a side of 16 gives 16 * 16 + 4 * 16 = 320 bytes.
  const std::size_t pixelBytes = RowBytes(side, 8) * side + RowBytes(side, 1) * side;
  PutInfoHeader(&image.data, side, 2 * side, 8, std::uint32_t(pixelBytes), 256, 0);
  PutPalette256(&image.data, palette);
  PutIndexRows(&image.data, side, side, indices);
  PutOpaqueMask(&image.data, side);
  return image;
}

IconImage IconDib32(int side, const std::vector<Rgb8>& pixels) {
  IconImage image{side, 32, {}};
  const std::size_t pixelBytes = RowBytes(side, 32) * side + RowBytes(side, 1) * side;
  PutInfoHeader(&image.data, side, 2 * side, 32, std::uint32_t(pixelBytes), 0, 0);
  // Four bytes per pixel make every row a multiple of 4 already, so no padding is written.
  for (int y = side - 1; y >= 0; --y)
    for (int x = 0; x < side; ++x) {
      const Rgb8& c = pixels[std::size_t(y) * side + x];
      image.data.insert(image.data.end(), {c.b, c.g, c.r, 255});
    }
  PutOpaqueMask(&image.data, side);
  return image;
}

IconImage IconPng(int side, const std::vector<Rgb8>& pixels) {
  IconImage image{side, 32, {}};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  Bytes row(std::size_t(side) * 4);
  // A null png leaves info null too, so png_jmpbuf is reached only with a valid struct. A later
  // libpng error jumps back here with a nonzero value, and the picture is returned with empty data
  // as the sign of failure.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    image.data.clear();
    return image;
  }
  png_set_write_fn(png, &image.data, AppendToBytes, nullptr);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const Rgb8& c = pixels[std::size_t(y) * side + x];
      std::uint8_t* p = &row[std::size_t(x) * 4];
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      p[3] = 255;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return image;
}

Bytes EncodeIco(const std::vector<IconImage>& images) {
  Bytes out;
  Put16(&out, 0);
  Put16(&out, 1);  // icon, not cursor
  Put16(&out, unsigned(images.size()));
  // The first picture follows the directory: with three pictures that is 6 + 16 * 3 = 54. Each
  // entry then moves the offset on by its own data size.
  std::uint32_t offset = std::uint32_t(6 + 16 * images.size());
  for (const IconImage& image : images) {
    const std::uint8_t side = std::uint8_t(image.side == 256 ? 0 : image.side);
    out.insert(out.end(), {side, side, 0, 0});  // colour count 0: 256 or more
    Put16(&out, 1);
    Put16(&out, unsigned(image.bits));
    Put32(&out, std::uint32_t(image.data.size()));
    Put32(&out, offset);
    offset += std::uint32_t(image.data.size());
  }
  // Must keep the order of the directory loop, or the offsets written there would point at the
  // wrong pictures.
  for (const IconImage& image : images) out.insert(out.end(), image.data.begin(), image.data.end());
  return out;
}
