// The pictures the build writes for the Windows executable's resources, read
// back from <build>/resources: the report banners against the geometry they
// are drawn from, and the icon's images against each other and against the
// title picture the show's window icon is cut from.
#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "windows_art.h"
#include "windows_picture_reader.h"

namespace {

const std::string ArtDir = GRELBIT_TEST_WINDOWS_ART_DIR;

// How bright a banner pixel is: its red channel, 0 black .. 255 full ink.
int Ink(const DecodedPicture& banner, float x, float y) { return banner.at(int(x), int(y)).r; }

struct BannerCase {
  const char* file;
  BannerKind kind;
};

class BannerFiles : public ::testing::TestWithParam<BannerCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ReadBmp8(ReadFileBytes(ArtDir + "/" + GetParam().file), &banner_)) << GetParam().file;
    geometry_ = BannerLayout(GetParam().kind);
  }
  DecodedPicture banner_;
  BannerGeometry geometry_;
};

TEST_P(BannerFiles, Are256By52WithBlackToYellowPalettes) {
  EXPECT_EQ(banner_.width, 256);
  EXPECT_EQ(banner_.height, 52);
  EXPECT_EQ(banner_.bits, 8);
  ASSERT_EQ(banner_.palette.size(), 256u);
  EXPECT_EQ(banner_.palette.front(), (Rgb8{0, 0, 0}));
  for (const Rgb8& c : banner_.palette) {
    // On the line from black to a yellow: green a little below red, no blue.
    EXPECT_EQ(c.b, 0);
    EXPECT_NEAR(c.g, c.r * 0.84, 2.0) << int(c.r) << " " << int(c.g);
  }
  EXPECT_GE(banner_.palette.back().r, 250);
}

// Points of the circled sign, from its centre, radius and the "!" down the
// middle; the critical sign is a filled disc with the "!" cut out, the
// warning sign a ring with the "!" drawn in.
TEST_P(BannerFiles, ShowTheCircledSignWhereItIsLaidOut) {
  const BannerGeometry& g = geometry_;
  const bool disc = GetParam().kind == BannerKind::Critical;
  struct Point {
    const char* where;
    float x, y;
    bool inked;
  };
  const float ringX = g.signX - (g.signRadius - g.ringHalfWidth);
  const Point points[] = {
      {"inside the circle, left of the mark", g.signX - g.signRadius / 2, g.signY, disc},
      {"inside the circle, right of the mark", g.signX + g.signRadius / 2, g.signY, disc},
      {"on the ring's centre line", ringX, g.signY, true},
      {"on the ring's centre line, at the top", g.signX, g.signY - (g.signRadius - g.ringHalfWidth), true},
      {"outside the circle", g.signX - g.signRadius - 2, g.signY, false},
      {"on the mark's stem", g.signX, g.signY - g.markCap * 0.25f, !disc},
      {"the corner", 0, 0, false},
  };
  for (const Point& p : points) {
    SCOPED_TRACE(p.where);
    if (p.inked) {
      EXPECT_GE(Ink(banner_, p.x, p.y), 240);
    } else {
      EXPECT_LE(Ink(banner_, p.x, p.y), 10);
    }
  }
}

// Right of the sign, ink lies only in the lettering's box, and the box holds
// a fair share of it (strokes of about 3.4 pixels across 18-pixel capitals).
TEST_P(BannerFiles, LetterOnlyInsideTheTextBox) {
  const BannerGeometry& g = geometry_;
  const float margin = g.textHalfWidth + 1.5f;
  const float left = g.textLeft - margin, right = g.textLeft + g.textWidth + margin;
  const float top = g.textTop - margin, bottom = g.textTop + g.textCap + margin;
  EXPECT_GE(left, g.signX + g.signRadius + 1);
  EXPECT_LE(right, 256);
  int inked = 0, inside = 0;
  for (int y = 0; y < banner_.height; ++y)
    for (int x = int(g.signX + g.signRadius + 1); x < banner_.width; ++x) {
      const bool inBox = x + 0.5f > left && x + 0.5f < right && y + 0.5f > top && y + 0.5f < bottom;
      if (!inBox) {
        ASSERT_EQ(Ink(banner_, x, y), 0) << "at " << x << ", " << y;
        continue;
      }
      ++inside;
      inked += Ink(banner_, x, y) >= 128;
    }
  EXPECT_GT(inked, inside / 8);
  EXPECT_LT(inked, inside * 3 / 4);  // letters, not a filled block
}

INSTANTIATE_TEST_SUITE_P(Kinds, BannerFiles,
                         ::testing::Values(BannerCase{"banner_critical.bmp", BannerKind::Critical},
                                           BannerCase{"banner_warning.bmp", BannerKind::Warning}),
                         [](const ::testing::TestParamInfo<BannerCase>& kind) {
                           return std::string(kind.param.kind == BannerKind::Critical ? "critical" : "warning");
                         });

// The mean of each block x block square of `picture`, a picture `block` times smaller.
DecodedPicture Shrink(const DecodedPicture& picture, int block) {
  DecodedPicture small;
  small.width = picture.width / block;
  small.height = picture.height / block;
  for (int y = 0; y < small.height; ++y)
    for (int x = 0; x < small.width; ++x) {
      int sum[3] = {0, 0, 0};
      for (int j = 0; j < block; ++j)
        for (int i = 0; i < block; ++i) {
          const Rgb8& c = picture.at(x * block + i, y * block + j);
          sum[0] += c.r;
          sum[1] += c.g;
          sum[2] += c.b;
        }
      const int n = block * block;
      small.pixels.push_back(Rgb8{std::uint8_t((sum[0] + n / 2) / n), std::uint8_t((sum[1] + n / 2) / n),
                                  std::uint8_t((sum[2] + n / 2) / n)});
    }
  return small;
}

// Mean of the channel differences between two pictures of one size.
double MeanDifference(const DecodedPicture& a, const DecodedPicture& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i)
    sum += std::abs(a.pixels[i].r - b.pixels[i].r) + std::abs(a.pixels[i].g - b.pixels[i].g) +
           std::abs(a.pixels[i].b - b.pixels[i].b);
  return sum / (3.0 * a.pixels.size());
}

class IconFile : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = ReadFileBytes(ArtDir + "/grelbit.ico");
    std::vector<IcoEntry> entries;
    ASSERT_TRUE(ReadIcoDirectory(file_, &entries));
    for (const IcoEntry& e : entries) {
      DecodedPicture picture;
      ASSERT_TRUE(ReadIcoImage(file_, e, &picture)) << e.width << " x " << e.height << " at " << e.bits;
      images_.push_back(picture);
    }
  }
  const DecodedPicture* Find(int side, int bits) const {
    for (const DecodedPicture& p : images_)
      if (p.width == side && p.bits == bits) return &p;
    return nullptr;
  }
  FileBytes file_;
  std::vector<DecodedPicture> images_;
};

TEST_F(IconFile, HoldsTheSizesWindowsAsksFor) {
  struct Wanted {
    int side, bits;
  };
  for (const Wanted w : {Wanted{16, 8}, Wanted{32, 8}, Wanted{48, 32}, Wanted{256, 32}}) {
    const DecodedPicture* p = Find(w.side, w.bits);
    ASSERT_NE(p, nullptr) << w.side << " x " << w.side << " at " << w.bits << " bits";
    if (w.bits == 8) {
      EXPECT_LE(p->palette.size(), 256u);
    }
  }
  EXPECT_EQ(images_.size(), 4u);
}

// Every size is the same square of the same picture: the larger ones shrunk
// by whole blocks come close to the smaller ones.
TEST_F(IconFile, ShowsOnePictureAtEverySize) {
  const DecodedPicture *s16 = Find(16, 8), *s32 = Find(32, 8), *s48 = Find(48, 32), *s256 = Find(256, 32);
  ASSERT_TRUE(s16 && s32 && s48 && s256);
  EXPECT_LT(MeanDifference(Shrink(*s256, 16), *s16), 3.0);
  EXPECT_LT(MeanDifference(Shrink(*s48, 3), *s16), 3.0);
  EXPECT_LT(MeanDifference(Shrink(*s256, 8), *s32), 3.0);
}

// The title picture the show writes, as RGB rows.
bool ReadTitlePicture(DecodedPicture* picture) {
  std::FILE* file = std::fopen(GRELBIT_TEST_TITLE_PICTURE, "rb");
  if (file == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_read_png(png, info, PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_EXPAND, nullptr);
  const bool rgb = png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB;
  picture->width = int(png_get_image_width(png, info));
  picture->height = int(png_get_image_height(png, info));
  png_bytepp rows = png_get_rows(png, info);
  for (int y = 0; rgb && y < picture->height; ++y)
    for (int x = 0; x < picture->width; ++x)
      picture->pixels.push_back(Rgb8{rows[y][x * 3], rows[y][x * 3 + 1], rows[y][x * 3 + 2]});
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return rgb;
}

// The window's icon (src/app/window_icon.cpp) averages the title picture's
// pixels under each of its 32 x 32 pixels, over the square around the "G";
// the file's 32-pixel icon must look the same.
TEST_F(IconFile, MatchesTheWindowIconCutFromTheTitlePicture) {
  DecodedPicture title;
  ASSERT_TRUE(ReadTitlePicture(&title)) << GRELBIT_TEST_TITLE_PICTURE;
  const DecodedPicture* s32 = Find(32, 8);
  ASSERT_NE(s32, nullptr);
  DecodedPicture window;
  window.width = window.height = 32;
  const double left = IconCropLeft * title.width, top = IconCropTop * title.height;
  const double stepX = IconCropWidth * title.width / 32, stepY = IconCropHeight * title.height / 32;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const int x0 = int(left + x * stepX), x1 = int(left + (x + 1) * stepX);
      const int y0 = int(top + y * stepY), y1 = int(top + (y + 1) * stepY);
      int sum[3] = {0, 0, 0}, n = 0;
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx, ++n) {
          sum[0] += title.at(sx, sy).r;
          sum[1] += title.at(sx, sy).g;
          sum[2] += title.at(sx, sy).b;
        }
      window.pixels.push_back(Rgb8{std::uint8_t(sum[0] / n), std::uint8_t(sum[1] / n), std::uint8_t(sum[2] / n)});
    }
  // The window icon's blocks snap to whole pixels of the title picture (3
  // or 4 wide), so its edges sit up to half a title pixel away from the
  // file icon's: the two agree in their colours overall and closely in
  // bulk, where a wrong square, a flip or a colour shift would not.
  EXPECT_LT(MeanDifference(window, *s32), 8.0);
  for (int channel = 0; channel < 3; ++channel) {
    double signedSum = 0;
    for (std::size_t i = 0; i < window.pixels.size(); ++i) {
      const Rgb8 a = window.pixels[i], b = s32->pixels[i];
      signedSum += channel == 0 ? b.r - a.r : channel == 1 ? b.g - a.g : b.b - a.b;
    }
    EXPECT_LT(std::fabs(signedSum / window.pixels.size()), 2.0) << "channel " << channel;
  }
}

}  // namespace
