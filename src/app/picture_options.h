#pragma once
// The picture's size and smoothing, for a window (-nofs) and for a capture.
// Same syntax as every option: '-' or '/', any letter case, the value in the
// next argument.
//   -size WxH   render natively at W x H pixels, the 4:3 picture centred
//               between black bars; at least 320x240 (default 640x480)
//   -msaa N     samples per pixel: 0 (none), 2, 4 or 8
#include <string>

constexpr int PictureWidth = 640;  // the show's own size, in which it is drawn
constexpr int PictureHeight = 480;
constexpr int MinSurfaceWidth = 320;
constexpr int MinSurfaceHeight = 240;
constexpr int MaxSurfaceSide = 16384;  // no GL renderer draws more on a side

struct PictureSettings {
  int width = PictureWidth;  // the surface: a window's client area or a capture's frame
  int height = PictureHeight;
  bool sized = false;  // -size given
  int msaa = -1;       // -msaa N as given; -1: not given
};

// Reads -size and -msaa of the running process (services/options.h). False
// with a one-line reason in `error` for a missing or malformed value, a size
// below 320x240 or above 16384 on a side, or a sample count other than 0, 2,
// 4 or 8.
bool ReadPictureSettings(PictureSettings* settings, std::string* error);

// Parses "WxH" (also 'X'), each side 1..99999 pixels. False for anything else.
bool ParseSurfaceSize(const char* text, int* width, int* height);

// The samples per pixel to ask the driver for: -msaa as given; otherwise 4
// for the desktop's mode and for any surface larger than 640x480 (smooth
// edges where pixels are plenty), else 0, which keeps the picture as it has
// always been.
int MultisampleRequest(const PictureSettings& settings, bool desktop);
