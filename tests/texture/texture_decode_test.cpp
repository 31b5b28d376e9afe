// Decoding PNG files into upload-ready images, without GL: layouts, gamma,
// resampling, and a table of hostile files that must fail cleanly.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "texture/png_decode.h"
#include "texture_png_writer.h"

namespace {

// The default screen gamma of 2.2 cancels the file gamma of 1/2.2 assumed for files without gAMA,
// so tests that keep it can compare exact sample values.
PngDecodeRequest Request(int level, int alphaMode, bool keepPalette = false,
                         double screenGamma = 2.2, int maxSize = 2048) {
  PngDecodeRequest request;
  request.level = level;
  request.alphaMode = alphaMode;
  request.keepPalette = keepPalette;
  request.screenGamma = screenGamma;
  request.maxTextureSize = maxSize;
  return request;
}

// This entry point takes the whole file, signature included, unlike DecodePngTexture.
bool Decode(const Bytes& png, const PngDecodeRequest& request, TextureImage* image) {
  return DecodePngTextureFromMemory(png.data(), png.size(), request, image);
}

// The bytes after the signature, for DecodePngTexture itself.
struct MemoryBytes {
  const unsigned char* at;
  std::size_t left;
};

bool ReadMemory(void* context, unsigned char* destination, std::size_t count) {
  auto* memory = static_cast<MemoryBytes*>(context);
  // A read is all or nothing: a short one fails without moving the cursor or touching the
  // destination.
  if (count > memory->left) return false;
  std::copy(memory->at, memory->at + count, destination);
  memory->at += count;
  memory->left -= count;
  return true;
}

Bytes Pixels(const TextureImage& image) {
  const unsigned char* p = image.pixels.get();
  // Rows are taken as tightly packed. The cast comes first so that the product is computed in
  // size_t and not in int.
  return Bytes(p, p + std::size_t(image.width) * image.height * image.components);
}

// 4x4 palette picture with a 256-entry palette and a transparent entry 1.
PngPicture PalettePicture(int entries) {
  PngPicture picture;
  picture.width = picture.height = 4;
  picture.colourType = PNG_COLOR_TYPE_PALETTE;
  // Entry i is (i, 255 - i, 100), so a decoded colour tells which index it came from: index 1
  // gives (1, 254, 100).
  for (int i = 0; i < entries; ++i) {
    picture.palette.push_back(static_cast<unsigned char>(i));
    picture.palette.push_back(static_cast<unsigned char>(255 - i));
    picture.palette.push_back(100);
  }
  // The indices run 0, 1, 2, 0 along the first row, so the palette needs at least three entries.
  for (int i = 0; i < 16; ++i) picture.samples.push_back(static_cast<unsigned char>(i % 3));
  return picture;
}

TEST(PngDecode, LayoutFollowsColourTypeAndAlphaMode) {
  const Bytes gray = WritePng(Picture8(2, 1, PNG_COLOR_TYPE_GRAY, {0, 200}));
  const Bytes grayAlpha = WritePng(Picture8(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, {50, 128}));
  const Bytes rgb = WritePng(Picture8(1, 1, PNG_COLOR_TYPE_RGB, {10, 20, 30}));
  const Bytes rgba = WritePng(Picture8(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, {90, 60, 30, 7}));
  PngPicture withTrns = PalettePicture(4);
  // Alphas for entries 0 and 1. PNG treats entries past the end of tRNS as opaque.
  withTrns.transparency = {255, 0};
  const Bytes palette = WritePng(withTrns);
  struct Case {
    const char* name;
    const Bytes* png;
    PngDecodeRequest request;
    TextureLayout layout;
    Bytes firstPixel;
  };
  // The palette picture is decoded five ways, and its indices survive in just one: level 0, alpha
  // mode -1 and keepPalette set. Changing any one of these expands it to colours. In the mean
  // brightness case the file's alpha of 7 gives way to (90 + 60 + 30) / 3 = 60.
  const Case cases[] = {
      {"gray becomes RGB", &gray, Request(0, -1), TextureLayout::RGB, {0, 0, 0}},
      {"gray+alpha dropped", &grayAlpha, Request(0, -1), TextureLayout::RGB, {50, 50, 50}},
      {"gray+alpha kept", &grayAlpha, Request(0, -2), TextureLayout::RGBA, {50, 50, 50, 128}},
      {"RGB stays RGB under -2", &rgb, Request(0, -2), TextureLayout::RGB, {10, 20, 30}},
      {"RGBA dropped", &rgba, Request(0, -1), TextureLayout::RGB, {90, 60, 30}},
      {"RGBA kept", &rgba, Request(-1, -2), TextureLayout::RGBA, {90, 60, 30, 7}},
      {"RGBA mean brightness", &rgba, Request(0, 3), TextureLayout::RGBA, {90, 60, 30, 60}},
      {"RGB constant alpha", &rgb, Request(0, -3), TextureLayout::RGBA, {10, 20, 30, 255}},
      {"palette kept as indices", &palette, Request(0, -1, true), TextureLayout::ColourIndex, {0}},
      {"palette expanded for mipmaps", &palette, Request(-1, -1, true), TextureLayout::RGB,
       {0, 255, 100}},
      {"palette expanded without driver", &palette, Request(0, -1, false), TextureLayout::RGB,
       {0, 255, 100}},
      {"palette expanded under -2 with tRNS", &palette, Request(0, -2, true), TextureLayout::RGBA,
       {0, 255, 100, 255}},
      {"palette expanded under computed alpha", &palette, Request(0, 1, true),
       TextureLayout::RGBA, {0, 255, 100, 255}},
  };
  for (const Case& c : cases) {
    TextureImage image;
    ASSERT_TRUE(Decode(*c.png, c.request, &image)) << c.name;
    EXPECT_EQ(image.layout, c.layout) << c.name;
    const Bytes pixels = Pixels(image);
    // Comparing the first pixel is enough to tell the layouts apart, and its length doubles as the
    // expected component count below.
    EXPECT_EQ(Bytes(pixels.begin(), pixels.begin() + c.firstPixel.size()), c.firstPixel) << c.name;
    EXPECT_EQ(image.components, int(c.firstPixel.size())) << c.name;
  }
}

TEST(PngDecode, PaletteTransparencyIsKeptOnlyUnderMinusTwo) {
  PngPicture picture = PalettePicture(4);
  picture.transparency = {255, 0};  // entry 1 transparent
  const Bytes png = WritePng(picture);
  TextureImage image;
  ASSERT_TRUE(Decode(png, Request(0, -2), &image));
  ASSERT_EQ(image.components, 4);
  // Pixels 0 and 1 have indices 0 and 1, so their alphas are bytes 3 and 7, and byte 4 is the red
  // of pixel 1.
  EXPECT_EQ(image.pixels[3], 255);   // index 0
  EXPECT_EQ(image.pixels[7], 0);     // index 1
  EXPECT_EQ(image.pixels[4], 1);     // its colour survives
  // The same image object is decoded into again, so the second result has to replace the first.
  ASSERT_TRUE(Decode(png, Request(0, -1), &image));
  EXPECT_EQ(image.components, 3);
}

TEST(PngDecode, ColourIndexKeepsOneBytePerIndexAndThePalette) {
  PngPicture picture;
  picture.width = 8;
  picture.height = 2;
  picture.colourType = PNG_COLOR_TYPE_PALETTE;
  picture.bitDepth = 2;
  picture.palette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  // Two bits a pixel with the leftmost in the top bits: 0x1B is 00 01 10 11. Eight pixels fill
  // exactly two bytes, so each row takes two of the four.
  picture.samples = {0x1B, 0xE4, 0xFF, 0x00};  // 0,1,2,3,3,2,1,0 / 3*8 0*8
  TextureImage image;
  ASSERT_TRUE(Decode(WritePng(picture), Request(0, -1, true, 2.2), &image));
  EXPECT_EQ(image.layout, TextureLayout::ColourIndex);
  EXPECT_EQ(image.fileBitDepth, 2);
  EXPECT_EQ(image.paletteCount, 4);
  // Indices are unpacked to a byte each but not stretched to 0..255 as gray samples would be;
  // stretched, they would no longer point into the palette.
  EXPECT_EQ(Pixels(image), (Bytes{0, 1, 2, 3, 3, 2, 1, 0, 3, 3, 3, 3, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(image.palette, image.palette + 12), picture.palette);
}

TEST(PngDecode, SixteenBitSamplesAreRoundedToEightBits) {
  PngPicture picture;
  picture.width = 2;
  picture.height = 1;
  picture.colourType = PNG_COLOR_TYPE_RGB;
  picture.bitDepth = 16;
  // Samples are big-endian pairs: 0xFFFF, 0x0000, 0x8080 for the first pixel and 0x1234, 0x007F,
  // 0xFF00 for the second.
  picture.samples = {0xFF, 0xFF, 0x00, 0x00, 0x80, 0x80, 0x12, 0x34, 0x00, 0x7F, 0xFF, 0x00};
  TextureImage image;
  ASSERT_TRUE(Decode(WritePng(picture), Request(0, -1), &image));
  EXPECT_EQ(image.fileBitDepth, 16);
  // Each value is divided by 257 and rounded: 0x1234 is 4660, giving 18.1 and so 18, and 0x007F
  // gives 0.49 and so 0. The last sample tells rounding from dropping the low byte, which would
  // yield 255.
  EXPECT_EQ(Pixels(image), (Bytes{255, 0, 128, 18, 0, 254}));  // 0xFF00 / 257 = 254.0
}

TEST(PngDecode, InterlacedAndLowBitGrayDecodeLikePlainFiles) {
  Bytes samples;
  // Since 37 is odd, the 117 samples all differ modulo 256, and a pixel put in the wrong place by
  // the interlace passes cannot go unnoticed. Sides of 13 and 9 also leave the 8x8 interlace
  // blocks incomplete at the edges.
  for (int i = 0; i < 13 * 9; ++i) samples.push_back(static_cast<unsigned char>(i * 37));
  PngPicture plain = Picture8(13, 9, PNG_COLOR_TYPE_GRAY, samples);
  PngPicture interlaced = plain;
  interlaced.interlaced = true;
  TextureImage a, b;
  ASSERT_TRUE(Decode(WritePng(plain), Request(0, -1), &a));
  ASSERT_TRUE(Decode(WritePng(interlaced), Request(0, -1), &b));
  EXPECT_EQ(Pixels(a), Pixels(b));

  PngPicture gray4;
  gray4.width = 2;
  gray4.height = 1;
  gray4.colourType = PNG_COLOR_TYPE_GRAY;
  gray4.bitDepth = 4;
  // One byte holds two pixels, 15 and 5. Widening four bits to eight multiplies by 17, giving 255
  // and 85 (0x55).
  gray4.samples = {0xF5};
  ASSERT_TRUE(Decode(WritePng(gray4), Request(0, -1), &a));
  EXPECT_EQ(Pixels(a), (Bytes{255, 255, 255, 0x55, 0x55, 0x55}));
}

TEST(PngDecode, GammaHalfIsSquareRootAndOneLeavesSamples) {
  Bytes ramp(256);
  for (int v = 0; v < 256; ++v) ramp[v] = static_cast<unsigned char>(v);
  const Bytes png = WritePng(Picture8(256, 1, PNG_COLOR_TYPE_GRAY, ramp));
  TextureImage image;
  // The exponent applied is 1 / (file gamma * screen gamma). Here 2.2 / 2.2 gives 1, so samples
  // must come back exactly.
  ASSERT_TRUE(Decode(png, Request(0, -1, false, 2.2 / 1.0), &image));
  // Gray is expanded to RGB, so sample v is found at byte 3 * v.
  for (int v = 0; v < 256; ++v) ASSERT_EQ(image.pixels[3 * v], v);
  // A screen gamma of 4.4 against 1/2.2 gives a product of 2 and an exponent of 1/2: 64 becomes
  // about 128.
  ASSERT_TRUE(Decode(png, Request(0, -1, false, 2.2 / 0.5), &image));
  for (int v = 0; v < 256; ++v)
    ASSERT_NEAR(image.pixels[3 * v], 255.0 * std::sqrt(v / 255.0), 1.0) << v;

  // A file's own gAMA replaces the 1/2.2 default: gAMA 1.0 with screen 2.2.
  PngPicture linear = Picture8(256, 1, PNG_COLOR_TYPE_GRAY, ramp);
  // The product is now 1.0 * 2.2, so 64 becomes about 136. Had the file's gamma been ignored, it
  // would have stayed 64.
  linear.fileGamma = 1.0;
  ASSERT_TRUE(Decode(WritePng(linear), Request(0, -1, false, 2.2), &image));
  EXPECT_NEAR(image.pixels[3 * 64], 255.0 * std::pow(64 / 255.0, 1 / 2.2), 1.0);
}

TEST(PngDecode, PaletteGammaIsAppliedToTheKeptPalette) {
  // The pixels use just indices 0 to 2, yet the check below looks at entry 64: the correction has
  // to cover the whole palette, not merely the colours in use.
  PngPicture picture = PalettePicture(256);
  TextureImage image;
  ASSERT_TRUE(Decode(WritePng(picture), Request(0, -1, true, 4.4), &image));
  ASSERT_EQ(image.paletteCount, 256);
  EXPECT_NEAR(image.palette[3 * 64], 255.0 * std::sqrt(64 / 255.0), 1.0);
}

TEST(PngDecode, ResamplesToPowersOfTwoAndKeepsTheFileSize) {
  struct Case { int w, h, maxSize, outW, outH; };
  // 100x60 grows to 128x64, and 1024x1024 shrinks to the 256 limit. In the last case 640 is held
  // to 512 while 480 grows to it, so the two sides are sized separately.
  const Case cases[] = {{100, 60, 2048, 128, 64}, {1024, 1024, 256, 256, 256}, {1, 1, 2048, 1, 1},
                        {640, 480, 512, 512, 512}};
  for (const Case& c : cases) {
    const Bytes png = WritePng(Picture8(c.w, c.h, PNG_COLOR_TYPE_RGB, Bytes(c.w * c.h * 3, 9)));
    TextureImage image;
    ASSERT_TRUE(Decode(png, Request(0, -1, false, 2.2, c.maxSize), &image));
    // The file's own size is reported next to the resampled one.
    EXPECT_EQ(image.fileWidth, c.w);
    EXPECT_EQ(image.fileHeight, c.h);
    EXPECT_EQ(image.width, c.outW);
    EXPECT_EQ(image.height, c.outH);
  }
}

// The file itself is sound, so a failure here can come only from the request.
TEST(PngDecode, InvalidRequestsFail) {
  const Bytes png = WritePng(Picture8(1, 1, PNG_COLOR_TYPE_RGB, {1, 2, 3}));
  TextureImage image;
  // -4 lies just below -3, a mode the layout test accepts.
  for (int alphaMode : {-4, 8, 100, -100}) EXPECT_FALSE(Decode(png, Request(0, alphaMode), &image));
  EXPECT_FALSE(Decode(png, Request(-3, -1), &image));
  EXPECT_FALSE(Decode(png, Request(0, -1, false, 0.0), &image));
  EXPECT_FALSE(Decode(png, Request(0, -1, false, 2.2, 0), &image));
  // The one image went through every refused request and must still hold no pixels.
  EXPECT_EQ(image.pixels, nullptr);
}

// Damaged and hostile files. Each must fail with nothing allocated (the
// sanitizer build's leak checker watches), never crash or hang.
TEST(PngDecode, HostileFilesFail) {
  // Most cases below are this file with one thing changed, so that each aims at a single check.
  const Bytes good = WritePng(Picture8(16, 16, PNG_COLOR_TYPE_RGB, Bytes(16 * 16 * 3, 77)));
  const std::size_t ihdr = FindChunk(good, "IHDR");
  const std::size_t idat = FindChunk(good, "IDAT");
  ASSERT_NE(ihdr, std::string::npos);
  ASSERT_NE(idat, std::string::npos);

  // Rewrites the IHDR fields in place. A chunk starts with 4 bytes of length and 4 of type, so the
  // width is at offset 8, the height at 12 and the colour type at 17. The CRC is recomputed;
  // otherwise the file would be rejected for the checksum before the new values were looked at.
  auto sized = [&](std::uint32_t w, std::uint32_t h, unsigned char colourType) {
    Bytes png = good;
    PutBigEndian32(&png, ihdr + 8, w);
    PutBigEndian32(&png, ihdr + 12, h);
    png[ihdr + 17] = colourType;
    FixChunkCrc(&png, ihdr);
    return png;
  };
  auto paletteOf = [](int entries, bool writeTrailingBadIndex) {
    PngPicture p = PalettePicture(entries);
    // The last pixel gets index 200, far past a four-entry palette.
    if (writeTrailingBadIndex) p.samples[15] = 200;
    return WritePng(p);
  };

  struct Case { const char* name; Bytes png; };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"signature only", Bytes(good.begin(), good.begin() + 8)});
  cases.push_back({"not a PNG", Bytes(64, 'x')});
  // The cuts fall after the first chunk's length field, before the last IHDR data byte, before the
  // IDAT type, inside the IDAT data, one byte before the 12-byte IEND chunk, and one byte before
  // the end of the file.
  for (std::size_t cut : {std::size_t{12}, ihdr + 20, idat + 4, idat + 20, good.size() - 13,
                          good.size() - 1})
    cases.push_back({"truncated", Bytes(good.begin(), good.begin() + cut)});
  {
    Bytes bad = good;
    // Offset 20 is the last of the 13 IHDR data bytes. Changing it leaves the stored CRC out of
    // step with the data.
    bad[ihdr + 20] ^= 1;  // IHDR CRC
    cases.push_back({"bad IHDR CRC", bad});
    bad = good;
    bad[idat + 10] ^= 0x40;  // IDAT data without fixing its CRC
    cases.push_back({"bad IDAT CRC", bad});
    bad = good;
    bad[idat + 10] ^= 0x40;
    // With the checksum made right again, the damage can be noticed only while inflating the data.
    FixChunkCrc(&bad, idat);
    cases.push_back({"corrupt deflate stream", bad});
  }
  // 2^31 - 1 is the largest side the PNG format allows, so the header is legal and the decoder's
  // own limits have to stop it.
  cases.push_back({"absurd size", sized(0x7FFFFFFF, 0x7FFFFFFF, 2)});
  // One pixel high, so the side exceeds its limit while the total size stays small.
  cases.push_back({"side over the limit", sized(PngMaxSide + 1, 1, 2)});
  // Four bytes a pixel make 8192 * 8192 * 4 = 268435456 bytes.
  cases.push_back({"bytes over the limit", sized(8192, 8192, 6)});
  cases.push_back({"zero width", sized(0, 16, 2)});
  // PNG defines colour types 0, 2, 3, 4 and 6.
  cases.push_back({"bad colour type", sized(16, 16, 5)});
  {
    Bytes noPalette = sized(16, 16, 3);  // palette type without PLTE
    cases.push_back({"palette type without PLTE", noPalette});
  }
  {
    Bytes p = paletteOf(4, false);
    const std::size_t plte = FindChunk(p, "PLTE");
    // Four entries take 12 bytes, so 13 leaves a remainder of one.
    PutBigEndian32(&p, plte, 13);  // length not a multiple of 3
    FixChunkCrc(&p, plte);
    cases.push_back({"PLTE length not a multiple of 3", p});

    // 257 entries: one more than any palette may hold.
    Bytes big = paletteOf(256, false);
    const std::size_t at = FindChunk(big, "PLTE");
    // Length, type and CRC take 12 bytes and the entries 771. The bytes not set below keep the
    // filler 0x40 until the CRC is computed.
    Bytes chunk(12 + 257 * 3, 0x40);
    PutBigEndian32(&chunk, 0, 257 * 3);
    chunk[4] = 'P';
    chunk[5] = 'L';
    chunk[6] = 'T';
    chunk[7] = 'E';
    // The old chunk, 12 + 768 bytes, is cut out before the longer one goes in at the same offset.
    big.erase(big.begin() + at, big.begin() + at + 12 + 256 * 3);
    big.insert(big.begin() + at, chunk.begin(), chunk.end());
    FixChunkCrc(&big, at);
    cases.push_back({"PLTE with 257 entries", big});
  }

  // libpng's complaints reach the caller as the reason, never stderr.
  ::testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    // The requests cover plain RGB, kept alpha with level -1, a kept palette and a computed alpha,
    // so each file is tried on several routes through the decoder.
    for (const PngDecodeRequest& request :
         {Request(0, -1), Request(-1, -2), Request(0, -1, true), Request(0, 7)}) {
      // A fresh image for each attempt, so that the checks below see what this decode left behind.
      TextureImage image;
      EXPECT_FALSE(Decode(c.png, request, &image)) << c.name;
      EXPECT_EQ(image.pixels, nullptr) << c.name;
      EXPECT_EQ(image.width, 0) << c.name;
      // Without 8 bytes there is no signature to skip, and the size computed below would wrap
      // around.
      if (c.png.size() < 8) continue;
      MemoryBytes memory{c.png.data() + 8, c.png.size() - 8};
      PngDecodeNotes notes;
      // Preset so that the check can tell a reason written by this call from one left over.
      notes.failure = "stale";
      EXPECT_FALSE(DecodePngTexture(ReadMemory, &memory, request, &image, &notes));
      EXPECT_FALSE(notes.failure.empty() || notes.failure == "stale") << c.name;
    }
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  // Indices beyond a short palette are libpng's to handle: the load either
  // fails or gives colours from the palette, never memory past it.
  TextureImage image;
  if (Decode(paletteOf(4, true), Request(0, -1), &image)) {
    // If the load succeeds, mode -1 still promises plain RGB.
    EXPECT_EQ(image.components, 3);
  }
}

TEST(PngDecode, ReadCallbackFailureIsAFailure) {
  const Bytes good = WritePng(Picture8(8, 8, PNG_COLOR_TYPE_RGB, Bytes(8 * 8 * 3, 1)));
  // Both numbers are offsets from the start of the file: the next byte to read, and the first byte
  // the callback refuses to pass.
  struct Budget { const Bytes* png; std::size_t at, allowed; };
  auto read = [](void* context, unsigned char* destination, std::size_t count) {
    auto* budget = static_cast<Budget*>(context);
    // A read that crosses the limit fails whole, with nothing copied.
    if (budget->at + count > budget->allowed) return false;
    std::copy(budget->png->begin() + budget->at, budget->png->begin() + budget->at + count,
              destination);
    budget->at += count;
    return true;
  };
  ::testing::internal::CaptureStderr();
  // Starts with nothing readable past the signature. Steps of 7 make the cut drift through
  // lengths, types, data and checksums, and since the limit stays below the file size, at least
  // the last byte is missing each time.
  for (std::size_t allowed = 8; allowed < good.size(); allowed += 7) {
    Budget budget{&good, 8, allowed};
    TextureImage image;
    PngDecodeNotes notes;
    EXPECT_FALSE(DecodePngTexture(read, &budget, Request(0, -1), &image, &notes)) << allowed;
    // The callback can only return false, so the wording is the same wherever the cut falls.
    EXPECT_EQ(notes.failure, "libpng: Read Error") << allowed;
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // The same callback with the full file succeeds, which shows that the limit caused the failures
  // above.
  Budget all{&good, 8, good.size()};
  TextureImage image;
  PngDecodeNotes notes;
  EXPECT_TRUE(DecodePngTexture(read, &all, Request(0, -1), &image, &notes));
  EXPECT_EQ(notes.failure, "");
  EXPECT_EQ(notes.warning, "");
}

// A damaged chunk the image does not need: libpng drops it with a warning,
// which the caller gets, and the image decodes.
TEST(PngDecode, AWarningIsHandedBackAndTheImageDecodes) {
  Bytes png = WritePng(Picture8(4, 4, PNG_COLOR_TYPE_RGB, Bytes(4 * 4 * 3, 9)));
  const std::size_t idat = FindChunk(png, "IDAT");
  ASSERT_NE(idat, std::string::npos);
  // A tEXt chunk ("a" = "b") whose CRC is wrong.
  const Bytes text = {0, 0, 0, 3, 't', 'E', 'X', 't', 'a', 0, 'b', 0, 0, 0, 0};
  // Placed ahead of IDAT, so the reader meets the damaged chunk before any pixel data.
  png.insert(png.begin() + idat, text.begin(), text.end());
  MemoryBytes memory{png.data() + 8, png.size() - 8};
  TextureImage image;
  PngDecodeNotes notes;
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(DecodePngTexture(ReadMemory, &memory, Request(0, -1), &image, &notes));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(notes.failure, "");
  // rfind with position 0 matches at the very start only, which makes it a prefix test.
  EXPECT_EQ(notes.warning.rfind("libpng: ", 0), 0u) << notes.warning;
  EXPECT_NE(notes.warning.find("CRC"), std::string::npos) << notes.warning;
  EXPECT_EQ(image.width, 4);
}

}  // namespace
