#pragma once
// The pictures of the Windows executable's resources:
//   - the report banners, yellow lettering on black: a circled exclamation
//     sign at the left and the report's kind beside it. They are stored with
//     a palette of 256 steps from black to yellow, so a pixel is its ink:
//     0 black .. 255 yellow, anti-aliased in between;
//   - the program icon: the square around the "G" of the title picture
//     (the same crop the show's window icon takes from vtl_logo.png), painted
//     large and box-filtered down to each icon size, with the colours the
//     picture file stores.
#include <cstdint>
#include <string>
#include <vector>

#include "median_cut.h"

constexpr int BannerWidth = 256, BannerHeight = 52;  // pixels

enum class BannerKind {
  Critical,  // "CRITICAL ERROR", the sign a black "!" on a yellow disc
  Warning,   // "WARNING", the sign a yellow "!" in a yellow ring
};

// Where a banner's parts are, in pixels from the top-left corner.
struct BannerGeometry {
  float signX = 26, signY = 26;   // centre of the circled sign
  float signRadius = 22;          // outer edge of the disc or the ring
  float ringHalfWidth = 2.0f;     // the warning ring, about the circle inside the edge
  float markCap = 28;             // height of the "!" in the sign
  float markHalfWidth = 2.6f;
  float textLeft = 0, textTop = 0, textWidth = 0;  // the lettering's box
  float textCap = 18;
  float textHalfWidth = 1.7f;
};

BannerGeometry BannerLayout(BannerKind kind);
const char* BannerText(BannerKind kind);

// BannerWidth x BannerHeight inks, rows top-down.
std::vector<std::uint8_t> PaintBanner(BannerKind kind);
// The 256 palette entries the inks index: entry i is i/255 of the way from
// black to yellow.
std::vector<Rgb8> BannerPalette();

// The crop of the title picture the icon shows, as fractions of its sides.
constexpr double IconCropLeft = 44.0 / 640.0, IconCropTop = 244.0 / 480.0;
constexpr double IconCropWidth = 110.0 / 640.0, IconCropHeight = 110.0 / 480.0;

// The icon's picture at each of `sides` (rows top-down, side x side each),
// from the title picture lettered with `title` (the logo's asset text).
std::vector<std::vector<Rgb8>> PaintIconPictures(const std::string& title, const std::vector<int>& sides);
