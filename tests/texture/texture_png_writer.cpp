/*
 * Encodes a PngPicture with libpng into a byte vector, and patches or saves such bytes afterwards.
 * WritePng gives libpng a callback that appends to a local vector, so the disk is not touched
 * until WriteFile. To alter a finished picture, a caller finds a chunk with FindChunk, changes its
 * bytes and then calls FixChunkCrc, which has to come last because the checksum is computed from
 * the bytes as they then stand.
 */
#include "texture_png_writer.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>

namespace {

void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Given a null flush callback, libpng would use its own, which treats the io pointer as a FILE;
// here that pointer is a vector.
void NoFlush(png_structp) {}

int Channels(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    // Palette pictures land here: a pixel is one index, so one channel.
    default: return 1;
  }
}

}  // namespace

Bytes WritePng(const PngPicture& picture) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // A libpng error in the calls below jumps back here, and the caller gets an empty vector instead
  // of a partial file.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return Bytes{};
  }
  png_set_write_fn(png, &out, AppendToVector, NoFlush);
  png_set_IHDR(png, info, picture.width, picture.height, picture.bitDepth, picture.colourType,
               picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  // An incomplete triple at the end is dropped: 7 bytes give 2 entries.
  for (std::size_t i = 0; i + 2 < picture.palette.size(); i += 3)
    palette.push_back(png_color{picture.palette[i], picture.palette[i + 1], picture.palette[i + 2]});
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  // With a palette, the bytes are alphas for its entries in order. Otherwise they name one
  // transparent colour in big-endian 16-bit values: 0x12, 0x34 is grey 0x1234, and RGB needs six
  // bytes.
  if (!picture.transparency.empty()) {
    if (picture.colourType == PNG_COLOR_TYPE_PALETTE) {
      png_set_tRNS(png, info, picture.transparency.data(),
                   static_cast<int>(picture.transparency.size()), nullptr);
    } else {
      png_color_16 colour{};
      const Bytes& t = picture.transparency;
      colour.gray = static_cast<png_uint_16>(t.size() > 1 ? (t[0] << 8) | t[1] : 0);
      if (t.size() >= 6) {
        colour.red = static_cast<png_uint_16>((t[0] << 8) | t[1]);
        colour.green = static_cast<png_uint_16>((t[2] << 8) | t[3]);
        colour.blue = static_cast<png_uint_16>((t[4] << 8) | t[5]);
      }
      png_set_tRNS(png, info, nullptr, 0, &colour);
    }
  }
  if (picture.fileGamma > 0.0) png_set_gAMA(png, info, picture.fileGamma);
  png_write_info(png, info);
  // Rounded up to whole bytes: 10 grey pixels of 1 bit take (10 + 7) / 8 = 2 bytes.
  const std::size_t rowBytes =
      (std::size_t(picture.width) * Channels(picture.colourType) * picture.bitDepth + 7) / 8;
  std::vector<png_bytep> rows(picture.height);
  Bytes samples = picture.samples;
  // Short samples are filled up with zeros and surplus ones cut, so each row pointer below has a
  // full row behind it.
  samples.resize(rowBytes * picture.height);
  for (int y = 0; y < picture.height; ++y) rows[y] = samples.data() + y * rowBytes;
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

PngPicture Picture8(int width, int height, int colourType, const Bytes& samples) {
  PngPicture picture;
  picture.width = width;
  picture.height = height;
  picture.colourType = colourType;
  picture.samples = samples;
  return picture;
}

std::size_t FindChunk(const Bytes& png, const char type[4]) {
  std::size_t at = 8;
  while (at + 12 <= png.size()) {
    const std::uint32_t length = (std::uint32_t(png[at]) << 24) | (png[at + 1] << 16) |
                                 (png[at + 2] << 8) | png[at + 3];
    if (std::memcmp(&png[at + 4], type, 4) == 0) return at;
    // The 12 bytes are length, type and CRC: from a 13-byte IHDR at 8 the next chunk is at 8 + 12
    // + 13 = 33.
    at += 12 + std::size_t(length);
  }
  return std::string::npos;
}

void PutBigEndian32(Bytes* bytes, std::size_t offset, std::uint32_t value) {
  (*bytes)[offset] = static_cast<unsigned char>(value >> 24);
  (*bytes)[offset + 1] = static_cast<unsigned char>(value >> 16);
  (*bytes)[offset + 2] = static_cast<unsigned char>(value >> 8);
  (*bytes)[offset + 3] = static_cast<unsigned char>(value);
}

void FixChunkCrc(Bytes* png, std::size_t offset) {
  const Bytes& b = *png;
  const std::uint32_t length = (std::uint32_t(b[offset]) << 24) | (b[offset + 1] << 16) |
                               (b[offset + 2] << 8) | b[offset + 3];
  // The CRC covers the 4 type bytes and the data but not the length field, which must already be
  // right because it also locates the CRC.
  const uLong crc = crc32(0L, &b[offset + 4], 4 + length);
  PutBigEndian32(png, offset + 8 + length, static_cast<std::uint32_t>(crc));
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose comes first in the condition so that the file is closed even after a short write; it
  // can also report a failure of buffered data.
  return std::fclose(file) == 0 && written;
}
