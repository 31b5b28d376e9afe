// Which parts of a brightening sprite's quad are measured as able to change
// the picture: everything a sample can reach that is not opaque black, with
// the clamped border along the edges, and nothing of the rest.
#include "demo/sprite_cover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Image {
  int width, height;
  std::vector<unsigned char> rgba;
  Image(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // opaque black
  }
  void Set(int x, int y, unsigned char r, unsigned char a = 255) {
    unsigned char* texel = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    texel[0] = r;
    texel[3] = a;
  }
  // The radius of a texel's centre, in the quad's units (-1..1 across).
  float Radius(int x, int y) const {
    const float u = (2.0f * x + 1.0f) / width - 1.0f, v = (2.0f * y + 1.0f) / height - 1.0f;
    return std::sqrt(u * u + v * v);
  }
  SpriteCover Cover() const { return MeasureSpriteCover(rgba.data(), width, height); }
};

TEST(SpriteCover, AllOpaqueBlackLeavesOnlyTheFrameTheBorderReaches) {
  const SpriteCover cover = Image(128, 128).Cover();
  EXPECT_FALSE(cover.whole);
  EXPECT_LT(cover.outerRadius, 0.0f);
  // Half a texel of the border blends in along each edge: the frame holds it
  // with room for rounding, and stays a few texels thin.
  EXPECT_GE(cover.frame, 1.0f / 128.0f);
  EXPECT_LE(cover.frame, 4.0f * 2.0f / 128.0f);
}

TEST(SpriteCover, TheRingHoldsEveryTexelThatIsNotOpaqueBlackWithTheFilterReach) {
  Image image(128, 128);
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      const float r = image.Radius(x, y);
      if (r > 0.5f && r < 0.7f) image.Set(x, y, 200);
    }
  }
  image.Set(64, 20, 0, 254);  // translucent black changes pixels too: r = 0.68
  const SpriteCover cover = image.Cover();
  ASSERT_FALSE(cover.whole);
  const float texel = 2.0f / 128.0f;
  // Bilinear samples reach a diagonal texel (1.42) away from a texel's centre.
  EXPECT_LE(cover.innerRadius, 0.5f - 1.42f * texel);
  EXPECT_GE(cover.outerRadius, 0.7f + 1.42f * texel);
  // ...and no farther than a few texels beyond that: the rest is left out.
  EXPECT_GE(cover.innerRadius, 0.5f - 4.0f * texel);
  EXPECT_LE(cover.outerRadius, 0.7f + 4.0f * texel);
}

TEST(SpriteCover, SpritesThatCannotBeCutAreDrawnWhole) {
  struct Case {
    const char* what;
    int width, height;
    int x, y;  // one texel made bright
  };
  const Case cases[] = {
      {"a bright corner: the ring would cross the frame", 64, 64, 0, 0},
      {"a bright texel near an edge's middle", 64, 64, 32, 1},
      {"an image under 8 texels a side", 4, 4, 2, 2},
  };
  for (const Case& c : cases) {
    Image image(c.width, c.height);
    image.Set(c.x, c.y, 255);
    EXPECT_TRUE(image.Cover().whole) << c.what;
  }
  EXPECT_TRUE(MeasureSpriteCover(nullptr, 64, 64).whole) << "no image";
}

TEST(SpriteCover, ABrightCentreMakesADisc) {
  Image image(64, 64);
  image.Set(32, 32, 255);
  const SpriteCover cover = image.Cover();
  ASSERT_FALSE(cover.whole);
  EXPECT_EQ(cover.innerRadius, 0.0f);
  EXPECT_GT(cover.outerRadius, image.Radius(32, 32));
  EXPECT_LT(cover.outerRadius, 0.3f);
}

TEST(SpriteCover, AWideImageTakesItsMarginsFromTheNarrowSide) {
  Image image(256, 64);  // a texel spans 2/64 of the height, 2/256 of the width
  image.Set(128, 32, 255);
  const SpriteCover cover = image.Cover();
  ASSERT_FALSE(cover.whole);
  EXPECT_GE(cover.frame, 0.5f * 2.0f / 64.0f);
  EXPECT_GE(cover.outerRadius, image.Radius(128, 32) + 1.42f * 2.0f / 64.0f);
}

}  // namespace
