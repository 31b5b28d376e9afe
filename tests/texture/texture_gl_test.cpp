// The texture loader against a real GL context (Mesa under Xvfb): sizes,
// mipmap chains, alpha modes and gamma read back with glGetTexImage; the
// colour-index path through an injected extension string and entry points;
// and the show's own thirteen textures with the parameters the effects use.
#include <gtest/gtest.h>
#include <png.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "gl_window_environment.h"
#include "services/options.h"
#include "texture/texture.h"
#include "texture_png_writer.h"
#include "vfs/xfile.h"

#ifndef GL_CLAMP
#define GL_CLAMP 0x2900
#endif

namespace {

// Stays empty until the environment has made its folder. The fixture refuses to run a test while
// it is empty, and the cleanup skips its delete command.
std::string fixtureDir;

// The GL window, and a folder for the test's PNG files.
class GLEnvironment : public GLWindowEnvironment {
 public:
  GLEnvironment() : GLWindowEnvironment("texture tests", 64, 64) {}
  // The base class brings up the GL window first. mkdtemp then replaces the six X characters in
  // place, so the pattern has to be a writable local array and is copied to fixtureDir only after
  // the call has succeeded.
  void SetUp() override {
    GLWindowEnvironment::SetUp();
    char pattern[] = "/tmp/texture_gl_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fixtureDir = pattern;
  }
  void TearDown() override {
    if (!fixtureDir.empty()) std::system(("rm -rf '" + fixtureDir + "'").c_str());
    GLWindowEnvironment::TearDown();
  }
};

// Registration happens during static initialisation, before any test runs. googletest takes
// ownership of the object and deletes it, so nothing here may do so.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new GLEnvironment);

class TextureGL : public ::testing::Test {
 protected:
  // The loader, the gamma and the options are process-wide, so each test starts by putting them
  // back: no driver overrides, a gamma of 1.0 that leaves samples unchanged, and no command-line
  // arguments.
  void SetUp() override {
    ASSERT_FALSE(fixtureDir.empty());
    ASSERT_TRUE(XF_SetSearchPath(fixtureDir.c_str()));
    ResetTextureLoader(nullptr);
    SetTextureGamma(1.0);
    SetOptionArguments(0, nullptr);
    // glGetError hands back one recorded error at a time, so it is called until none is left.
    // Otherwise an old error would be blamed on this test in TearDown.
    while (glGetError() != GL_NO_ERROR) {
    }
  }
  void TearDown() override {
    // An error raised anywhere in the test and not yet fetched shows up here, including one from a
    // query on a wrong level or format.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // Zero means that the program has set no gamma, which is different from the 1.0 that SetUp
    // chooses.
    SetTextureGamma(0.0);
    ResetTextureLoader(nullptr);
  }
  // Returns the bare name, not the path, because the loader finds the file through the search path
  // that SetUp points at the fixture folder.
  static std::string Put(const std::string& name, const Bytes& png) {
    EXPECT_TRUE(WriteFile(fixtureDir + "/" + name, png));
    return name;
  }
  // Asks about whichever texture is bound to GL_TEXTURE_2D, so it must follow a load with no other
  // bind in between. It serves for any level parameter, such as GL_TEXTURE_ALPHA_SIZE; if GL
  // rejects the query, the result stays -1.
  static int LevelSize(int level, GLenum which) {
    GLint value = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, which, &value);
    return value;
  }
  // Sizes the buffer from the bound texture's own level, so the components argument must match the
  // format: 3 for GL_RGB, 4 for GL_RGBA.
  static Bytes ReadBack(int level, GLenum format, int components) {
    Bytes out(std::size_t(LevelSize(level, GL_TEXTURE_WIDTH)) * LevelSize(level, GL_TEXTURE_HEIGHT) *
              components);
    // With the default alignment of 4, GL would pad each row. A row of two RGB pixels takes 6
    // bytes but would advance by 8, shifting later rows and running past the buffer. The default
    // is restored afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, format, GL_UNSIGNED_BYTE, out.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return out;
  }
};

// Channel 0 holds the column and channel 1 the row, so a pixel read back tells which source pixel
// it came from. This is exact only for sides up to 256, since larger values wrap in a byte.
// Further channels are a mixture that wraps too: at (99, 59), channel 2 is 693 + 177 + 2 = 872,
// stored as 104.
Bytes Gradient(int w, int h, int channels) {
  Bytes samples;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c)
        samples.push_back(static_cast<unsigned char>(c == 0 ? x : c == 1 ? y : (x * 7 + y * 3 + c)));
  return samples;
}

TEST_F(TextureGL, HundredBySixtyBecomesPowersOfTwoWithTheFileSizeReported) {
  const std::string name =
      Put("size.png", WritePng(Picture8(100, 60, PNG_COLOR_TYPE_RGB, Gradient(100, 60, 3))));
  // Starts with values no load would report, so a field the loader fails to fill is noticed.
  TextureInfo info{-1, -1, -1, -1};
  const GLuint texture = LoadTexture(name.c_str(), 0, -1, &info, GL_CLAMP, GL_LINEAR, GL_LINEAR);
  ASSERT_NE(texture, 0u);
  // The loader leaves its texture bound. LevelSize and ReadBack in all these tests depend on that.
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(GLuint(bound), texture);
  EXPECT_EQ(LevelSize(0, GL_TEXTURE_WIDTH), 128);
  EXPECT_EQ(LevelSize(0, GL_TEXTURE_HEIGHT), 64);
  // The info describes the picture in the file, not the enlarged 128x64 texture.
  EXPECT_EQ(info.width, 100);
  EXPECT_EQ(info.height, 60);
  EXPECT_EQ(info.bitDepth, 8);
  EXPECT_EQ(info.alphaBits, 0);
  GLint wrap = 0, minFilter = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
  EXPECT_EQ(wrap, GL_CLAMP);
  EXPECT_EQ(minFilter, GL_LINEAR);
  const Bytes pixels = ReadBack(0, GL_RGB, 3);
  // Column 127 comes from column floor(127 * 100/128) = 99, row 63 from 59.
  const std::size_t last = (std::size_t(63) * 128 + 127) * 3;
  EXPECT_EQ(pixels[last], 99);
  EXPECT_EQ(pixels[last + 1], 59);
  glDeleteTextures(1, &texture);
}

TEST_F(TextureGL, LargeImageIsScaledToTheDriverLimit) {
  TextureDriverOverrides driver;
  // Overrides the reported limit so that scaling down is exercised whatever the real driver
  // allows. The override takes effect through the ResetTextureLoader call, which therefore comes
  // before the load.
  driver.maxTextureSize = 256;
  ResetTextureLoader(&driver);
  Bytes samples(1024 * 1024 * 3);
  for (int y = 0; y < 1024; ++y)
    for (int x = 0; x < 1024; ++x) {
      // Dividing by 4 makes the 1024 positions fit a byte and makes each value equal the texel
      // position expected after scaling from 1024 to 256.
      samples[(y * 1024 + x) * 3 + 0] = static_cast<unsigned char>(x / 4);
      samples[(y * 1024 + x) * 3 + 1] = static_cast<unsigned char>(y / 4);
    }
  const std::string name = Put("large.png", WritePng(Picture8(1024, 1024, PNG_COLOR_TYPE_RGB, samples)));
  TextureInfo info{};
  const GLuint texture = LoadTexture(name.c_str(), 0, -1, &info, GL_REPEAT, GL_LINEAR, GL_LINEAR);
  ASSERT_NE(texture, 0u);
  EXPECT_EQ(LevelSize(0, GL_TEXTURE_WIDTH), 256);
  EXPECT_EQ(LevelSize(0, GL_TEXTURE_HEIGHT), 256);
  EXPECT_EQ(info.width, 1024);
  const Bytes pixels = ReadBack(0, GL_RGB, 3);
  // Texel (100, 200) is taken from source pixel (400, 800), whose red is 400 / 4 = 100 and green
  // 800 / 4 = 200.
  EXPECT_EQ(pixels[(std::size_t(200) * 256 + 100) * 3 + 0], 100);
  EXPECT_EQ(pixels[(std::size_t(200) * 256 + 100) * 3 + 1], 200);
  glDeleteTextures(1, &texture);
}

TEST_F(TextureGL, MipmapChainsWithAndWithoutAveraging) {
  // 64x16 with red = column * 4, green = 255 on even rows and 0 on odd ones.
  Bytes samples(64 * 16 * 3);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 64; ++x) {
      samples[(y * 64 + x) * 3 + 0] = static_cast<unsigned char>(x * 4);
      samples[(y * 64 + x) * 3 + 1] = static_cast<unsigned char>(y % 2 == 0 ? 255 : 0);
    }
  const std::string name = Put("chain.png", WritePng(Picture8(64, 16, PNG_COLOR_TYPE_RGB, samples)));
  // Both sides halve at each level, and a side that has reached 1 stays there while the other goes
  // on: 4x1, 2x1, 1x1.
  const int sizes[][2] = {{64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}};
  // Level -1 builds the chain by averaging blocks, and -2 by keeping the top-left pixel of each
  // block.
  for (int level : {-1, -2}) {
    const GLuint texture = LoadTexture(name.c_str(), level, -1, nullptr, GL_REPEAT,
                                       GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
    ASSERT_NE(texture, 0u);
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(LevelSize(i, GL_TEXTURE_WIDTH), sizes[i][0]) << "level " << i;
      EXPECT_EQ(LevelSize(i, GL_TEXTURE_HEIGHT), sizes[i][1]) << "level " << i;
    }
    // GL reports width 0 for a level that was never specified, so this shows the chain stops at
    // 1x1.
    EXPECT_EQ(LevelSize(7, GL_TEXTURE_WIDTH), 0);
    const Bytes level1 = ReadBack(1, GL_RGB, 3);
    if (level == -1) {
      EXPECT_EQ(level1[0], 2);    // (0 + 4 + 0 + 4) / 4
      EXPECT_EQ(level1[1], 127);  // (255 + 255 + 0 + 0) / 4
    } else {
      EXPECT_EQ(level1[0], 0);    // top-left pixels only
      // Byte 3 is the red of the second texel, which comes from source column 2: 2 * 4 = 8.
      EXPECT_EQ(level1[3], 8);
      EXPECT_EQ(level1[1], 255);
    }
    const Bytes last = ReadBack(6, GL_RGB, 3);
    // Averaging mixes an even and an odd row once, giving 127 everywhere, and later levels average
    // equal values. Without averaging only even rows survive the first step, so green stays 255
    // down to the last level.
    EXPECT_EQ(last[1], level == -1 ? 127 : 255);
    glDeleteTextures(1, &texture);
  }
}

TEST_F(TextureGL, AlphaModes) {
  const std::string name = Put(
      "rgba.png", WritePng(Picture8(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, {90, 60, 30, 7, 0, 0, 0, 200})));
  // Expected pixels for one two-pixel file under each mode. Mode -1 drops the file's alpha and GL
  // reads back 255; -2 keeps 7 and 200; 3 takes the mean, (90 + 60 + 30) / 3 = 60; 0 makes black
  // transparent and the rest opaque; -3 makes everything opaque. The 2x1 size is already a power
  // of two, so no resampling disturbs the values.
  struct Case { int alphaMode; int alphaBits; Bytes rgba; };
  const Case cases[] = {
      {-1, 0, {90, 60, 30, 255, 0, 0, 0, 255}},
      {-2, 8, {90, 60, 30, 7, 0, 0, 0, 200}},
      {3, 8, {90, 60, 30, 60, 0, 0, 0, 0}},
      {0, 8, {90, 60, 30, 255, 0, 0, 0, 0}},
      {-3, 8, {90, 60, 30, 255, 0, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    TextureInfo info{};
    const GLuint texture =
        LoadTexture(name.c_str(), 0, c.alphaMode, &info, GL_CLAMP, GL_NEAREST, GL_NEAREST);
    ASSERT_NE(texture, 0u) << c.alphaMode;
    EXPECT_EQ(info.alphaBits, c.alphaBits) << c.alphaMode;
    // The driver chooses the real alpha depth, so only its presence is compared.
    EXPECT_EQ(LevelSize(0, GL_TEXTURE_ALPHA_SIZE) > 0, c.alphaBits == 8) << c.alphaMode;
    EXPECT_EQ(ReadBack(0, GL_RGBA, 4), c.rgba) << c.alphaMode;
    glDeleteTextures(1, &texture);
  }
  // These are the nearest values outside the accepted range of -3 to 7.
  for (int invalid : {-4, 8}) {
    EXPECT_EQ(LoadTexture(name.c_str(), 0, invalid, nullptr, GL_CLAMP, GL_NEAREST, GL_NEAREST), 0u);
  }
}

TEST_F(TextureGL, GammaFromTheProgramAndFromTheOption) {
  // One row with every byte value. The width of 256 needs no resampling, so texel v shows directly
  // what the gamma does to v.
  Bytes ramp(256);
  for (int v = 0; v < 256; ++v) ramp[v] = static_cast<unsigned char>(v);
  const std::string name = Put("ramp.png", WritePng(Picture8(256, 1, PNG_COLOR_TYPE_GRAY, ramp)));
  auto loadRamp = [&]() {
    const GLuint texture = LoadTexture(name.c_str(), 0, -1, nullptr, GL_CLAMP, GL_NEAREST, GL_NEAREST);
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_NE(texture, 0u);
    const Bytes pixels = ReadBack(0, GL_RGB, 3);
    glDeleteTextures(1, &texture);
    return pixels;
  };
  // A gamma of 0.5 should map v to 255 * sqrt(v / 255): 64 becomes about 127.7. One step of
  // difference is allowed for rounding. Only the red byte of each RGB triple is looked at.
  auto isSqrt = [](const Bytes& p) {
    for (int v = 0; v < 256; ++v)
      if (std::fabs(p[3 * v] - 255.0 * std::sqrt(v / 255.0)) > 1.0) return false;
    return true;
  };
  auto isIdentity = [](const Bytes& p) {
    for (int v = 0; v < 256; ++v)
      if (p[3 * v] != v) return false;
    return true;
  };

  SetTextureGamma(0.5);
  EXPECT_TRUE(isSqrt(loadRamp()));
  SetTextureGamma(1.0);
  EXPECT_TRUE(isIdentity(loadRamp()));

  // The option counts only while the program has not set a gamma.
  const char* withOption[] = {"grelbit", "-gamma", "0.5"};
  // The first argument is the program name. The gamma of 1.0 set above is still in force, so the
  // option has no effect yet.
  SetOptionArguments(3, withOption);
  EXPECT_TRUE(isIdentity(loadRamp()));
  // Withdrawing the program's gamma lets the option through: the screen gamma becomes 2.2 / 0.5 =
  // 4.4.
  SetTextureGamma(0.0);
  EXPECT_TRUE(isSqrt(loadRamp()));
  EXPECT_DOUBLE_EQ(GetTextureScreenGamma(), 4.4);

  // A value that is not a number is ignored, which leaves the screen gamma at 2.2 and the samples
  // unchanged.
  const char* badOption[] = {"grelbit", "/GAMMA", "bright"};
  SetTextureGamma(0.0);
  SetOptionArguments(3, badOption);
  EXPECT_TRUE(isIdentity(loadRamp()));
  EXPECT_DOUBLE_EQ(GetTextureScreenGamma(), 2.2);
  SetOptionArguments(0, nullptr);
}

// The colour-index path, with a driver that claims GL_EXT_paletted_texture.
struct Recorded {
  int colorTableCalls = 0;
  GLsizei count = 0;
  GLenum tableFormat = 0;
  int indexUploads = 0;
  GLint internalFormat = 0;
  GLenum format = 0;
  GLsizei width = 0;
};
// The fakes are plain functions with no context argument, so they report through this global. It
// has to be cleared before each load whose counts are checked.
Recorded recorded;

// Only takes notes and makes no GL call, so no GL error can come from it.
void FakeColorTable(GLenum, GLenum internalFormat, GLsizei count, GLenum, GLenum, const void*) {
  ++recorded.colorTableCalls;
  recorded.count = count;
  recorded.tableFormat = internalFormat;
}

// Swallows colour-index uploads but passes all others to the real glTexImage2D, so a texture that
// took the RGB path can still be read back.
void RecordingTexImage(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                       GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels) {
  if (format == GL_COLOR_INDEX) {
    ++recorded.indexUploads;
    recorded.internalFormat = internalFormat;
    recorded.format = format;
    recorded.width = width;
    return;  // Mesa has no colour-index textures
  }
  glTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
}

// Entry i is the colour (i, 0, 255 - i), and the 256 pixels run through the indices in order,
// starting again at 0 after the last entry. Every entry is thus used, and a pixel's colour reveals
// its index. The entry count must lie between 1 and 256. It is part of the file name, which keeps
// the sizes apart.
std::string PaletteFile(int entries) {
  PngPicture picture;
  picture.width = 16;
  picture.height = 16;
  picture.colourType = PNG_COLOR_TYPE_PALETTE;
  for (int i = 0; i < entries; ++i) {
    picture.palette.push_back(static_cast<unsigned char>(i));
    picture.palette.push_back(0);
    picture.palette.push_back(static_cast<unsigned char>(255 - i));
  }
  for (int i = 0; i < 256; ++i) picture.samples.push_back(static_cast<unsigned char>(i % entries));
  const std::string name = "palette" + std::to_string(entries) + ".png";
  EXPECT_TRUE(WriteFile(fixtureDir + "/" + name, WritePng(picture)));
  return name;
}

TEST_F(TextureGL, ColourIndexPathWithAnInjectedDriver) {
  TextureDriverOverrides driver;
  // The wanted name sits in the middle of the list, so it has to be found between other entries.
  driver.extensions = "GL_ARB_multitexture GL_EXT_paletted_texture GL_EXT_bgra";
  driver.version = "1.1.0";
  driver.colorTable = FakeColorTable;
  driver.texImage2D = RecordingTexImage;
  struct Case { int entries; GLenum internalFormat; };
  // The format follows from the bits an index needs: 256 entries take 8 bits, 16 take 4, 4 take 2
  // and 2 take 1.
  const Case cases[] = {{256, GL_COLOR_INDEX8_EXT}, {16, GL_COLOR_INDEX4_EXT},
                        {4, GL_COLOR_INDEX2_EXT}, {2, GL_COLOR_INDEX1_EXT}};
  for (const Case& c : cases) {
    ResetTextureLoader(&driver);
    recorded = Recorded{};
    const std::string name = PaletteFile(c.entries);
    TextureInfo info{-1, -1, -1, -1};
    // The fake uploads nothing, so success is judged by the returned name and the recorded calls,
    // not by reading the texture back.
    EXPECT_NE(LoadTexture(name.c_str(), 0, -1, &info, GL_REPEAT, GL_LINEAR, GL_LINEAR), 0u);
    EXPECT_EQ(recorded.colorTableCalls, 1) << c.entries;
    EXPECT_EQ(recorded.count, c.entries);
    EXPECT_EQ(recorded.tableFormat, GLenum(GL_RGB8));
    EXPECT_EQ(recorded.indexUploads, 1);
    EXPECT_EQ(recorded.internalFormat, GLint(c.internalFormat));
    EXPECT_EQ(recorded.width, 16);
    EXPECT_EQ(info.alphaBits, 0);
  }

  // The same file with a mipmap chain, or keeping alpha, goes the RGB way.
  ResetTextureLoader(&driver);
  recorded = Recorded{};
  const std::string file256 = PaletteFile(256);
  EXPECT_NE(LoadTexture(file256.c_str(), -1, -1, nullptr, GL_REPEAT, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR), 0u);
  EXPECT_EQ(recorded.indexUploads, 0);
  EXPECT_EQ(LevelSize(0, GL_TEXTURE_WIDTH), 16);
  EXPECT_EQ(LevelSize(4, GL_TEXTURE_WIDTH), 1);
  // Pixel 5 has index 5, so its blue is 255 - 5 = 250. This proves the palette was expanded to
  // real colours.
  EXPECT_EQ(ReadBack(0, GL_RGB, 3)[3 * 5 + 2], 250);

  // A palette size without a colour-index format fails the load.
  recorded = Recorded{};
  const std::string file200 = PaletteFile(200);
  // No format fits 200 entries, and the loader does not fall back to RGB here: the load returns 0.
  EXPECT_EQ(LoadTexture(file200.c_str(), 0, -1, nullptr, GL_REPEAT, GL_LINEAR, GL_LINEAR), 0u);
  EXPECT_EQ(recorded.indexUploads, 0);
}

TEST_F(TextureGL, DriversThatNeverGetColourIndexTextures) {
  const std::string file256 = PaletteFile(256);
  // Each case breaks one condition and keeps the others: a version string naming the 3Dfx beta, an
  // extension name that only begins like the wanted one, and a missing entry point.
  struct Case { const char* name; const char* extensions; const char* version; bool entryPoint; };
  const Case cases[] = {
      {"3Dfx beta", "GL_EXT_paletted_texture", "1.1.0 3Dfx Beta 2", true},
      {"no extension", "GL_EXT_paletted_texture_2 GL_EXT_bgra", "1.1.0", true},
      {"no entry point", "GL_EXT_paletted_texture", "1.1.0", false},
  };
  for (const Case& c : cases) {
    TextureDriverOverrides driver;
    driver.extensions = c.extensions;
    driver.version = c.version;
    driver.colorTable = c.entryPoint ? FakeColorTable : nullptr;
    driver.texImage2D = RecordingTexImage;
    // Finds nothing, so in the last case looking the function up cannot supply the entry point
    // that the override leaves out.
    driver.resolver = [](const char*) -> void* { return nullptr; };
    ResetTextureLoader(&driver);
    recorded = Recorded{};
    const GLuint texture = LoadTexture(file256.c_str(), 0, -1, nullptr, GL_REPEAT, GL_LINEAR, GL_LINEAR);
    EXPECT_NE(texture, 0u) << c.name;
    EXPECT_EQ(recorded.colorTableCalls, 0) << c.name;
    EXPECT_EQ(recorded.indexUploads, 0) << c.name;
    // The load still succeeds, with the palette expanded and sent through the real glTexImage2D.
    EXPECT_EQ(LevelSize(0, GL_TEXTURE_WIDTH), 16) << c.name;
  }
}

TEST_F(TextureGL, FailuresReturnZeroAndLeaveTheNameBound) {
  Put("text.png", Bytes(100, 'x'));
  const Bytes good = WritePng(Picture8(8, 8, PNG_COLOR_TYPE_RGB, Bytes(8 * 8 * 3, 5)));
  // Half of a valid PNG keeps the correct signature but ends early, so the failure comes later
  // than for the text file.
  Put("short.png", Bytes(good.begin(), good.begin() + good.size() / 2));
  for (const char* name : {"missing.png", "text.png", "short.png"}) {
    // The previous binding is remembered because a failed load returns 0 and gives no name.
    // Comparing the bindings shows that each attempt made and bound a new one.
    GLint before = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &before);
    EXPECT_EQ(LoadTexture(name, 0, -1, nullptr, GL_CLAMP, GL_LINEAR, GL_LINEAR), 0u) << name;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_NE(bound, 0) << name;
    EXPECT_NE(bound, before) << name;
    // glIsTexture is true only for a name that has been bound, not for one merely generated.
    EXPECT_TRUE(glIsTexture(GLuint(bound))) << name;
  }
  EXPECT_EQ(LoadTexture(nullptr, 0, -1, nullptr, GL_CLAMP, GL_LINEAR, GL_LINEAR), 0u);
  // Every handle was closed again: a further load still finds a free one.
  for (int i = 0; i < XF_MaxOpenFiles + 2; ++i)
    ASSERT_EQ(LoadTexture("short.png", 0, -1, nullptr, GL_CLAMP, GL_LINEAR, GL_LINEAR), 0u);
  Put("good.png", good);
  EXPECT_NE(LoadTexture("good.png", 0, -1, nullptr, GL_CLAMP, GL_LINEAR, GL_LINEAR), 0u);
}

TEST_F(TextureGL, TheShowsTexturesLoadAsTheEffectsAskForThem) {
  // Replaces the fixture folder with the real resources; SetUp points the path back before the
  // next test.
  ASSERT_TRUE(XF_SetSearchPath(GRELBIT_TEST_RES_DIR));
  SetTextureGamma(0.5);
  struct Case {
    const char* file;
    int level, alphaMode;
    GLint wrap, minFilter, magFilter;
    int width, height, alphaBits;
  };
  const Case cases[] = {
      {"vtl_logo.png", 0, -1, GL_CLAMP, GL_LINEAR, GL_LINEAR, 640, 480, 0},
      {"circle.png", 0, -2, GL_CLAMP, GL_LINEAR, GL_LINEAR, 128, 128, 8},
      {"styar.png", -1, -1, GL_REPEAT, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, 256, 256, 0},
      {"darkdisc.png", 0, -2, GL_CLAMP, GL_LINEAR, GL_LINEAR, 128, 128, 8},
      {"makai1.png", -1, -1, GL_REPEAT, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, 256, 256, 0},
      {"makai2.png", -1, -1, GL_REPEAT, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, 256, 256, 0},
      {"mime01_t.png", -1, -1, GL_REPEAT, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, 256, 256, 0},
      {"mime02_t.png", -1, -1, GL_REPEAT, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, 256, 256, 0},
      {"mime03_t.png", -1, -1, GL_REPEAT, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, 256, 256, 0},
      {"mime01_s.png", 0, -1, GL_CLAMP, GL_LINEAR, GL_LINEAR, 512, 384, 0},
      {"mime02_s.png", 0, -1, GL_CLAMP, GL_LINEAR, GL_LINEAR, 512, 384, 0},
      {"mime03_s.png", 0, -1, GL_CLAMP, GL_LINEAR, GL_LINEAR, 512, 384, 0},
      {"vtl2_t.png", 0, -1, GL_CLAMP, GL_LINEAR, GL_LINEAR, 436, 256, 0},
  };
  for (const Case& c : cases) {
    TextureInfo info{};
    const GLuint texture =
        LoadTexture(c.file, c.level, c.alphaMode, &info, c.wrap, c.minFilter, c.magFilter);
    ASSERT_NE(texture, 0u) << c.file;
    EXPECT_EQ(info.width, c.width) << c.file;
    EXPECT_EQ(info.height, c.height) << c.file;
    EXPECT_EQ(info.alphaBits, c.alphaBits) << c.file;
    const int w = LevelSize(0, GL_TEXTURE_WIDTH), h = LevelSize(0, GL_TEXTURE_HEIGHT);
    // A power of two has a single bit set, so this gives 0 for 512 but 512 for an unscaled 640.
    EXPECT_EQ(w & (w - 1), 0) << c.file;
    EXPECT_EQ(h & (h - 1), 0) << c.file;
    // A real picture, not a blank: its samples spread over the range.
    const Bytes pixels = ReadBack(0, GL_RGB, 3);
    // The limits start crossed, so an empty read would give 0 - 255 = -255 and fail the spread
    // check below.
    int lowest = 255, highest = 0;
    for (unsigned char v : pixels) {
      lowest = std::min<int>(lowest, v);
      highest = std::max<int>(highest, v);
    }
    EXPECT_GT(highest - lowest, 100) << c.file;
    // Checked for each file so that a failure names it; the check in TearDown could not.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.file;
    glDeleteTextures(1, &texture);
  }
}

}  // namespace
