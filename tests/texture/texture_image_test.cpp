// The loader's pure steps, by tables of hand-checked values.
#include "texture/texture_image.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(FitTextureSize, PowersOfTwoUpToTheLimit) {
  struct Case { int n, maxSize, expected; };
  // The result is the smallest power of two not below n, so 129 gives 256 and 0 gives 1. With n =
  // 300 and a limit of 300 the side does not exceed the limit, and 512 is expected although it is
  // larger. For n = 8388609 the expected result is the limit itself, 1 << 30, not the next power,
  // 1 << 24.
  const Case cases[] = {
      {1, 2048, 1},    {2, 2048, 2},       {3, 2048, 4},          {60, 2048, 64},
      {100, 2048, 128}, {128, 2048, 128},  {129, 2048, 256},      {1024, 256, 256},
      {257, 256, 256}, {256, 256, 256},    {300, 300, 512},  // only a side above the limit is capped
      {2049, 2048, 2048}, {(1 << 23) + 1, 1 << 30, 1 << 30},   {0, 2048, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FitTextureSize(c.n, c.maxSize), c.expected) << "n=" << c.n << " max=" << c.maxSize;
}

TEST(ResampleNearest, PicksTheTruncatedSourcePixel) {
  // Upsampling 3 -> 4 columns: rw = 0.75, so columns 0,0,1,2.
  const std::vector<unsigned char> row = {10, 20, 30};
  std::vector<unsigned char> out(4);
  ResampleNearest(1, row.data(), 3, 1, out.data(), 4, 1);
  EXPECT_EQ(out, (std::vector<unsigned char>{10, 10, 20, 30}));

  // Downsampling 4x2 -> 2x1 keeps (row 0; columns 0 and 2), whole pixels of 2 bytes.
  const std::vector<unsigned char> big = {1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9, 9, 9, 9, 9};
  std::vector<unsigned char> small(4);
  ResampleNearest(2, big.data(), 4, 2, small.data(), 2, 1);
  EXPECT_EQ(small, (std::vector<unsigned char>{1, 2, 5, 6}));
}

TEST(ResampleNearest, HundredBySixtyToPowersOfTwoStaysInsideTheSource) {
  const int sw = 100, sh = 60, dw = 128, dh = 64;
  // Each source pixel stores its own column and row, so the output shows exactly where every texel
  // was taken from.
  std::vector<unsigned char> source(sw * sh * 3);
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x) {
      source[(y * sw + x) * 3 + 0] = static_cast<unsigned char>(x);
      source[(y * sw + x) * 3 + 1] = static_cast<unsigned char>(y);
      source[(y * sw + x) * 3 + 2] = 7;
    }
  std::vector<unsigned char> out(dw * dh * 3);
  ResampleNearest(3, source.data(), sw, sh, out.data(), dw, dh);
  // Both factors, 0.78125 and 0.9375, are exact in binary, so the expected positions carry no
  // rounding error. The last texel gives 127 * 0.78125 = 99.2 and 63 * 0.9375 = 59.06, which
  // truncate to the last source column and row.
  const float rw = 100.0f / 128.0f, rh = 60.0f / 64.0f;
  for (int i = 0; i < dh; ++i)
    for (int j = 0; j < dw; ++j) {
      ASSERT_EQ(out[(i * dw + j) * 3 + 0], static_cast<int>(j * rw));
      ASSERT_EQ(out[(i * dw + j) * 3 + 1], static_cast<int>(i * rh));
    }
  EXPECT_EQ(out[(dh * dw - 1) * 3 + 0], 99);
  EXPECT_EQ(out[(dh * dw - 1) * 3 + 1], 59);
}

TEST(HalveImage, BlocksWithAndWithoutAveraging) {
  struct Case {
    int width, height;
    std::vector<unsigned char> source;
    bool averaging;
    std::vector<unsigned char> expected;
  };
  // Averages are truncated and the sums must not wrap at a byte: 255 + 254 = 509 gives 254. In the
  // 4x2 case the second block is (8 + 255 + 9 + 255) / 4 = 131.75, so 131. When one side is
  // already 1, pairs are averaged instead of blocks of four.
  const Case cases[] = {
      {2, 2, {1, 2, 3, 5}, true, {2}},          // (1+2+3+5)/4 = 2.75 truncates
      {2, 2, {1, 2, 3, 5}, false, {1}},         // top-left
      {4, 1, {10, 21, 30, 40}, true, {15, 35}},  // height 1: horizontal pairs
      {4, 1, {10, 21, 30, 40}, false, {10, 30}},
      {1, 4, {10, 21, 30, 40}, true, {15, 35}},  // width 1: vertical pairs
      {1, 4, {10, 21, 30, 40}, false, {10, 30}},
      {4, 2, {0, 4, 8, 255, 2, 6, 9, 255}, true, {3, 131}},
      {2, 1, {255, 254}, true, {254}},
  };
  for (const Case& c : cases) {
    // One extra byte with a marker value follows the expected result, so a write beyond the
    // smaller image is caught.
    std::vector<unsigned char> out(c.expected.size() + 1, 0xEE);
    EXPECT_EQ(HalveImage(1, c.width, c.height, c.source.data(), out.data(), c.averaging), 1);
    EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.end() - 1), c.expected)
        << c.width << "x" << c.height << " averaging=" << c.averaging;
    EXPECT_EQ(out.back(), 0xEE) << "wrote past the smaller image";
  }
  const unsigned char one[3] = {1, 2, 3};
  unsigned char untouched[3] = {9, 9, 9};
  // A 1x1 image cannot be halved: the call returns 0 and leaves the destination alone, which tells
  // a caller building a chain to stop.
  EXPECT_EQ(HalveImage(3, 1, 1, one, untouched, true), 0);
  EXPECT_EQ(untouched[0], 9);
}

TEST(HalveImage, InPlaceChainKeepsEveryComponentApart) {
  // 4x4 RGB: red = column, green = row, blue = 200; halving in place twice.
  std::vector<unsigned char> image(4 * 4 * 3);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      image[(y * 4 + x) * 3 + 0] = static_cast<unsigned char>(x * 10);
      image[(y * 4 + x) * 3 + 1] = static_cast<unsigned char>(y * 20);
      image[(y * 4 + x) * 3 + 2] = 200;
    }
  // Source and destination are the same buffer. This works because each result pixel lands at or
  // before the first pixel of its own block, so no pixel still to be read is overwritten.
  ASSERT_EQ(HalveImage(3, 4, 4, image.data(), image.data(), true), 1);
  // Red averages columns, (0 + 10) / 2 = 5 and (20 + 30) / 2 = 25; green averages rows, 10 and 50.
  // Only the first 12 bytes belong to this level, and what follows is left over from the larger
  // one.
  const std::vector<unsigned char> level1 = {5, 10, 200, 25, 10, 200, 5, 50, 200, 25, 50, 200};
  EXPECT_EQ(std::vector<unsigned char>(image.begin(), image.begin() + 12), level1);
  // The next step has to pass the reduced size, 2x2. It gives (5 + 25) / 2 = 15 and (10 + 50) / 2
  // = 30.
  ASSERT_EQ(HalveImage(3, 2, 2, image.data(), image.data(), true), 1);
  EXPECT_EQ(std::vector<unsigned char>(image.begin(), image.begin() + 3),
            (std::vector<unsigned char>{15, 30, 200}));
}

TEST(ComputedAlpha, TableOfModes) {
  // The colour that mode 0 turns transparent, here black.
  const unsigned char key[3] = {0, 0, 0};
  struct Case { int mode; unsigned char r, g, b; int expected; };
  // Modes 1 to 3 divide r + g + b by 1, 2 and 3, and modes 4 to 6 do the same to the sum of
  // squares; mode 7 takes the square root of that sum. Results are truncated and capped at 255.
  // Mode 5 with (20, 8, 5) gives 489 / 2 = 244, and mode 7 with (180, 180, 0) gives 254.
  const Case cases[] = {
      {-3, 0, 0, 0, 255},      {-3, 10, 20, 30, 255},
      {0, 0, 0, 0, 0},         {0, 0, 0, 1, 255},       {0, 200, 0, 0, 255},
      {1, 100, 100, 55, 255},  {1, 100, 100, 56, 255},  {1, 10, 20, 30, 60},
      {2, 255, 255, 0, 255},   {2, 255, 255, 1, 255},   {2, 255, 254, 0, 254}, {2, 1, 2, 0, 1},
      {3, 255, 255, 255, 255}, {3, 1, 1, 0, 0},         {3, 90, 60, 30, 60},
      {4, 15, 5, 5, 255},      {4, 15, 3, 4, 250},      {4, 16, 0, 0, 255},
      {5, 22, 5, 3, 255},      {5, 20, 9, 7, 255},      {5, 20, 8, 5, 244},
      {6, 27, 6, 0, 255},      {6, 27, 4, 0, 248},      {6, 255, 0, 0, 255},
      {7, 255, 0, 0, 255},     {7, 255, 1, 0, 255},     {7, 3, 4, 0, 5},       {7, 1, 1, 1, 1},
      {7, 180, 180, 0, 254},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ComputedAlpha(c.mode, c.r, c.g, c.b, key), c.expected)
        << "mode " << c.mode << " (" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}

TEST(ComputedAlpha, ModesThatAreValid) {
  for (int mode = -10; mode <= 10; ++mode) {
    // Modes -1 and -2 are valid for a load but compute nothing, so the two predicates differ on
    // exactly these values.
    const bool computed = mode == -3 || (mode >= 0 && mode <= 7);
    EXPECT_EQ(IsComputedAlphaMode(mode), computed) << mode;
    EXPECT_EQ(IsValidAlphaMode(mode), computed || mode == -1 || mode == -2) << mode;
  }
  const unsigned char key[3] = {0, 0, 0};
  const unsigned char rgb[6] = {90, 60, 30, 0, 0, 0};
  unsigned char rgba[8];
  // The count is in pixels: two of them read 6 bytes and write 8.
  AddComputedAlpha(3, rgb, 2, rgba, key);
  EXPECT_EQ(std::vector<unsigned char>(rgba, rgba + 8),
            (std::vector<unsigned char>{90, 60, 30, 60, 0, 0, 0, 0}));
}

TEST(ExtensionListHas, WholeEntriesOnly) {
  struct Case { const char* list; const char* name; bool expected; };
  // A plain substring search would accept the longer names, so both ends of a match must be a
  // space or the end of the list. After a false match the search has to go on, as the two lists
  // with a lookalike before the real entry show. Null or empty arguments give false.
  const Case cases[] = {
      {"GL_EXT_paletted_texture", "GL_EXT_paletted_texture", true},
      {"GL_A GL_EXT_paletted_texture GL_B", "GL_EXT_paletted_texture", true},
      {"GL_A GL_EXT_paletted_texture", "GL_EXT_paletted_texture", true},
      {"GL_A GL_EXT_paletted_texture ", "GL_EXT_paletted_texture", true},
      {"GL_EXT_paletted_texture_2 GL_B", "GL_EXT_paletted_texture", false},
      {"XGL_EXT_paletted_texture", "GL_EXT_paletted_texture", false},
      {"GL_A MGL_EXT_paletted_texture GL_B", "GL_EXT_paletted_texture", false},
      {"XGL_EXT_paletted_texture GL_EXT_paletted_texture", "GL_EXT_paletted_texture", true},
      {"GL_EXT_paletted_texture_x GL_EXT_paletted_texture", "GL_EXT_paletted_texture", true},
      {"GL_EXT_paletted", "GL_EXT_paletted_texture", false},
      {"", "GL_EXT_paletted_texture", false},
      {nullptr, "GL_EXT_paletted_texture", false},
      {"GL_A", "", false},
      {"GL_A", nullptr, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExtensionListHas(c.list, c.name), c.expected)
        << (c.list ? c.list : "(null)") << " / " << (c.name ? c.name : "(null)");
}

TEST(ScreenGammaFromOption, OnlyAPositiveNumberCounts) {
  struct Case { const char* text; bool accepted; double screenGamma; };
  // An accepted value v gives 2.2 / v, so 0.5 yields 4.4. Both limits are themselves accepted, and
  // the whole text must be a number, which is why 2abc is refused.
  const Case cases[] = {
      {"1.0", true, 2.2}, {"0.5", true, 4.4}, {"2", true, 1.1}, {"1e0", true, 2.2},
      {"0", false, 0}, {"-1", false, 0}, {"abc", false, 0}, {"", false, 0},
      {nullptr, false, 0}, {"2abc", false, 0}, {"nan", false, 0}, {"inf", false, 0},
      {"1e-320", false, 0}, {"1e-10", false, 0}, {"5000", false, 0},  // outside 0.001..1000
      {"0.001", true, 2200}, {"1000", true, 0.0022},
  };
  for (const Case& c : cases) {
    // No accepted option can produce a negative gamma, so finding -7 afterwards proves that a
    // refused text wrote nothing.
    double gamma = -7.0;
    EXPECT_EQ(ScreenGammaFromOption(c.text, &gamma), c.accepted) << (c.text ? c.text : "(null)");
    if (c.accepted)
      EXPECT_DOUBLE_EQ(gamma, c.screenGamma) << c.text;
    else
      EXPECT_EQ(gamma, -7.0) << "left unchanged";
  }
}

}  // namespace
