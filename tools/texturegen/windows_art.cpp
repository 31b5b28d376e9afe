#include "windows_art.h"

#include <algorithm>
#include <cmath>

#include "art.h"
#include "canvas.h"
#include "lettering.h"

namespace {

const Rgb8 Yellow = {255, 214, 0};

TextLayout LetteringOf(const BannerGeometry& g) { return TextLayout{g.textLeft, g.textTop, g.textCap, 0.55f, 0.0f}; }

// The "!" glyph centred on the sign: its cell is as wide as the glyph, with
// the stem down the middle.
TextLayout MarkOf(const BannerGeometry& g) {
  TextLayout mark{0, g.signY - g.markCap / 2, g.markCap, 0.55f, 0.0f};
  mark.x = g.signX - TextWidth("!", mark) / 2;
  return mark;
}

// Ink 0..1 of the circled sign at a pixel centre, given the distance to the
// "!" strokes there.
float SignInk(BannerKind kind, const BannerGeometry& g, float px, float py, float markDistance) {
  const float r = std::hypot(px - g.signX, py - g.signY);
  const float mark = Coverage(markDistance, g.markHalfWidth);
  if (kind == BannerKind::Critical) {
    const float disc = Clamp01(g.signRadius - r + 0.5f);
    return disc * (1.0f - mark);
  }
  const float ringCentre = g.signRadius - g.ringHalfWidth;
  return std::max(Coverage(std::fabs(r - ringCentre), g.ringHalfWidth), mark);
}

// The mean of the stored samples under each output pixel, weighted by the
// area each covers (a box filter that also takes fractional steps).
std::vector<Rgb8> BoxFilter(const std::vector<std::uint8_t>& rgb, int width, double left, double top,
                            double crop, int side) {
  std::vector<Rgb8> out(std::size_t(side) * side);
  const double step = crop / side;
  for (int oy = 0; oy < side; ++oy)
    for (int ox = 0; ox < side; ++ox) {
      const double x0 = left + ox * step, x1 = x0 + step, y0 = top + oy * step, y1 = y0 + step;
      double sum[3] = {0, 0, 0}, weight = 0;
      for (int sy = int(std::floor(y0)); sy < int(std::ceil(y1)); ++sy) {
        const double wy = std::min(y1, sy + 1.0) - std::max(y0, double(sy));
        for (int sx = int(std::floor(x0)); sx < int(std::ceil(x1)); ++sx) {
          const double w = wy * (std::min(x1, sx + 1.0) - std::max(x0, double(sx)));
          const std::uint8_t* p = &rgb[(std::size_t(sy) * width + sx) * 3];
          for (int c = 0; c < 3; ++c) sum[c] += w * p[c];
          weight += w;
        }
      }
      auto mean = [&](int c) { return std::uint8_t(std::lround(sum[c] / weight)); };
      out[std::size_t(oy) * side + ox] = Rgb8{mean(0), mean(1), mean(2)};
    }
  return out;
}

}  // namespace

const char* BannerText(BannerKind kind) { return kind == BannerKind::Critical ? "CRITICAL ERROR" : "WARNING"; }

BannerGeometry BannerLayout(BannerKind kind) {
  BannerGeometry g;
  if (kind == BannerKind::Warning) {
    g.markCap = 26;
    g.markHalfWidth = 2.3f;
  }
  g.textWidth = TextWidth(BannerText(kind), LetteringOf(g));
  // Centred in the room right of the sign.
  const float roomLeft = g.signX + g.signRadius + 6, roomRight = BannerWidth - 2;
  g.textLeft = std::round(roomLeft + (roomRight - roomLeft - g.textWidth) / 2);
  g.textTop = g.signY - g.textCap / 2;
  return g;
}

std::vector<std::uint8_t> PaintBanner(BannerKind kind) {
  const BannerGeometry g = BannerLayout(kind);
  const std::vector<float> text = TextDistance(BannerWidth, BannerHeight, BannerText(kind), LetteringOf(g));
  const std::vector<float> mark = TextDistance(BannerWidth, BannerHeight, "!", MarkOf(g));
  std::vector<std::uint8_t> inks(std::size_t(BannerWidth) * BannerHeight);
  for (int y = 0; y < BannerHeight; ++y)
    for (int x = 0; x < BannerWidth; ++x) {
      const std::size_t i = std::size_t(y) * BannerWidth + x;
      const float ink = std::max(SignInk(kind, g, x + 0.5f, y + 0.5f, mark[i]), Coverage(text[i], g.textHalfWidth));
      inks[i] = std::uint8_t(std::lround(ink * 255.0f));
    }
  return inks;
}

std::vector<Rgb8> BannerPalette() {
  std::vector<Rgb8> palette;
  for (int i = 0; i < 256; ++i) {
    auto step = [i](std::uint8_t full) { return std::uint8_t((full * i + 127) / 255); };
    palette.push_back(Rgb8{step(Yellow.r), step(Yellow.g), step(Yellow.b)});
  }
  return palette;
}

std::vector<std::vector<Rgb8>> PaintIconPictures(const std::string& title, const std::vector<int>& sides) {
  // Painted 2.5 times the title picture's size, so the crop (275 pixels
  // square, on whole pixels) has more detail than the largest icon.
  constexpr int Width = 1600, Height = 1200;
  const std::vector<std::uint8_t> stored = Encode(PaintLogo(Width, Height, title), PngKind::RGB);
  std::vector<std::vector<Rgb8>> pictures;
  for (int side : sides)
    pictures.push_back(BoxFilter(stored, Width, IconCropLeft * Width, IconCropTop * Height, IconCropWidth * Width, side));
  return pictures;
}
