/*
 * Provides the arithmetic behind texture preparation: choosing sides, resizing, building mipmap
 * levels, deriving alpha from colour and parsing two kinds of driver or option text.
 * FitTextureSize gives a side that ResampleNearest can resize to, and HalveImage can then be
 * called repeatedly on the result until it returns 0. AddComputedAlpha applies ComputedAlpha pixel
 * by pixel. The functions keep no state between calls, and callers supply output buffers large
 * enough for the result.
 */
#include "texture/texture_image.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

// With maxSize 2048, a side of 300 becomes 512, 512 stays 512 and 3000 becomes 2048.
int FitTextureSize(int n, int maxSize) {
  if (n > maxSize) return maxSize;
  for (int k = 0; k <= 23; ++k) {
    const int size = 1 << k;
    if (size >= n) return size;
  }
  return maxSize;
}

namespace {

// The pixel size is a template parameter so that memcpy has a constant length, which compilers can
// turn into a plain load and store in this inner loop.
template <int Components>
void CopyRow(const unsigned char* sourceRow, const std::size_t* columnOffsets, int width,
             unsigned char* destination) {
  for (int j = 0; j < width; ++j, destination += Components)
    std::memcpy(destination, sourceRow + columnOffsets[j], Components);
}

}  // namespace

// Source and destination must not overlap, and the sides must be at least 1. Widening 3 columns to
// 4 gives rw = 0.75, so columns 0 to 3 take source columns 0, 0, 1 and 2.
void ResampleNearest(int components, const unsigned char* source, int sourceWidth,
                     int sourceHeight, unsigned char* destination, int destinationWidth,
                     int destinationHeight) {
  const float rw = static_cast<float>(sourceWidth) / static_cast<float>(destinationWidth);
  const float rh = static_cast<float>(sourceHeight) / static_cast<float>(destinationHeight);
  const std::size_t sourceRow = static_cast<std::size_t>(sourceWidth) * components;
  const std::size_t destinationRow = static_cast<std::size_t>(destinationWidth) * components;
  // The source column of each destination column is the same on every row.
  std::vector<std::size_t> columnOffsets(static_cast<std::size_t>(destinationWidth));
  for (int j = 0; j < destinationWidth; ++j) {
    int sj = static_cast<int>(static_cast<float>(j) * rw);
    if (sj >= sourceWidth) sj = sourceWidth - 1;
    columnOffsets[j] = static_cast<std::size_t>(sj) * components;
  }
  // No source row is -1, so the first output row is always built in full and the copy from the row
  // above never reaches before the buffer.
  int previous = -1;
  for (int i = 0; i < destinationHeight; ++i, destination += destinationRow) {
    int si = static_cast<int>(static_cast<float>(i) * rh);
    if (si >= sourceHeight) si = sourceHeight - 1;
    if (si == previous) {  // enlarging: the row above came from the same source row
      std::memcpy(destination, destination - destinationRow, destinationRow);
      continue;
    }
    previous = si;
    const unsigned char* row = source + static_cast<std::size_t>(si) * sourceRow;
    switch (components) {
      case 1: CopyRow<1>(row, columnOffsets.data(), destinationWidth, destination); break;
      case 3: CopyRow<3>(row, columnOffsets.data(), destinationWidth, destination); break;
      case 4: CopyRow<4>(row, columnOffsets.data(), destinationWidth, destination); break;
      default:
        for (int j = 0; j < destinationWidth; ++j)
          std::memcpy(destination + static_cast<std::size_t>(j) * components,
                      row + columnOffsets[j], static_cast<std::size_t>(components));
        break;
    }
  }
}

int HalveImage(int components, int width, int height, const unsigned char* source,
               unsigned char* destination, bool averaging) {
  // Past this point at least one side exceeds 1, which the last averaging branch below depends on.
  if (width <= 1 && height <= 1) return 0;
  // Rounding up keeps a side of 1 at 1, so 8 x 1 becomes 4 x 1; even sides are halved exactly.
  const int outWidth = (width + 1) / 2;
  const int outHeight = (height + 1) / 2;
  const std::size_t stride = static_cast<std::size_t>(width) * components;
  for (int y = 0; y < outHeight; ++y) {
    const unsigned char* top = source + static_cast<std::size_t>(2 * y) * stride;
    // The block's second row and column exist only where the side is above 1;
    // sides are powers of two, so a side above 1 is even.
    const unsigned char* bottom = height > 1 ? top + stride : top;
    for (int x = 0; x < outWidth; ++x) {
      const std::size_t left = static_cast<std::size_t>(2 * x) * components;
      // For a single column, right falls back to left, so no byte past the row is addressed.
      const std::size_t right = width > 1 ? left + components : left;
      unsigned char* out = destination + (static_cast<std::size_t>(y) * outWidth + x) * components;
      for (int c = 0; c < components; ++c) {
        unsigned value = top[left + c];
        if (averaging) {
          // Each branch averages only pixels that exist: four in a full block, two when one side
          // is already 1. Division truncates, so 10, 11, 11 and 11 sum to 43 and give 10. The
          // final branch is a single row with width above 1.
          if (width > 1 && height > 1)
            value = (top[left + c] + top[right + c] + bottom[left + c] + bottom[right + c]) / 4u;
          else if (height > 1)
            value = (top[left + c] + bottom[left + c]) / 2u;
          else
            value = (top[left + c] + top[right + c]) / 2u;
        }
        out[c] = static_cast<unsigned char>(value);
      }
    }
  }
  return 1;
}

bool IsComputedAlphaMode(int alphaMode) { return alphaMode == -3 || (alphaMode >= 0 && alphaMode <= 7); }

bool IsValidAlphaMode(int alphaMode) {
  return alphaMode == -1 || alphaMode == -2 || IsComputedAlphaMode(alphaMode);
}

// colourKey is read in mode 0 only. For the colour (10, 5, 2), s = 17 and q = 129, so mode 1 gives
// 17, mode 2 gives 8, mode 3 gives 5, mode 4 gives 129, mode 5 gives 64, mode 6 gives 43 and mode
// 7 gives 11.
unsigned char ComputedAlpha(int alphaMode, unsigned char r, unsigned char g, unsigned char b,
                            const unsigned char colourKey[3]) {
  const unsigned s = unsigned{r} + g + b;
  const unsigned q = unsigned{r} * r + unsigned{g} * g + unsigned{b} * b;
  // Stays in force for mode -3, for modes outside the table and for mode 7 when q is too large.
  unsigned alpha = 255;
  switch (alphaMode) {
    case 0: alpha = (r == colourKey[0] && g == colourKey[1] && b == colourKey[2]) ? 0 : 255; break;
    // The limit is applied before the cast to a byte, where 256 would otherwise wrap to 0 and turn
    // a bright pixel transparent. The later modes with a limit do the same.
    case 1: alpha = s > 255 ? 255 : s; break;
    case 2: alpha = s > 510 ? 255 : s / 2; break;
    // Needs no limit: s is at most 765, and 765 / 3 = 255.
    case 3: alpha = s / 3; break;
    case 4: alpha = q > 255 ? 255 : q; break;
    case 5: alpha = q > 510 ? 255 : q / 2; break;
    case 6: alpha = q > 765 ? 255 : q / 3; break;
    case 7: {
      // 65025 is 255 squared, the largest q whose root still fits in a byte.
      if (q > 65025) break;
      // The floating-point root is only a first guess; the two loops settle it in integers so that
      // root² <= q < (root + 1)². For q = 12900 the result is 113, since 113² = 12769 and 114² =
      // 12996.
      unsigned root = static_cast<unsigned>(std::sqrt(static_cast<double>(q)));
      while (root * root > q) --root;
      while ((root + 1) * (root + 1) <= q) ++root;
      alpha = root;
      break;
    }
    default: break;
  }
  return static_cast<unsigned char>(alpha);
}

// The buffers must be separate: converting in place would write the first alpha over the red byte
// of the second pixel before it is read.
void AddComputedAlpha(int alphaMode, const unsigned char* rgb, std::size_t pixels,
                      unsigned char* rgba, const unsigned char colourKey[3]) {
  for (std::size_t i = 0; i < pixels; ++i, rgb += 3, rgba += 4) {
    rgba[0] = rgb[0];
    rgba[1] = rgb[1];
    rgba[2] = rgb[2];
    rgba[3] = ComputedAlpha(alphaMode, rgb[0], rgb[1], rgb[2], colourKey);
  }
}

bool ExtensionListHas(const char* list, const char* name) {
  if (list == nullptr || name == nullptr || name[0] == '\0') return false;
  const std::size_t length = std::strlen(name);
  // A hit inside a longer name is not the end of the search, which resumes one character on.
  // Looking for "GL_EXT_texture" in "GL_EXT_texture3D GL_EXT_texture" rejects the first hit,
  // followed by '3', and accepts the second.
  for (const char* at = list; (at = std::strstr(at, name)) != nullptr; ++at) {
    // The start of the list is tested first, so at[-1] is not read before the string begins.
    const bool startsEntry = at == list || at[-1] == ' ';
    const bool endsEntry = at[length] == ' ' || at[length] == '\0';
    if (startsEntry && endsEntry) return true;
  }
  return false;
}

bool ScreenGammaFromOption(const char* text, double* screenGamma) {
  if (text == nullptr || text[0] == '\0') return false;
  char* end = nullptr;
  const double g = std::strtod(text, &end);
  // Refuses text without a number, trailing characters and values out of range. The range test is
  // negated so that NaN, for which both comparisons are false, is refused as well. The text "1.1"
  // passes and yields a screen gamma of 2.0.
  if (end == text || *end != '\0' || !(g >= MinOptionGamma && g <= MaxOptionGamma)) return false;
  *screenGamma = 2.2 / g;
  return true;
}
