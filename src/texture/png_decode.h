#pragma once
// PNG decoding for the texture loader, kept apart from OpenGL: bytes come in
// through a read callback, an image ready for upload comes out. The GL side
// (texture/texture.h) only uploads what this produces.
//
// What it does with a file, in the order the loader needs:
//   - gray and gray+alpha become RGB(A); 1/2/4-bit samples become 8 bits and
//     16-bit samples are scaled to 8 bits (rounded);
//   - alpha: dropped unless the alpha mode keeps it (-2); kept alpha includes
//     a transparency chunk (tRNS) on palette, gray and RGB files; computed
//     alpha modes replace any alpha by one made from the colour;
//   - a palette stays as one byte per index only when `keepPalette` is set,
//     the level is >= 0 and the alpha mode is -1; otherwise it is expanded;
//   - gamma: screen gamma as given, file gamma from gAMA or 1/2.2;
//   - the image is then resampled to powers of two no larger than
//     maxTextureSize.
//
// Limits: a file whose sides exceed 8192 pixels, or whose decoded image would
// exceed 64 MiB, fails before anything is allocated for it. Every failure
// (short read, bad CRC, bad palette, libpng error) returns false with nothing
// left allocated; the output image is then empty.
//
// The decoder prints nothing: libpng's errors and warnings are caught by
// handlers of ours and handed to the caller (PngDecodeNotes), who knows the
// file's name and says what happened.
#include <cstddef>
#include <memory>
#include <string>

// Fills `destination` with exactly `count` bytes; false on a short read.
using PngReadFunction = bool (*)(void* context, unsigned char* destination, std::size_t count);

constexpr int PngMaxSide = 8192;                                // pixels
constexpr std::size_t PngMaxImageBytes = std::size_t{64} << 20;  // decoded bytes

enum class TextureLayout { ColourIndex, RGB, RGBA };

struct PngDecodeRequest {
  int level = 0;              // >= 0 one level, -1 / -2 a mipmap chain
  int alphaMode = -1;         // -1, -2, -3 or 0..7
  bool keepPalette = false;   // the driver takes colour-index textures
  double screenGamma = 2.2;
  int maxTextureSize = 2048;  // sides after resampling, >= 1
};

struct TextureImage {
  int fileWidth = 0, fileHeight = 0, fileBitDepth = 0;  // as declared by the file
  int width = 0, height = 0;                            // after resampling
  TextureLayout layout = TextureLayout::RGB;
  int components = 0;                                   // bytes per pixel: 1, 3 or 4
  std::unique_ptr<unsigned char[]> pixels;              // width * height * components
  int paletteCount = 0;                                 // ColourIndex only
  unsigned char palette[256 * 3] = {};                  // RGB triples, gamma applied
};

// What a decode has to say, in a few words for a person.
struct PngDecodeNotes {
  std::string failure;  // why it failed, "" on success; libpng's own words start "libpng: "
  std::string warning;  // libpng's first warning ("libpng: ..."), or ""
};

// True when `signature` holds the 8 bytes that start every PNG file.
bool IsPngSignature(const unsigned char signature[8]);

// Decodes a PNG whose 8 signature bytes the caller has already read and
// checked, and prepares it for upload. False (image left empty) on any
// failure, including an invalid alpha mode or level. `notes`, when not null,
// receives why, and libpng's first warning either way.
bool DecodePngTexture(PngReadFunction read, void* context, const PngDecodeRequest& request,
                      TextureImage* image, PngDecodeNotes* notes = nullptr);

// The same from memory, signature included (tests, fuzzing, benchmarks).
bool DecodePngTextureFromMemory(const unsigned char* data, std::size_t size,
                                const PngDecodeRequest& request, TextureImage* image);
