#pragma once
// A float picture in display space (what the viewer should see, 0..1) and
// the ways the generator stores it.
//
// The show loads every texture with a texture gamma of 0.5, so a stored
// sample s is shown as sqrt(s). Pictures are therefore painted as they should
// look and stored squared; Encode adds a small fixed dither so the dark end
// of the squared ramp does not band. Everything here is deterministic: the
// same picture gives the same bytes on every run.
#include <cstdint>
#include <string>
#include <vector>

struct Colour {
  float r = 0, g = 0, b = 0, a = 1;
};

Colour Rgb(float r, float g, float b, float a = 1.0f);
Colour Mix(const Colour& x, const Colour& y, float t);
Colour Scale(const Colour& c, float k);
Colour Add(const Colour& x, const Colour& y);
float Clamp01(float v);
float SmoothStep(float e0, float e1, float x);

struct Canvas {
  int width = 0, height = 0;
  std::vector<Colour> pixels;
  Canvas() = default;
  Canvas(int w, int h, Colour fill = Colour{});
  Colour& at(int x, int y) { return pixels[std::size_t(y) * width + x]; }
  const Colour& at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
  // Bilinear sample in pixel units, edges clamped (or wrapped when `wrap`).
  Colour Sample(float x, float y, bool wrap = false) const;
};

// Fills each pixel with the mean of n x n samples of f(x, y) in pixel units.
template <typename F>
void Paint(Canvas* canvas, int n, F f) {
  for (int y = 0; y < canvas->height; ++y)
    for (int x = 0; x < canvas->width; ++x) {
      Colour sum{0, 0, 0, 0};
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          const Colour c = f(x + (i + 0.5f) / n, y + (j + 0.5f) / n);
          sum.r += c.r; sum.g += c.g; sum.b += c.b; sum.a += c.a;
        }
      const float k = 1.0f / float(n * n);
      canvas->at(x, y) = Colour{sum.r * k, sum.g * k, sum.b * k, sum.a * k};
    }
}

enum class PngKind { Gray, RGB, RGBA, Palette };

// Stored samples (display value squared, dithered) for the kind: 1, 3 or 4
// bytes per pixel; for Palette the indices of the nearest `palette` colour
// (display space, no dither).
std::vector<std::uint8_t> Encode(const Canvas& canvas, PngKind kind,
                                 const std::vector<Colour>& palette = {});

// Writes a PNG without time or text chunks. Palette entries are stored
// squared like the samples. False on failure.
bool WritePngFile(const std::string& path, int width, int height, PngKind kind,
                  const std::vector<std::uint8_t>& samples, const std::vector<Colour>& palette = {});

// What the show displays for a stored sample with the texture gamma of 0.5.
float ShownFromStored(std::uint8_t stored);

// Deterministic hashes for noise and dither.
std::uint32_t Hash(std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0);
float Hash01(std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0);

// Value noise on a lattice that repeats every `period` cells (tiles seamlessly
// when the picture spans whole periods), smooth fractal sum of octaves.
float PeriodicNoise(float x, float y, int period, std::uint32_t seed);
float PeriodicFbm(float x, float y, int period, int octaves, std::uint32_t seed);
