// Measures frames of the show rendered at other sizes and with multisampling
// against the same frames at 640x480, by the picture's geometry alone:
//
//   picture_size_check psnr SMALL.png LARGE.png MIN_DB [BLUR]
//       LARGE (a whole multiple of SMALL's size) averaged down to SMALL's
//       size, then the peak signal-to-noise ratio against SMALL over all
//       three channels; fails below MIN_DB. With BLUR, both are first
//       averaged over (2 BLUR + 1) squared pixels.
//   picture_size_check bars PNG LEFT WIDTH
//       every pixel left of column LEFT and from LEFT + WIDTH on is black,
//       and the picture reaches both edge columns (LEFT and LEFT + WIDTH - 1
//       are not black in most rows): the bars end exactly where it starts.
//   picture_size_check smooth SHARP.png SMOOTH.png MIN_PIXELS
//       SMOOTH differs from SHARP in at least MIN_PIXELS pixels, and nearly
//       every one of them has a colour between the darkest and the lightest
//       of SHARP's 3x3 neighbourhood there, on an edge: a blend along lines,
//       not a changed picture.
//
// Exit status 0 when the frame passes, 1 with the reason when it does not,
// 2 for bad arguments or an unreadable image. The measurements are printed
// either way.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;  // top row first
  const unsigned char* At(int x, int y) const {
    return &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3];
  }
};

bool ReadPng(const char* path, Image* image) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path)) return false;
  png.format = PNG_FORMAT_RGB;
  image->width = static_cast<int>(png.width);
  image->height = static_cast<int>(png.height);
  image->rgb.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image->rgb.data(), 0, nullptr)) {
    png_image_free(&png);
    return false;
  }
  return true;
}

bool IsBlack(const unsigned char* p) { return p[0] == 0 && p[1] == 0 && p[2] == 0; }

// The image averaged over (2 radius + 1) squared pixels around each pixel
// (the border clamped): what a line's place and weight leave after the exact
// pixels it was rasterised on are forgiven.
Image Blur(const Image& image, int radius) {
  if (radius <= 0) return image;
  Image out = image;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      for (int c = 0; c < 3; ++c) {
        int sum = 0, count = 0;
        for (int dy = -radius; dy <= radius; ++dy) {
          for (int dx = -radius; dx <= radius; ++dx) {
            const int sx = std::clamp(x + dx, 0, image.width - 1), sy = std::clamp(y + dy, 0, image.height - 1);
            sum += image.At(sx, sy)[c];
            ++count;
          }
        }
        out.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3 + c] =
            static_cast<unsigned char>((sum + count / 2) / count);
      }
    }
  }
  return out;
}

// `large` averaged down by a whole factor to `small`'s size.
Image Shrink(const Image& large, int factor) {
  Image out;
  out.width = large.width / factor;
  out.height = large.height / factor;
  out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int dy = 0; dy < factor; ++dy) {
          for (int dx = 0; dx < factor; ++dx) sum += large.At(x * factor + dx, y * factor + dy)[c];
        }
        const int count = factor * factor;
        out.rgb[(static_cast<std::size_t>(y) * out.width + x) * 3 + c] =
            static_cast<unsigned char>((sum + count / 2) / count);
      }
    }
  }
  return out;
}

int Psnr(const Image& small, const Image& large, double minimum, int blur) {
  if (small.width == 0 || large.width % small.width != 0 || large.height % small.height != 0 ||
      large.width / small.width != large.height / small.height) {
    std::fprintf(stderr, "%dx%d is no whole multiple of %dx%d\n", large.width, large.height, small.width,
                 small.height);
    return 2;
  }
  const int factor = large.width / small.width;
  const Image a = Blur(small, blur);
  const Image b = Blur(Shrink(large, factor), blur);
  double squares = 0.0;
  for (std::size_t i = 0; i < a.rgb.size(); ++i) {
    const double difference = static_cast<double>(a.rgb[i]) - static_cast<double>(b.rgb[i]);
    squares += difference * difference;
  }
  const double mse = squares / static_cast<double>(a.rgb.size());
  const double psnr = mse > 0.0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : 99.0;
  std::printf("psnr %.2f dB (factor %d, blur %dx%d)\n", psnr, factor, 2 * blur + 1, 2 * blur + 1);
  if (psnr < minimum) {
    std::printf("below %.1f dB\n", minimum);
    return 1;
  }
  return 0;
}

int Bars(const Image& image, int left, int width) {
  const int right = left + width;  // first column of the right bar
  if (left < 0 || right > image.width || width <= 0) return 2;
  long lit = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if ((x < left || x >= right) && !IsBlack(image.At(x, y))) ++lit;
    }
  }
  int leftEdge = 0, rightEdge = 0;
  for (int y = 0; y < image.height; ++y) {
    leftEdge += !IsBlack(image.At(left, y));
    rightEdge += !IsBlack(image.At(right - 1, y));
  }
  std::printf("lit pixels in the bars %ld; picture rows reaching column %d: %d, column %d: %d of %d\n", lit,
              left, leftEdge, right - 1, rightEdge, image.height);
  if (lit != 0) return 1;
  if (leftEdge * 2 < image.height || rightEdge * 2 < image.height) return 1;
  return 0;
}

int Smooth(const Image& sharp, const Image& smooth, long minimum) {
  if (sharp.width != smooth.width || sharp.height != smooth.height) return 2;
  long differing = 0, blended = 0;
  for (int y = 1; y + 1 < sharp.height; ++y) {
    for (int x = 1; x + 1 < sharp.width; ++x) {
      const unsigned char* s = smooth.At(x, y);
      const unsigned char* h = sharp.At(x, y);
      if (s[0] == h[0] && s[1] == h[1] && s[2] == h[2]) continue;
      ++differing;
      bool between = true, edge = false;
      for (int c = 0; c < 3; ++c) {
        int low = 255, high = 0;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int v = sharp.At(x + dx, y + dy)[c];
            low = std::min(low, v);
            high = std::max(high, v);
          }
        }
        edge = edge || high - low > 8;
        between = between && s[c] + 3 >= low && s[c] <= high + 3;
      }
      blended += between && edge;
    }
  }
  const double share = differing > 0 ? static_cast<double>(blended) / static_cast<double>(differing) : 0.0;
  std::printf("pixels changed %ld, of them blends on an edge %ld (%.1f%%)\n", differing, blended, 100.0 * share);
  if (differing < minimum || share < 0.9) return 1;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string what = argv[1];
  if (what == "psnr" && (argc == 5 || argc == 6)) {
    Image small, large;
    if (!ReadPng(argv[2], &small) || !ReadPng(argv[3], &large)) return 2;
    return Psnr(small, large, std::atof(argv[4]), argc == 6 ? std::atoi(argv[5]) : 0);
  }
  if (what == "bars" && argc == 5) {
    Image image;
    if (!ReadPng(argv[2], &image)) return 2;
    return Bars(image, std::atoi(argv[3]), std::atoi(argv[4]));
  }
  if (what == "smooth" && argc == 5) {
    Image sharp, smooth;
    if (!ReadPng(argv[2], &sharp) || !ReadPng(argv[3], &smooth)) return 2;
    return Smooth(sharp, smooth, std::atol(argv[4]));
  }
  std::fprintf(stderr, "usage: picture_size_check psnr|bars|smooth ...\n");
  return 2;
}
