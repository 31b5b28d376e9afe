// Loading the show's thirteen textures: libpng decoding alone (the floor),
// our decoding with the effects' parameters (gamma, expansion, resampling,
// computed sizes), and the whole LoadTexture road through the file system
// into GL. The GL case needs a display: run under
//   xvfb-run -a -s '-screen 0 1024x768x24' env SDL_VIDEODRIVER=x11 texture_bench
#include <benchmark/benchmark.h>
#include <png.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "texture/png_decode.h"
#include "texture/texture.h"
#include "platform/system.h"
#include "vfs/xfile.h"

#ifndef GL_CLAMP
// Some GL headers leave out this legacy wrap mode, and the table below needs it.
#define GL_CLAMP 0x2900
#endif

namespace {

struct ShowTexture {
  const char* file;
  // In the table, level -1 goes with the minification filters that read mipmaps and level 0 with
  // plain GL_LINEAR. Change the two together, since a mipmap filter on a texture without its
  // smaller levels leaves it incomplete in GL.
  int level, alphaMode;
  GLint wrap, minFilter, magFilter;
};

// The parameters each effect loads its texture with.
const ShowTexture showTextures[] = {
    {"vtl_logo.png", 0, -1, GL_CLAMP, GL_LINEAR, GL_LINEAR},
    {"circle.png", 0, -2, GL_CLAMP, GL_LINEAR, GL_LINEAR},
    {"styar.png", -1, -1, GL_REPEAT, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
    {"darkdisc.png", 0, -2, GL_CLAMP, GL_LINEAR, GL_LINEAR},
    {"makai1.png", -1, -1, GL_REPEAT, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
    {"makai2.png", -1, -1, GL_REPEAT, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
    {"mime01_t.png", -1, -1, GL_REPEAT, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST},
    {"mime02_t.png", -1, -1, GL_REPEAT, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST},
    {"mime03_t.png", -1, -1, GL_REPEAT, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST},
    {"mime01_s.png", 0, -1, GL_CLAMP, GL_LINEAR, GL_LINEAR},
    {"mime02_s.png", 0, -1, GL_CLAMP, GL_LINEAR, GL_LINEAR},
    {"mime03_s.png", 0, -1, GL_CLAMP, GL_LINEAR, GL_LINEAR},
    {"vtl2_t.png", 0, -1, GL_CLAMP, GL_LINEAR, GL_LINEAR},
};

// A file that cannot be opened gives an empty vector, not an error. It shows up later, when the
// first read of the PNG signature fails and the benchmark reports a failed decode.
std::vector<unsigned char> ReadWholeFile(const std::string& path) {
  std::vector<unsigned char> bytes;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    unsigned char buffer[65536];
    // fread returns a short count for the last block and 0 at the end, so a file of 150000 bytes
    // arrives as 65536, 65536 and 18928.
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
  }
  return bytes;
}

// The files are read on the first call and kept. The decoding benchmarks call this before their
// timed loops, so disk time stays out of the figures. The order is that of showTextures, which
// lets BM_DecodeForUpload use one index for both.
const std::vector<std::vector<unsigned char>>& Files() {
  static const std::vector<std::vector<unsigned char>> files = [] {
    std::vector<std::vector<unsigned char>> all;
    for (const ShowTexture& t : showTextures)
      all.push_back(ReadWholeFile(std::string(GRELBIT_BENCH_RES_DIR) + "/" + t.file));
    return all;
  }();
  return files;
}

// A read cursor over bytes it does not own; the file's vector must outlive the decode.
struct Memory {
  const unsigned char* data;
  std::size_t left;
};

// libpng expects exactly n bytes or no return at all. On a short file png_error jumps back to the
// setjmp in DecodeWithLibpngOnly instead of returning here.
void ReadMemory(png_structp png, png_bytep out, png_size_t n) {
  auto* m = static_cast<Memory*>(png_get_io_ptr(png));
  if (n > m->left) png_error(png, "short");
  std::memcpy(out, m->data, n);
  m->data += n;
  m->left -= n;
}

// The floor: libpng decoding each file to 8-bit samples, nothing else.
bool DecodeWithLibpngOnly(const std::vector<unsigned char>& file, std::vector<unsigned char>* pixels) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Declared before setjmp so that a jump back does not skip its destructor and the error return
  // still frees it.
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  Memory memory{file.data(), file.size()};
  png_set_read_fn(png, &memory, ReadMemory);
  png_read_info(png, info);
  // Palette and low-depth grey images are widened to 8-bit samples, and transparency chunks become
  // an alpha channel.
  png_set_expand(png);
  png_set_scale_16(png);
  // This has to come before the row size is asked for, because the transformations change it: a
  // row of 100 palette pixels at 8 bits is 100 bytes in the file but 300 once expanded to RGB.
  png_read_update_info(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  // Resizing may move the buffer, so the row pointers are taken only afterwards.
  pixels->resize(rowBytes * height);
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels->data() + y * rowBytes;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

void BM_LibpngDecodeOnly(benchmark::State& state) {
  const auto& files = Files();
  // Kept across files and rounds, so its capacity is reused and the floor is not charged for a new
  // pixel buffer each time.
  std::vector<unsigned char> pixels;
  for (auto _ : state)
    for (const auto& file : files)
      if (!DecodeWithLibpngOnly(file, &pixels)) state.SkipWithError("decode failed");
}
BENCHMARK(BM_LibpngDecodeOnly)->Unit(benchmark::kMillisecond);

void BM_DecodeForUpload(benchmark::State& state) {
  const auto& files = Files();
  for (auto _ : state)
    for (std::size_t i = 0; i < files.size(); ++i) {
      PngDecodeRequest request;
      request.level = showTextures[i].level;
      request.alphaMode = showTextures[i].alphaMode;
      // This comes to 4.4; the 0.5 is the same value that BM_LoadTextureAll hands to
      // SetTextureGamma.
      request.screenGamma = 2.2 / 0.5;
      request.maxTextureSize = 16384;
      TextureImage image;
      if (!DecodePngTextureFromMemory(files[i].data(), files[i].size(), request, &image))
        state.SkipWithError("decode failed");
      benchmark::DoNotOptimize(image.pixels.get());
    }
}
BENCHMARK(BM_DecodeForUpload)->Unit(benchmark::kMillisecond);

void NoUpload(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*) {}

// state.range(0): 1 the real upload, 0 everything but the driver's glTexImage2D.
void BM_LoadTextureAll(benchmark::State& state) {
  // The library may call this function several times, for each argument and while it settles the
  // iteration count. The window and context are made once, and a failure is remembered too, so
  // later calls skip at once.
  static bool ready = [] {
    if (!sys::Init()) return false;
    auto procedure = [](sys::WindowHandle w, std::uint32_t id, std::uintptr_t wp, std::intptr_t lp) {
      return sys::DefWindowProc(w, id, wp, lp);
    };
    sys::WindowHandle window = sys::CreateMainWindow("texture bench", 64, 64, procedure);
    return window != nullptr && sys::CreateGLContext(window, 32, 24) == sys::ContextResult::Ok;
  }();
  if (!ready) {
    state.SkipWithError("no GL context (run under xvfb-run)");
    return;
  }
  XF_SetSearchPath(GRELBIT_BENCH_RES_DIR);
  SetTextureGamma(0.5);
  TextureDriverOverrides driver;
  if (state.range(0) == 0) driver.texImage2D = NoUpload;
  ResetTextureLoader(&driver);
  // The 13 here, in the loop and in glDeleteTextures must equal the number of rows in
  // showTextures.
  GLuint names[13];
  for (auto _ : state) {
    for (int i = 0; i < 13; ++i) {
      const ShowTexture& t = showTextures[i];
      names[i] = LoadTexture(t.file, t.level, t.alphaMode, nullptr, t.wrap, t.minFilter, t.magFilter);
      if (names[i] == 0) state.SkipWithError("load failed");
    }
    // GL may queue work and return early; waiting here counts the uploads in this round's time.
    glFinish();
    state.PauseTiming();
    glDeleteTextures(13, names);
    // The deletions must finish while the clock is stopped, or their cost would run into the next
    // round.
    glFinish();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadTextureAll)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
