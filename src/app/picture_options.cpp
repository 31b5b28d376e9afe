/*
 * Turns the -size and -msaa arguments into a PictureSettings and derives the sample count to
 * request from it. ReadPictureSettings fetches each value as text, has it parsed and
 * range-checked, and stops at the first fault with a message. An absent option skips its block and
 * keeps the struct's default. MultisampleRequest then works on the finished settings without
 * reading the options again.
 */
#include "app/picture_options.h"

#include <cstring>

#include "services/options.h"

namespace {

bool ParseSide(const char* begin, const char* end, int* out) {
  // Five digits at most keep the sum far below int overflow; leading zeros count, so "00640" gives
  // 640 but "000640" fails.
  if (begin == end || end - begin > 5) return false;
  int value = 0;
  for (const char* p = begin; p < end; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + (*p - '0');
  }
  if (value == 0) return false;
  *out = value;
  return true;
}

// The value of an option that takes one: null when the option is absent,
// "" when it is the last argument (so that a missing value is reported).
const char* OptionValue(const char* name) {
  int index = FindOption(name, 0);
  if (index == 0) return nullptr;
  const char* value = FindOption(name, 1) == index ? GetOptionArg(index + 1) : nullptr;
  return value != nullptr ? value : "";
}

}  // namespace

bool ParseSurfaceSize(const char* text, int* width, int* height) {
  if (text == nullptr) return false;
  const char* end = text + std::strlen(text);
  const char* x = text;
  while (x < end && *x != 'x' && *x != 'X') ++x;
  int w = 0, h = 0;
  // The split is at the first x, so in "640x480x2" the second side is "480x2" and fails on its
  // letter. The outputs are written only once both sides are valid.
  if (x == end || !ParseSide(text, x, &w) || !ParseSide(x + 1, end, &h)) return false;
  *width = w;
  *height = h;
  return true;
}

bool ReadPictureSettings(PictureSettings* settings, std::string* error) {
  // Filled locally and copied out at the end, so a failure leaves the caller's settings untouched.
  PictureSettings result;
  if (const char* value = OptionValue("size")) {
    if (!ParseSurfaceSize(value, &result.width, &result.height)) {
      *error = "-size needs a size such as 1920x1080 (width x height in pixels)";
      return false;
    }
    if (result.width < MinSurfaceWidth || result.height < MinSurfaceHeight) {
      *error = "-size " + std::string(value) + " is too small: at least " + std::to_string(MinSurfaceWidth) + "x" +
               std::to_string(MinSurfaceHeight);
      return false;
    }
    if (result.width > MaxSurfaceSide || result.height > MaxSurfaceSide) {
      *error = "-size " + std::string(value) + " is too large: at most " + std::to_string(MaxSurfaceSide) +
               " pixels on a side";
      return false;
    }
    result.sized = true;
  }
  if (const char* value = OptionValue("msaa")) {
    int samples = -1;
    for (int level : {0, 2, 4, 8}) {
      // Compared as text, so "04" or "4x" is refused rather than read as 4.
      if (std::strcmp(value, std::to_string(level).c_str()) == 0) samples = level;
    }
    if (samples < 0) {
      *error = "-msaa needs 0, 2, 4 or 8 (samples per pixel; 0 for none)";
      return false;
    }
    result.msaa = samples;
  }
  *settings = result;
  return true;
}

int MultisampleRequest(const PictureSettings& settings, bool desktop) {
  if (settings.msaa >= 0) return settings.msaa;
  // Compares areas, not sides: 320x1000 is 320000 pixels against 307200 and counts as larger,
  // while 640x480 itself does not. The product is taken in long long because two five-digit sides
  // would overflow an int.
  bool larger = static_cast<long long>(settings.width) * settings.height >
                static_cast<long long>(PictureWidth) * PictureHeight;
  return desktop || larger ? 4 : 0;
}
