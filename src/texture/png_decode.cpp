#include "texture/png_decode.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include "texture/texture_image.h"

// libpng reports errors by longjmp to the recovery point set in DecodeRows.
// Everything that must be freed on that path lives in a DecodeState owned by
// the caller, so the jump skips no destructor; DecodeRows itself keeps no
// object with one. libpng's error and warning texts go to handlers of ours,
// which keep them in the DecodeState (plain character buffers, nothing that
// the jump could leave half-made) instead of printing them.

namespace {

constexpr double DefaultFileGamma = 1.0 / 2.2;  // files without gAMA

struct ReadSource {
  PngReadFunction read;
  void* context;
};

struct DecodeState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_infop endInfo = nullptr;
  unsigned char* pixels = nullptr;
  png_bytep* rows = nullptr;
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0;
  int channels = 0;
  bool colourIndex = false;
  int paletteCount = 0;
  unsigned char palette[256 * 3] = {};
  char failure[160] = "";  // why the decode stopped
  char warning[160] = "";  // libpng's first warning

  ~DecodeState() {
    delete[] rows;
    delete[] pixels;
    if (png != nullptr) png_destroy_read_struct(&png, &info, &endInfo);
  }
};

// Shared with the file-handle reader in texture.cpp through the callback:
// a short read becomes the libpng error "Read Error".
void PngReadFromHandle(png_structp png, png_bytep data, png_size_t length) {
  auto* source = static_cast<ReadSource*>(png_get_io_ptr(png));
  if (!source->read(source->context, data, length)) png_error(png, "Read Error");
}

// Records why the decode failed; returns false for the caller to return.
bool Fail(DecodeState* state, const char* why) {
  std::snprintf(state->failure, sizeof state->failure, "%s", why);
  return false;
}

[[noreturn]] void KeepPngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<DecodeState*>(png_get_error_ptr(png));
  std::snprintf(state->failure, sizeof state->failure, "libpng: %s", message);
  png_longjmp(png, 1);
}

void KeepPngWarning(png_structp png, png_const_charp message) {
  auto* state = static_cast<DecodeState*>(png_get_error_ptr(png));
  if (state->warning[0] == '\0') std::snprintf(state->warning, sizeof state->warning, "libpng: %s", message);
}

bool DecodeRows(ReadSource* source, const PngDecodeRequest& request, DecodeState* state) {
  // The read structure must match the library it runs against; the version
  // the program was built with is the one libpng 1.6 accepts.
  state->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state, KeepPngError, KeepPngWarning);
  if (state->png == nullptr) return Fail(state, "libpng could not start (out of memory)");
  state->info = png_create_info_struct(state->png);
  state->endInfo = png_create_info_struct(state->png);
  if (state->info == nullptr || state->endInfo == nullptr) return Fail(state, "out of memory");

  png_structp png = state->png;
  png_infop info = state->info;
  if (setjmp(png_jmpbuf(png))) return false;

  png_set_user_limits(png, PngMaxSide, PngMaxSide);
#ifdef GRELBIT_FUZZING
  // Mutated files almost never keep valid checksums; without this the fuzzer
  // would spend its time on CRC errors instead of reaching the decoder.
  png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#ifdef PNG_IGNORE_ADLER32
  png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
#endif
  png_set_read_fn(png, source, PngReadFromHandle);
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);

  int colourType = 0, interlace = 0;
  png_get_IHDR(png, info, &state->width, &state->height, &state->bitDepth, &colourType,
               &interlace, nullptr, nullptr);

  const bool keepAlpha = request.alphaMode == -2;
  const bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (state->bitDepth == 16) png_set_scale_16(png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(png);
  // Stripping also removes the alpha a transparency chunk would bring.
  if (!keepAlpha) png_set_strip_alpha(png);
  state->colourIndex = colourType == PNG_COLOR_TYPE_PALETTE && request.keepPalette &&
                       request.level >= 0 && request.alphaMode == -1;
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    if (state->colourIndex)
      png_set_packing(png);  // one byte per index, whatever the file's bit depth
    else
      png_set_expand(png);
  } else if (keepAlpha && hasTransparency) {
    png_set_tRNS_to_alpha(png);
  }

  double fileGamma = DefaultFileGamma;
  if (!png_get_gAMA(png, info, &fileGamma) || !(fileGamma > 0.0)) fileGamma = DefaultFileGamma;
  png_set_gamma(png, request.screenGamma, fileGamma);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);

  state->channels = png_get_channels(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  const int expectedChannels = state->colourIndex ? 1 : (keepAlpha ? 0 : 3);
  if (png_get_bit_depth(png, info) != 8 || (expectedChannels != 0 && state->channels != expectedChannels) ||
      (state->channels != 1 && state->channels != 3 && state->channels != 4) ||
      rowBytes != std::size_t{state->width} * state->channels)
    return Fail(state, "a pixel layout the loader does not take");
  if (state->width == 0 || state->height == 0 || state->width > PngMaxSide ||
      state->height > PngMaxSide)
    return Fail(state, "no side of the image may be 0 or more than 8192 pixels");
  if (rowBytes > PngMaxImageBytes / state->height) return Fail(state, "the image would take more than 64 MiB");

  state->pixels = new (std::nothrow) unsigned char[rowBytes * state->height];
  state->rows = new (std::nothrow) png_bytep[state->height];
  if (state->pixels == nullptr || state->rows == nullptr) return Fail(state, "out of memory");
  for (png_uint_32 i = 0; i < state->height; ++i) state->rows[i] = state->pixels + i * rowBytes;
  png_read_image(png, state->rows);

  if (state->colourIndex) {
    png_colorp palette = nullptr;
    int count = 0;
    if (!png_get_PLTE(png, info, &palette, &count) || count < 1 || count > 256)
      return Fail(state, "a palette image without a usable palette");
    state->paletteCount = count;
    for (int i = 0; i < count; ++i) {
      state->palette[3 * i + 0] = palette[i].red;
      state->palette[3 * i + 1] = palette[i].green;
      state->palette[3 * i + 2] = palette[i].blue;
    }
  }
  png_read_end(png, state->endInfo);
  return true;
}

struct MemorySource {
  const unsigned char* data;
  std::size_t remaining;
};

bool ReadFromMemory(void* context, unsigned char* destination, std::size_t count) {
  auto* memory = static_cast<MemorySource*>(context);
  if (count > memory->remaining) return false;
  std::memcpy(destination, memory->data, count);
  memory->data += count;
  memory->remaining -= count;
  return true;
}

}  // namespace

bool IsPngSignature(const unsigned char signature[8]) {
  return png_sig_cmp(signature, 0, 8) == 0;
}

bool DecodePngTexture(PngReadFunction read, void* context, const PngDecodeRequest& request,
                      TextureImage* image, PngDecodeNotes* notes) {
  *image = TextureImage{};
  if (notes != nullptr) *notes = PngDecodeNotes{};
  if (read == nullptr || request.level < -2 || !IsValidAlphaMode(request.alphaMode) ||
      request.maxTextureSize < 1 || !(request.screenGamma > 0.0)) {
    if (notes != nullptr) notes->failure = "an invalid level or alpha mode was asked for";
    return false;
  }

  ReadSource source{read, context};
  DecodeState state;
  const bool decoded = DecodeRows(&source, request, &state);
  if (notes != nullptr) {
    notes->failure = decoded ? "" : (state.failure[0] != '\0' ? state.failure : "the image could not be decoded");
    notes->warning = state.warning;
  }
  if (!decoded) return false;

  const int width = static_cast<int>(state.width);
  const int height = static_cast<int>(state.height);
  image->fileWidth = width;
  image->fileHeight = height;
  image->fileBitDepth = state.bitDepth;
  image->components = state.channels;
  image->layout = state.colourIndex      ? TextureLayout::ColourIndex
                  : state.channels == 4 ? TextureLayout::RGBA
                                        : TextureLayout::RGB;
  image->paletteCount = state.paletteCount;
  std::memcpy(image->palette, state.palette, sizeof image->palette);

  std::unique_ptr<unsigned char[]> pixels(state.pixels);
  state.pixels = nullptr;
  image->width = FitTextureSize(width, request.maxTextureSize);
  image->height = FitTextureSize(height, request.maxTextureSize);
  const std::size_t pixelCount = std::size_t(image->width) * std::size_t(image->height);
  if (image->width != width || image->height != height) {
    std::unique_ptr<unsigned char[]> resized(new (std::nothrow)
                                                 unsigned char[pixelCount * image->components]);
    if (!resized) {
      *image = TextureImage{};
      if (notes != nullptr) notes->failure = "out of memory";
      return false;
    }
    ResampleNearest(image->components, pixels.get(), width, height, resized.get(), image->width,
                    image->height);
    pixels = std::move(resized);
  }

  if (IsComputedAlphaMode(request.alphaMode)) {
    // The file's alpha was stripped and any palette expanded: the image is RGB.
    static const unsigned char colourKey[3] = {0, 0, 0};
    std::unique_ptr<unsigned char[]> rgba(new (std::nothrow) unsigned char[pixelCount * 4]);
    if (!rgba || image->components != 3) {
      *image = TextureImage{};
      if (notes != nullptr) notes->failure = !rgba ? "out of memory" : "a pixel layout the loader does not take";
      return false;
    }
    AddComputedAlpha(request.alphaMode, pixels.get(), pixelCount, rgba.get(), colourKey);
    pixels = std::move(rgba);
    image->components = 4;
    image->layout = TextureLayout::RGBA;
  }
  image->pixels = std::move(pixels);
  return true;
}

bool DecodePngTextureFromMemory(const unsigned char* data, std::size_t size,
                                const PngDecodeRequest& request, TextureImage* image) {
  *image = TextureImage{};
  if (data == nullptr || size < 8 || !IsPngSignature(data)) return false;
  MemorySource memory{data + 8, size - 8};
  return DecodePngTexture(ReadFromMemory, &memory, request, image);
}
