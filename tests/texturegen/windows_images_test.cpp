// The Windows picture files and the palette reduction behind the 256-colour
// icons, read back with a reader written from the file layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "median_cut.h"
#include "windows_images.h"
#include "windows_picture_reader.h"

namespace {

struct CutCase {
  std::string name;
  std::vector<Rgb8> pixels;
  int maxColours;
  std::size_t paletteSize;
  int maxChannelError;  // over all pixels, between a pixel and its entry
};

std::vector<Rgb8> Repeat(const std::vector<Rgb8>& colours, int times) {
  std::vector<Rgb8> pixels;
  for (int t = 0; t < times; ++t) pixels.insert(pixels.end(), colours.begin(), colours.end());
  return pixels;
}

// 256 colours no two alike: r runs up, g down, b in steps of 7.
std::vector<Rgb8> DistinctColours256() {
  std::vector<Rgb8> colours;
  for (int i = 0; i < 256; ++i) colours.push_back(Rgb8{std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7)});
  return colours;
}

// Every colour of a 16 x 16 x 16 lattice with steps of 17.
std::vector<Rgb8> Lattice4096() {
  std::vector<Rgb8> colours;
  for (int r = 0; r < 16; ++r)
    for (int g = 0; g < 16; ++g)
      for (int b = 0; b < 16; ++b) colours.push_back(Rgb8{std::uint8_t(r * 17), std::uint8_t(g * 17), std::uint8_t(b * 17)});
  return colours;
}

class MedianCutCases : public ::testing::TestWithParam<CutCase> {};

TEST_P(MedianCutCases, KeepsColoursWithinTheBoxes) {
  const CutCase& c = GetParam();
  const IndexedPicture cut = MedianCut(c.pixels, c.maxColours);
  ASSERT_EQ(cut.palette.size(), c.paletteSize);
  ASSERT_EQ(cut.indices.size(), c.pixels.size());
  int worst = 0;
  for (std::size_t i = 0; i < c.pixels.size(); ++i) {
    ASSERT_LT(cut.indices[i], cut.palette.size());
    const Rgb8 p = c.pixels[i], e = cut.palette[cut.indices[i]];
    worst = std::max({worst, std::abs(p.r - e.r), std::abs(p.g - e.g), std::abs(p.b - e.b)});
  }
  EXPECT_LE(worst, c.maxChannelError);
}

// A 4096-colour lattice cut into 256 boxes: 8 halvings share out as two or
// three per channel, so a box spans at most 4 lattice steps of 17 along a
// channel and its mean lies within 1.5 steps (26) of each member.
INSTANTIATE_TEST_SUITE_P(
    Pictures, MedianCutCases,
    ::testing::Values(
        CutCase{"three_colours_exact", Repeat({{255, 0, 0}, {0, 0, 0}, {10, 200, 30}}, 50), 256, 3, 0},
        CutCase{"as_many_colours_as_entries_exact", Repeat(DistinctColours256(), 3), 256, 256, 0},
        CutCase{"one_colour", Repeat({{7, 8, 9}}, 10), 256, 1, 0},
        CutCase{"lattice_to_256", Lattice4096(), 256, 256, 26},
        CutCase{"no_pixels", {}, 256, 0, 0}),
    [](const ::testing::TestParamInfo<CutCase>& cut) { return cut.param.name; });

TEST(MedianCut, OneEntryIsTheMeanOfThePixels) {
  const IndexedPicture cut = MedianCut({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {200, 100, 40}}, 1);
  ASSERT_EQ(cut.palette.size(), 1u);
  EXPECT_EQ(cut.palette[0], (Rgb8{50, 25, 10}));
}

// 3 x 2 indices: a row of 3 bytes is padded to 4; rows go bottom-up.
TEST(WindowsImages, Bmp8HoldsThePaletteAndIndicesTopDown) {
  const std::vector<Rgb8> palette = {{0, 0, 0}, {255, 214, 0}, {1, 2, 3}};
  const std::vector<std::uint8_t> indices = {0, 1, 2, 2, 1, 0};
  const Bytes file = EncodeBmp8(3, 2, palette, indices);
  EXPECT_EQ(file.size(), 14u + 40u + 256u * 4u + 2u * 4u);
  DecodedPicture picture;
  ASSERT_TRUE(ReadBmp8(file, &picture));
  EXPECT_EQ(picture.width, 3);
  EXPECT_EQ(picture.height, 2);
  ASSERT_EQ(picture.palette.size(), 256u);
  EXPECT_TRUE(std::equal(palette.begin(), palette.end(), picture.palette.begin()));
  EXPECT_EQ(picture.indices, indices);
}

// Sides that need padding in the colour rows (3 at 8 bits) and in the mask
// rows (every side below 32), and the 256-pixel PNG.
TEST(WindowsImages, IcoHoldsEachImageAsTheDirectorySays) {
  const std::vector<Rgb8> palette = {{10, 20, 30}, {200, 150, 100}};
  const std::vector<std::uint8_t> indices = {0, 1, 1, 1, 0, 1, 1, 1, 0};
  std::vector<Rgb8> small(5 * 5), big(256 * 256);
  for (std::size_t i = 0; i < small.size(); ++i) small[i] = Rgb8{std::uint8_t(i * 10), std::uint8_t(255 - i), 7};
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = Rgb8{std::uint8_t(i % 256), std::uint8_t(i / 256), 99};
  const Bytes file = EncodeIco({IconDib8(3, palette, indices), IconDib32(5, small), IconPng(256, big)});

  std::vector<IcoEntry> entries;
  ASSERT_TRUE(ReadIcoDirectory(file, &entries));
  ASSERT_EQ(entries.size(), 3u);
  const int sides[] = {3, 5, 256}, bits[] = {8, 32, 32};
  std::vector<DecodedPicture> pictures(3);
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(entries[n].width, sides[n]);
    EXPECT_EQ(entries[n].height, sides[n]);
    EXPECT_EQ(entries[n].bits, bits[n]);
    EXPECT_EQ(entries[n].planes, 1);
    EXPECT_EQ(entries[n].colourCount, 0);
    ASSERT_TRUE(ReadIcoImage(file, entries[n], &pictures[n]));
  }
  EXPECT_EQ(pictures[0].indices, indices);
  EXPECT_TRUE(std::equal(palette.begin(), palette.end(), pictures[0].palette.begin()));
  EXPECT_EQ(pictures[1].pixels, small);
  EXPECT_EQ(pictures[2].pixels, big);
}

}  // namespace
