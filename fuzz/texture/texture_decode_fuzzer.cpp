// Fuzzes the texture loader's decoding path: any bytes, decoded as the
// effects ask for them (single level, mipmaps, colour index, computed alpha),
// must either fail cleanly or give an image of the promised size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "texture/png_decode.h"

namespace {

void Check(const TextureImage& image) {
  // Touch the first and last byte so the sanitizers see a short buffer.
  const std::size_t bytes = std::size_t(image.width) * image.height * image.components;
  if (bytes == 0 || image.pixels == nullptr) std::abort();
  volatile unsigned char first = image.pixels[0], last = image.pixels[bytes - 1];
  (void)first;
  (void)last;
  if (image.layout == TextureLayout::ColourIndex &&
      (image.paletteCount < 1 || image.paletteCount > 256))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  struct Variant { int level, alphaMode; bool keepPalette; double screenGamma; int maxSize; };
  static const Variant variants[] = {
      {0, -1, true, 4.4, 256},    // logo-like, colour index where possible
      {-1, -2, false, 2.2, 64},   // mipmaps, alpha kept, forced resampling
      {0, 7, false, 1.1, 2048},   // computed alpha
  };
  for (const Variant& v : variants) {
    PngDecodeRequest request;
    request.level = v.level;
    request.alphaMode = v.alphaMode;
    request.keepPalette = v.keepPalette;
    request.screenGamma = v.screenGamma;
    request.maxTextureSize = v.maxSize;
    TextureImage image;
    if (DecodePngTextureFromMemory(data, size, request, &image)) Check(image);
  }
  return 0;
}
