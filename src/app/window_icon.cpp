/*
 * Makes a 32 x 32 RGBA icon by averaging a square region of the title picture. The file is read
 * whole into memory, decoded and then reduced cell by cell. Every failure returns before the
 * window is touched.
 */
#include "app/window_icon.h"

#include <cstdint>
#include <memory>
#include <new>

#include "texture/png_decode.h"
#include "vfs/xfile.h"

namespace {

constexpr int IconSide = 32;  // pixels; window managers scale it as they need
// The square around the "G" of GRELBIT in the 640x480 title picture.
constexpr double CropLeft = 44.0 / 640.0, CropTop = 244.0 / 480.0;
// Kept as fractions so the crop follows the picture's real size: 110 pixels at a width of 640, 220
// at 1280.
constexpr double CropWidth = 110.0 / 640.0, CropHeight = 110.0 / 480.0;

// Finds the length by seeking to the end and asking for the position. An empty file counts as a
// failure, the handle is closed on success and failure alike, and *size is 0 unless all bytes were
// read.
bool ReadWholeFile(const char* name, std::unique_ptr<unsigned char[]>* bytes, unsigned* size) {
  const int handle = XF_Open(name);
  if (handle == 0) return false;
  bool ok = XF_SeekFromEnd(handle, 0);
  const int length = XF_Tell(handle);
  ok = ok && length > 0 && XF_Seek(handle, 0);
  if (ok) {
    bytes->reset(new (std::nothrow) unsigned char[static_cast<unsigned>(length)]);
    ok = *bytes != nullptr && XF_Read(bytes->get(), static_cast<unsigned>(length), handle);
  }
  XF_Close(handle);
  *size = ok ? static_cast<unsigned>(length) : 0;
  return ok;
}

}  // namespace

void SetIconFromTitleArt(sys::WindowHandle window) {
  std::unique_ptr<unsigned char[]> file;
  unsigned size = 0;
  if (!ReadWholeFile("vtl_logo.png", &file, &size)) return;
  PngDecodeRequest request;
  request.maxTextureSize = 1024;
  TextureImage image;
  // Three components are required because the loop below steps three bytes per pixel.
  if (!DecodePngTextureFromMemory(file.get(), size, request, &image) || image.components != 3) return;

  // Each icon pixel averages the picture's pixels under it (a box filter).
  std::uint8_t icon[IconSide * IconSide * 4];
  const double left = CropLeft * image.width, top = CropTop * image.height;
  const double stepX = CropWidth * image.width / IconSide, stepY = CropHeight * image.height / IconSide;
  for (int y = 0; y < IconSide; ++y) {
    for (int x = 0; x < IconSide; ++x) {
      // Each cell ends where the next begins, so no pixel is skipped or used twice. At a width of
      // 640 the step is 3.4375: cell 0 covers columns 44 to 46, cell 1 columns 47 to 49.
      const int x0 = static_cast<int>(left + x * stepX), x1 = static_cast<int>(left + (x + 1) * stepX);
      const int y0 = static_cast<int>(top + y * stepY), y1 = static_cast<int>(top + (y + 1) * stepY);
      unsigned sum[3] = {0, 0, 0};
      unsigned count = 0;
      for (int sy = y0; sy < y1 && sy < image.height; ++sy) {
        for (int sx = x0; sx < x1 && sx < image.width; ++sx) {
          const unsigned char* p = image.pixels.get() + (static_cast<std::size_t>(sy) * image.width + sx) * 3;
          for (int c = 0; c < 3; ++c) sum[c] += p[c];
          ++count;
        }
      }
      std::uint8_t* out = icon + (y * IconSide + x) * 4;
      // In a very small picture a cell can hold no pixel; it then becomes black, without a
      // division by zero.
      for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>(count ? sum[c] / count : 0);
      out[3] = 255;
    }
  }
  sys::SetWindowIcon(window, icon, IconSide, IconSide);
}
