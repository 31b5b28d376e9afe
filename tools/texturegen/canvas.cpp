/*
 * Carries pictures from floating-point colours to a PNG on disk, and supplies the repeating noise
 * they are painted with. Colour channels are display values from 0 to 1. Encode squares them into
 * bytes, and ShownFromStored undoes that with a square root. WritePngFile does no colour
 * conversion on the samples, so it must get the size, kind and palette that Encode was given. The
 * noise is layered: Hash feeds Hash01, which fills the lattice of PeriodicNoise, which PeriodicFbm
 * sums over octaves.
 */
#include "canvas.h"

#include <png.h>

#include <cmath>
#include <cstdio>

Colour Rgb(float r, float g, float b, float a) { return Colour{r, g, b, a}; }
Colour Mix(const Colour& x, const Colour& y, float t) {
  return Colour{x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
                x.a + (y.a - x.a) * t};
}
// Alpha is left alone here, and Add keeps the alpha of its first argument. Neither clamps, so
// channels may pass 1 until Store cuts them.
Colour Scale(const Colour& c, float k) { return Colour{c.r * k, c.g * k, c.b * k, c.a}; }
Colour Add(const Colour& x, const Colour& y) { return Colour{x.r + y.r, x.g + y.g, x.b + y.b, x.a}; }
float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
// The edges may be given in falling order, which turns the ramp round: with e0 = 0.48 and e1 =
// 0.36, x = 0.36 gives 1 and x = 0.48 gives 0. Equal edges would divide by zero.
float SmoothStep(float e0, float e1, float x) {
  const float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

Canvas::Canvas(int w, int h, Colour fill) : width(w), height(h), pixels(std::size_t(w) * h, fill) {}

Colour Canvas::Sample(float x, float y, bool wrap) const {
  // Pixel centres lie at half-integers, so x = 0.5 returns column 0 unmixed. At x = 0 with wrap,
  // the last and first columns blend equally.
  x -= 0.5f;
  y -= 0.5f;
  const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  const float fx = x - x0, fy = y - y0;
  auto get = [&](int px, int py) {
    if (wrap) {
      // The remainder of a negative number is negative in C++, hence the added width: for width 8,
      // -1 becomes 7.
      px = ((px % width) + width) % width;
      py = ((py % height) + height) % height;
    } else {
      px = px < 0 ? 0 : (px >= width ? width - 1 : px);
      py = py < 0 ? 0 : (py >= height ? height - 1 : py);
    }
    return at(px, py);
  };
  return Mix(Mix(get(x0, y0), get(x0 + 1, y0), fx), Mix(get(x0, y0 + 1), get(x0 + 1, y0 + 1), fx),
             fy);
}

std::uint32_t Hash(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

float Hash01(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  // 24 bits fit a float exactly, so the result stays below 1. Converting all 32 bits could round
  // up to 1.
  return float(Hash(a, b, c) >> 8) / float(1u << 24);
}

float PeriodicNoise(float x, float y, int period, std::uint32_t seed) {
  const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  float fx = x - x0, fy = y - y0;
  // Easing the fractions flattens the slope at lattice points, which hides the grid's creases.
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  auto lattice = [&](int i, int j) {
    i = ((i % period) + period) % period;
    j = ((j % period) + period) % period;
    return Hash01(std::uint32_t(i), std::uint32_t(j), seed);
  };
  const float a = lattice(x0, y0), b = lattice(x0 + 1, y0);
  const float c = lattice(x0, y0 + 1), d = lattice(x0 + 1, y0 + 1);
  return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

float PeriodicFbm(float x, float y, int period, int octaves, std::uint32_t seed) {
  float sum = 0, amplitude = 0.5f, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amplitude * PeriodicNoise(x, y, period, seed + 101u * o);
    norm += amplitude;
    // Coordinates and period double together, so each octave still repeats over the caller's
    // original period. The new seed keeps octaves from being copies of each other.
    x *= 2;
    y *= 2;
    period *= 2;
    amplitude *= 0.5f;
  }
  // Dividing by the summed amplitudes, 0.875 for three octaves, keeps the range of a single
  // octave. At least one octave is needed.
  return sum / norm;
}

namespace {

// 4x4 ordered dither, centred on zero, in units of one stored step.
float Dither(int x, int y) {
  static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  // Runs from -0.46875 to 0.46875. Staying under half a step means exact values, such as black and
  // white, are never dithered away.
  return (bayer[y & 3][x & 3] + 0.5f) / 16.0f - 0.5f;
}

std::uint8_t Store(float display, float dither) {
  const float v = Clamp01(display);
  // A display value of 0.5 becomes 63.75, which dithering turns into 63 or 64 depending on the
  // pixel.
  const float s = v * v * 255.0f + dither;
  const int q = int(std::lround(s));
  return std::uint8_t(q < 0 ? 0 : (q > 255 ? 255 : q));
}

}  // namespace

float ShownFromStored(std::uint8_t stored) { return std::sqrt(stored / 255.0f); }

std::vector<std::uint8_t> Encode(const Canvas& canvas, PngKind kind,
                                 const std::vector<Colour>& palette) {
  std::vector<std::uint8_t> out;
  for (int y = 0; y < canvas.height; ++y)
    for (int x = 0; x < canvas.width; ++x) {
      const Colour& c = canvas.at(x, y);
      // One offset serves all channels of a pixel, so neutral greys stay neutral.
      const float d = Dither(x, y);
      switch (kind) {
        case PngKind::Gray:
          out.push_back(Store(0.299f * c.r + 0.587f * c.g + 0.114f * c.b, d));
          break;
        case PngKind::RGB:
          out.push_back(Store(c.r, d));
          out.push_back(Store(c.g, d));
          out.push_back(Store(c.b, d));
          break;
        case PngKind::RGBA:
          out.push_back(Store(c.r, d));
          out.push_back(Store(c.g, d));
          out.push_back(Store(c.b, d));
          // Alpha is not gamma-corrected by the loader: store it linearly.
          out.push_back(std::uint8_t(std::lround(Clamp01(c.a) * 255.0f)));
          break;
        case PngKind::Palette: {
          // Indices are not dithered. Ties go to the lower index, and an empty palette yields 0.
          std::size_t best = 0;
          float bestDistance = 1e30f;
          for (std::size_t i = 0; i < palette.size(); ++i) {
            const float dr = palette[i].r - c.r, dg = palette[i].g - c.g, db = palette[i].b - c.b;
            const float distance = 0.3f * dr * dr + 0.59f * dg * dg + 0.11f * db * db;
            if (distance < bestDistance) {
              bestDistance = distance;
              best = i;
            }
          }
          out.push_back(std::uint8_t(best));
          break;
        }
      }
    }
  return out;
}

bool WritePngFile(const std::string& path, int width, int height, PngKind kind,
                  const std::vector<std::uint8_t>& samples, const std::vector<Colour>& palette) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by jumping back to this setjmp, which then returns nonzero and takes the
  // cleanup branch.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_compression_level(png, 9);
  int colourType = PNG_COLOR_TYPE_RGB, channels = 3, bitDepth = 8;
  switch (kind) {
    case PngKind::Gray: colourType = PNG_COLOR_TYPE_GRAY; channels = 1; break;
    case PngKind::RGB: break;
    case PngKind::RGBA: colourType = PNG_COLOR_TYPE_RGB_ALPHA; channels = 4; break;
    case PngKind::Palette:
      colourType = PNG_COLOR_TYPE_PALETTE;
      channels = 1;
      bitDepth = palette.size() <= 16 ? 4 : 8;
      break;
  }
  png_set_IHDR(png, info, width, height, bitDepth, colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> entries;
  // No dither here: a palette entry has no pixel position.
  for (const Colour& c : palette)
    entries.push_back(png_color{Store(c.r, 0), Store(c.g, 0), Store(c.b, 0)});
  if (kind == PngKind::Palette) png_set_PLTE(png, info, entries.data(), int(entries.size()));
  png_write_info(png, info);
  // Samples hold one byte per channel even when the file uses 4 bits; only the packed row is
  // smaller, 3 bytes for a width of 5.
  const std::size_t rowBytes = std::size_t(width) * channels;
  std::vector<std::uint8_t> packed((std::size_t(width) * bitDepth + 7) / 8);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = samples.data() + std::size_t(y) * rowBytes;
    if (bitDepth == 4) {
      // Pixels are ORed in, so the previous row must be cleared first. The left pixel takes the
      // high half: indices 1, 2, 3 pack to 0x12, 0x30.
      std::fill(packed.begin(), packed.end(), 0);
      for (int x = 0; x < width; ++x)
        packed[x / 2] |= std::uint8_t((row[x] & 15) << (x % 2 == 0 ? 4 : 0));
      png_write_row(png, packed.data());
    } else {
      png_write_row(png, const_cast<std::uint8_t*>(row));
    }
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes buffered data, so a write failure may show up only here.
  return std::fclose(file) == 0;
}
