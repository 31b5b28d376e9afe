/*
 * Decodes BMP and ICO bytes into DecodedPicture, rejecting departures from the expected layout
 * with a message that says what was wrong. ReadBmp8 checks the file header and passes the rest to
 * ReadDib. For icons, ReadIcoDirectory comes first and bounds each entry; ReadIcoImage then picks
 * ReadPng or ReadDib by the image's first bytes and compares the result with the entry. Both
 * decoders deliver pixels top-down as RGB, and they append to parts of the picture, so it should
 * be passed in empty.
 */
#include "windows_picture_reader.h"

#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

// These little-endian reads do no bounds checks, so callers compare sizes first. The bytes 0x28,
// 0x00 read as 40.
std::uint32_t U16(const FileBytes& b, std::size_t at) { return b[at] | b[at + 1] << 8; }
std::uint32_t U32(const FileBytes& b, std::size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }
std::int32_t S32(const FileBytes& b, std::size_t at) { return std::int32_t(U32(b, at)); }

// Bytes per row, padded to a multiple of 4: width 3 at 8 bits is (24 + 31) / 32 * 4 = 4, and a
// 48-pixel mask row at 1 bit is 8.
std::size_t Stride(int width, int bits) { return (std::size_t(width) * bits + 31) / 32 * 4; }

// A DIB whose BITMAPINFOHEADER starts at `at` and whose bytes end at `end`.
// An icon image's header gives twice the picture's height (the colour rows,
// then the mask rows); a BMP file's pixels start at `pixelsAt`.
AssertionResult ReadDib(const FileBytes& b, std::size_t at, std::size_t end, bool icon, std::size_t pixelsAt,
                        DecodedPicture* picture) {
  // This must precede the field reads below, which reach up to 36 bytes into the header.
  if (end > b.size() || at + 40 > end) return AssertionFailure() << "the bitmap header runs past its bytes";
  if (U32(b, at) != 40) return AssertionFailure() << "header size " << U32(b, at) << ", not 40";
  const int width = S32(b, at + 4), storedHeight = S32(b, at + 8);
  const int bits = int(U16(b, at + 14));
  if (U16(b, at + 12) != 1 || U32(b, at + 16) != 0)
    return AssertionFailure() << "planes " << U16(b, at + 12) << ", compression " << U32(b, at + 16);
  // The height is read as signed, so a negative one, which marks a top-down bitmap, is refused and
  // the row loop can assume bottom-up storage.
  if (width <= 0 || storedHeight <= 0 || (bits != 8 && bits != 32))
    return AssertionFailure() << width << " x " << storedHeight << " at " << bits << " bits";
  const int height = icon ? storedHeight / 2 : storedHeight;
  // Only square icons pass: a width of 48 needs a stored height of 96, for 48 colour rows and 48
  // mask rows.
  if (icon && storedHeight != 2 * width) return AssertionFailure() << "icon height " << storedHeight << " for width " << width;
  if (icon && (U32(b, at + 24) != 0 || U32(b, at + 28) != 0)) return AssertionFailure() << "icon resolution not 0";
  picture->width = width;
  picture->height = height;
  picture->bits = bits;
  std::size_t p = at + 40;
  if (bits == 8) {
    // A count of 0 stands for the full 256 entries.
    const std::uint32_t used = U32(b, at + 32) == 0 ? 256 : U32(b, at + 32);
    if (used > 256 || p + used * 4 > end) return AssertionFailure() << used << " palette entries";
    // Entries are stored as blue, green, red and an unused byte, hence the reversed order.
    for (std::uint32_t i = 0; i < used; ++i, p += 4) picture->palette.push_back(Rgb8{b[p + 2], b[p + 1], b[p]});
  }
  // In an icon the pixels directly follow the header and palette, so p is already right.
  if (!icon) p = pixelsAt;
  const std::size_t stride = Stride(width, bits), maskStride = Stride(width, 1);
  // This one check covers both the pixel loop and the mask loop. A 3 x 3 icon at 8 bits needs 4 *
  // 3 colour bytes and 4 * 3 mask bytes, 24 in all.
  const std::size_t needed = stride * height + (icon ? maskStride * height : 0);
  if (p + needed > end) return AssertionFailure() << "the pixels need " << needed << " bytes, " << end - p << " left";
  picture->pixels.resize(std::size_t(width) * height);
  if (bits == 8) picture->indices.resize(picture->pixels.size());
  for (int row = 0; row < height; ++row) {
    const int y = height - 1 - row;  // rows are stored bottom-up
    for (int x = 0; x < width; ++x) {
      const std::size_t i = std::size_t(y) * width + x;
      if (bits == 8) {
        const std::uint8_t index = b[p + row * stride + x];
        // The palette may have fewer than 256 entries, so an index byte can point past it.
        if (index >= picture->palette.size()) return AssertionFailure() << "index " << int(index) << " past the palette";
        picture->indices[i] = index;
        picture->pixels[i] = picture->palette[index];
      } else {
        const std::uint8_t* px = &b[p + row * stride + std::size_t(x) * 4];
        if (px[3] != 255) return AssertionFailure() << "alpha " << int(px[3]) << " at " << x << ", " << y;
        picture->pixels[i] = Rgb8{px[2], px[1], px[0]};
      }
    }
  }
  // A set mask bit would make its pixel transparent. Whole rows are compared, so the padding bits
  // have to be 0 too.
  if (icon) {
    const std::size_t mask = p + stride * height;
    for (std::size_t i = 0; i < maskStride * height; ++i)
      if (b[mask + i] != 0) return AssertionFailure() << "the mask makes pixels transparent";
  }
  return AssertionSuccess();
}

// Read position for libpng's callback; it borrows the file's bytes and stops at the end of one
// image, not of the file.
struct PngSource {
  const FileBytes* bytes;
  std::size_t at, end;
};

void ReadFromSource(png_structp png, png_bytep out, png_size_t length) {
  PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
  // png_error does not return: it jumps to the setjmp in ReadPng, so the copy below is never
  // reached with too few bytes.
  if (source->at + length > source->end) png_error(png, "short");
  std::memcpy(out, source->bytes->data() + source->at, length);
  source->at += length;
}

AssertionResult ReadPng(const FileBytes& b, std::size_t at, std::size_t end, DecodedPicture* picture) {
  PngSource source{&b, at, end};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return AssertionFailure() << "libpng cannot read the PNG";
  }
  png_set_read_fn(png, &source, ReadFromSource);
  png_read_info(png, info);
  const int width = int(png_get_image_width(png, info)), height = int(png_get_image_height(png, info));
  const int type = png_get_color_type(png, info), depth = png_get_bit_depth(png, info);
  // The pixel loop takes 4 bytes per pixel, so other formats are turned away before a row is read.
  // This return bypasses the setjmp branch and has to free the libpng structs itself.
  if (type != PNG_COLOR_TYPE_RGB_ALPHA || depth != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    return AssertionFailure() << "PNG colour type " << type << " at " << depth << " bits, not 8-bit RGBA";
  }
  std::vector<std::uint8_t> row(std::size_t(width) * 4);
  picture->width = width;
  picture->height = height;
  picture->bits = 32;
  // Transparency is only noted in the loop and reported after the structs are freed, so the
  // picture is already filled when that failure returns.
  bool opaque = true;
  for (int y = 0; y < height; ++y) {
    png_read_row(png, row.data(), nullptr);
    for (int x = 0; x < width; ++x) {
      picture->pixels.push_back(Rgb8{row[x * 4], row[x * 4 + 1], row[x * 4 + 2]});
      opaque = opaque && row[x * 4 + 3] == 255;
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (!opaque) return AssertionFailure() << "the PNG has transparent pixels";
  return AssertionSuccess();
}

}  // namespace

// A file that cannot be opened gives an empty vector, which the size checks in ReadBmp8 and
// ReadIcoDirectory then refuse.
FileBytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return FileBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

AssertionResult ReadBmp8(const FileBytes& b, DecodedPicture* picture) {
  if (b.size() < 14 + 40 || b[0] != 'B' || b[1] != 'M') return AssertionFailure() << "no BMP file header";
  if (U32(b, 2) != b.size()) return AssertionFailure() << "the header says " << U32(b, 2) << " bytes, the file has " << b.size();
  // The info header follows the 14-byte file header, whose field at 10 holds the offset of the
  // pixels.
  const AssertionResult read = ReadDib(b, 14, b.size(), false, U32(b, 10), picture);
  if (!read) return read;
  // ReadDib also accepts 32 bits, so the depth is checked here.
  if (picture->bits != 8) return AssertionFailure() << picture->bits << " bits per pixel, not 8";
  return AssertionSuccess();
}

AssertionResult ReadIcoDirectory(const FileBytes& b, std::vector<IcoEntry>* entries) {
  if (b.size() < 6 || U16(b, 0) != 0 || U16(b, 2) != 1) return AssertionFailure() << "no icon directory";
  const std::size_t count = U16(b, 4);
  // The directory is 6 bytes plus 16 per entry: three entries take 54, which is also the lowest
  // offset an image may have below.
  if (6 + 16 * count > b.size()) return AssertionFailure() << count << " entries do not fit";
  for (std::size_t n = 0; n < count; ++n) {
    const std::size_t at = 6 + 16 * n;
    IcoEntry e;
    // A side of 256 does not fit in one byte and is stored as 0.
    e.width = b[at] == 0 ? 256 : b[at];
    e.height = b[at + 1] == 0 ? 256 : b[at + 1];
    e.colourCount = b[at + 2];
    e.planes = int(U16(b, at + 4));
    e.bits = int(U16(b, at + 6));
    e.size = U32(b, at + 8);
    e.offset = U32(b, at + 12);
    // ReadIcoImage relies on this check when it looks at the first bytes of an image. Entries
    // before a bad one stay in the output.
    if (std::size_t(e.offset) + e.size > b.size() || e.offset < 6 + 16 * count)
      return AssertionFailure() << "entry " << n << " lies outside the file";
    entries->push_back(e);
  }
  return AssertionSuccess();
}

AssertionResult ReadIcoImage(const FileBytes& b, const IcoEntry& e, DecodedPicture* picture) {
  static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const std::size_t end = std::size_t(e.offset) + e.size;
  // The size test keeps the comparison inside the image. A bitmap cannot be taken for a PNG, as
  // its header starts with the byte 40, not 0x89.
  AssertionResult read = e.size >= 8 && std::memcmp(&b[e.offset], signature, 8) == 0
                             ? ReadPng(b, e.offset, end, picture)
                             : ReadDib(b, e.offset, end, true, 0, picture);
  if (!read) return read;
  if (picture->width != e.width || picture->height != e.height || picture->bits != e.bits)
    return AssertionFailure() << "the directory says " << e.width << " x " << e.height << " at " << e.bits
                              << " bits, the image is " << picture->width << " x " << picture->height << " at "
                              << picture->bits;
  return AssertionSuccess();
}
