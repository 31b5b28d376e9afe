/*
 * Turns the command-line options of an offline run into one CaptureSettings value and refuses,
 * with a one-line reason, values that cannot work. ReadCaptureSettings drives it: it looks up each
 * option, hands the text to a small parser, and keeps the results in a local copy that reaches the
 * caller only when everything passed. Frame lists and the start and end points share one parser,
 * so they accept the same syntax. The order of reading matters, because the checks of -end, -jobs
 * and the container use options read before them. CheckCaptureSize stands apart, since it needs a
 * picture size that the settings do not hold.
 */
#include "app/capture_options.h"

#include <cerrno>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/host.h"
#include "services/options.h"

namespace {

// Reads the half-open range [begin, end) as plain decimal digits. An empty range, a sign, a space
// or a value above `limit` is refused, and `out` is written only on success. Leading zeros are
// accepted, so "007" gives 7.
bool ParseUnsigned(const char* begin, const char* end, unsigned long limit, unsigned* out) {
  if (begin == end) return false;
  unsigned long value = 0;
  for (const char* p = begin; p < end; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + static_cast<unsigned long>(*p - '0');
    if (value > limit) return false;
  }
  *out = static_cast<unsigned>(value);
  return true;
}

// A colon decides the kind of point: with one, the text must be order:row, otherwise seconds.
// `request` is written only after every check of its kind has passed.
bool ParseFrame(const char* begin, const char* end, FrameRequest* request) {
  // The search is bounded by `end` because the range may be one item of a longer list: in
  // "12.5,5:60" the colon of the second item must not turn the first into a position.
  const char* colon = static_cast<const char*>(std::memchr(begin, ':', static_cast<std::size_t>(end - begin)));
  if (colon != nullptr) {
    unsigned order = 0, row = 0;
    // The limit of 0x7FFF on the order keeps the packed value within a positive int: the largest,
    // 0x7FFF:0xFFFF, gives 0x7FFFFFFF. "10:16" becomes 10 * 65536 + 16 = 655376, so comparing two
    // packed values compares the order first, then the row.
    if (!ParseUnsigned(begin, colon, 0x7FFF, &order) || !ParseUnsigned(colon + 1, end, 0xFFFF, &row)) {
      return false;
    }
    request->byPosition = true;
    request->position = static_cast<int>(order << 16 | row);
    return true;
  }
  // strtod needs a terminated string, and the range may end at a comma, so it is copied.
  std::string text(begin, end);
  // Seconds are a decimal number ("12.5", "1e2"): never hexadecimal ("0x10"
  // would be 16 s) nor a word such as "inf".
  if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string::npos) return false;
  char* stop = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so a value left by an
  // earlier call would refuse a good number.
  errno = 0;
  double seconds = std::strtod(text.c_str(), &stop);
  // The character filter still lets through texts such as "1e" or "1-2"; strtod stops early in
  // those, and the comparison with the end of the text refuses them.
  if (errno != 0 || stop != text.c_str() + text.size() || !std::isfinite(seconds) || seconds < 0.0 ||
      seconds > 1.0e6) {
    return false;
  }
  request->byPosition = false;
  request->seconds = seconds;
  return true;
}

// Returns the extension with its dot, or "" for none. A dot before the last slash belongs to a
// folder name, so "a.b/show" has no extension. Only ASCII letters are lowered, whatever the
// locale.
std::string LowerExtension(const std::string& file) {
  const std::size_t slash = file.find_last_of('/');
  const std::size_t dot = file.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string extension = file.substr(dot);
  for (char& c : extension) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return extension;
}

bool IsOneOf(const std::string& extension, std::initializer_list<const char*> list) {
  for (const char* item : list) {
    if (extension == item) return true;
  }
  return false;
}

// -end POS: parsed as -start is; a point that is not after -start (both in
// seconds, or both music positions) is refused here, any other when the
// capture's first frame is known.
bool ReadEndPoint(CaptureSettings* result, std::string* error) {
  const unsigned char index = FindOption("end", 0);
  if (index == 0) return true;
  const char* value = FindOption("end", 1) == index ? GetOptionArg(index + 1) : nullptr;
  if (!ParseStartPoint(value, &result->end)) {
    *error = value == nullptr || *value == '\0' ? std::string("-end needs a point of the show")
                                                : "-end " + std::string(value) + ": not a point of the show";
    *error += ": seconds such as 12.5, or order:row such as 10:16";
    return false;
  }
  const FrameRequest& start = result->start;
  const FrameRequest& end = result->end;
  // Seconds and positions cannot be compared with each other here. With -start 10:16, -end 10:16
  // is refused since equal points leave no frame, while -end 5 passes this step. An end of zero is
  // refused in either form, with or without -start.
  const bool sameKind = result->hasStart && start.byPosition == end.byPosition;
  if ((sameKind && (end.byPosition ? end.position <= start.position : end.seconds <= start.seconds)) ||
      (!end.byPosition && end.seconds <= 0.0) || (end.byPosition && end.position == 0)) {
    *error = "-end " + std::string(value) + " is not after " + (result->hasStart ? "-start" : "the show's start") +
             ": there is nothing to capture";
    return false;
  }
  result->hasEnd = true;
  return true;
}

// The encoder reads the pictures as raw video, which it takes only while
// 8 * (width + 128) * (height + 128) stays below 2^31: about 16254x16254, or
// 26000x10000.
bool EncoderTakesPicture(std::int64_t width, std::int64_t height) {
  // The 64-bit parameters carry the whole product; in a 32-bit int it could overflow before being
  // compared.
  return 8 * (width + 128) * (height + 128) < std::int64_t{0x7FFFFFFF};
}

// The largest even size of the same shape that the encoder takes.
std::string LargestVideoSize(int width, int height) {
  // Clearing the lowest bit rounds down to an even number, so rounding never makes a fitting side
  // larger.
  auto scaled = [](int side, double scale) { return static_cast<int>(side * scale) & ~1; };
  // Bisection between a scale that fits and one that does not. The caller must already know that
  // the full size fails, or 1.0 would be no valid upper bound. `fits` only takes scales that
  // passed, so the answer is accepted by the encoder check: 20000x20000 ends at 16254x16254.
  double fits = 0.0, tooLarge = 1.0;
  for (int step = 0; step < 40; ++step) {
    const double scale = (fits + tooLarge) / 2;
    (EncoderTakesPicture(scaled(width, scale), scaled(height, scale)) ? fits : tooLarge) = scale;
  }
  return std::to_string(scaled(width, fits)) + "x" + std::to_string(scaled(height, fits));
}

}  // namespace

bool CheckCaptureContainer(const std::string& file, std::string* error) {
  // Folders are accepted before the extension is looked at, so an existing folder named
  // "clips.mp4" counts as a folder. The test for an empty name guards back().
  if (!file.empty() && (host::IsSeparator(file.back()) || host::IsDirectory(file))) {
    return true;  // PNG frames and a WAV
  }
  const std::string extension = LowerExtension(file);
  if (IsOneOf(extension, {".mp4", ".m4v", ".mov", ".mkv", ".webm", ".avi"})) return true;
  std::string cause;
  // From here on the answer is no; the branches only choose the wording of the reason.
  if (extension.empty()) {
    cause = "names no container";
  } else if (IsOneOf(extension, {".gif", ".png", ".apng", ".webp", ".jpg", ".jpeg", ".bmp", ".tif", ".tiff"})) {
    cause = "is a picture format: a " + extension + " file holds no sound";
  } else if (IsOneOf(extension, {".wav", ".mp3", ".flac", ".ogg", ".oga", ".opus", ".aac", ".m4a", ".wma"})) {
    cause = "is a sound format: a " + extension + " file holds no picture";
  } else {
    cause = "is no container the capture knows (" + extension + ")";
  }
  *error = "-capture " + file + ": " + cause +
           "; use .mp4, .mkv, .mov, .webm or .avi for video with sound, or a folder name ending in '/' for "
           "PNG frames and a WAV";
  return false;
}

std::string FramesFolder(const std::string& file) {
  if (file.empty()) return ".";
  if (host::IsSeparator(file.back()) || host::IsDirectory(file) || LowerExtension(file).empty()) {
    // Trailing separators are dropped so that names can be appended with one of their own, but the
    // last character stays: "out//" becomes "out", and "/" remains "/".
    std::string folder = file;
    while (folder.size() > 1 && host::IsSeparator(folder.back())) folder.pop_back();
    return folder;
  }
  return file + ".frames";
}

bool CheckCaptureSize(const CaptureSettings& settings, int width, int height, std::string* error) {
  // Without a file, or with -frames, no video is made and any size will do. This also guards
  // back() on the next line.
  if (settings.file.empty() || !settings.frames.empty()) return true;
  if (host::IsSeparator(settings.file.back()) || host::IsDirectory(settings.file)) return true;
  const std::string size = "-size " + std::to_string(width) + "x" + std::to_string(height);
  if (!EncoderTakesPicture(width, height)) {
    *error = size + ": too large for a video (the encoder takes pictures of up to about 16000x16000); use " + LargestVideoSize(width, height) +
             ", or a folder name ending in '/' for PNG frames";
    return false;
  }
  // Odd sides are rounded up in the suggestion: 1279x719 is answered with 1280x720.
  if (width % 2 == 0 && height % 2 == 0) return true;
  *error = size + ": a video needs an even width and height (its colours are stored at half size); use " +
           std::to_string(width + width % 2) + "x" + std::to_string(height + height % 2) +
           ", or a folder name ending in '/' for PNG frames";
  return false;
}

bool ParseFps(const char* text, unsigned* numerator, unsigned* denominator) {
  if (text == nullptr) return false;
  const char* end = text + std::strlen(text);
  const char* slash = std::strchr(text, '/');
  unsigned n = 0, d = 1;
  // A plain number leaves the denominator at 1. In a fraction the numerator may go far above 1000,
  // as in 60000/1001, so the rate itself is bounded by the quotient below.
  if (slash == nullptr) {
    if (!ParseUnsigned(text, end, 1000, &n)) return false;
  } else if (!ParseUnsigned(text, slash, 1000000000, &n) || !ParseUnsigned(slash + 1, end, 1000000, &d)) {
    return false;
  }
  // Below one frame a second a frame would stand for more sound than a
  // capture can hold in one piece, and no player shows such a video well.
  if (n == 0 || d == 0 || n < d || static_cast<double>(n) / d > 1000.0) return false;
  *numerator = n;
  *denominator = d;
  return true;
}

bool ParseFrameList(const char* text, std::vector<FrameRequest>* frames) {
  if (text == nullptr || *text == '\0') return false;
  std::vector<FrameRequest> parsed;
  const char* begin = text;
  for (;;) {
    const char* comma = std::strchr(begin, ',');
    const char* end = comma != nullptr ? comma : begin + std::strlen(begin);
    FrameRequest request;
    // One bad item refuses the whole list and leaves `frames` as it was. An empty item is bad too,
    // so "12.5," and "1,,2" both fail. Order and duplicates are kept.
    if (!ParseFrame(begin, end, &request)) return false;
    parsed.push_back(request);
    if (comma == nullptr) break;
    begin = comma + 1;
  }
  *frames = parsed;
  return true;
}

// The whole text is one point; a comma is not a separator here and makes it fail.
bool ParseStartPoint(const char* text, FrameRequest* point) {
  if (text == nullptr) return false;
  return ParseFrame(text, text + std::strlen(text), point);
}

bool ReadCaptureSettings(CaptureSettings* settings, std::string* error) {
  CaptureSettings result;
  // Found with no value count first, so that an option given last without its
  // value is reported rather than silently ignored.
  int index = FindOption("capture", 0);
  if (index != 0) {
    const char* value = FindOption("capture", 1) == index ? GetOptionArg(index + 1) : nullptr;
    if (value == nullptr || *value == '\0') {
      *error = "-capture needs a file or folder name";
      return false;
    }
    result.capture = true;
    result.file = value;
  }
  index = FindOption("fps", 0);
  if (index != 0) {
    const char* value = FindOption("fps", 1) == index ? GetOptionArg(index + 1) : nullptr;
    // Without -fps the defaults of CaptureSettings, 30/1, stay in place.
    if (!ParseFps(value, &result.fpsNumerator, &result.fpsDenominator)) {
      *error = "-fps needs a rate such as 30 or 60000/1001 (at least 1 and at most 1000 frames per second)";
      return false;
    }
  }
  index = FindOption("frames", 0);
  if (index != 0) {
    const char* value = FindOption("frames", 1) == index ? GetOptionArg(index + 1) : nullptr;
    if (!ParseFrameList(value, &result.frames)) {
      *error = "-frames needs a list such as 12.5,5:60 (seconds, or order:row)";
      return false;
    }
    result.capture = true;
  }
  result.stats = FindOption("stats", 0) != 0;
  index = FindOption("start", 0);
  if (index != 0) {
    const char* value = FindOption("start", 1) == index ? GetOptionArg(index + 1) : nullptr;
    if (!ParseStartPoint(value, &result.start)) {
      *error = value == nullptr || *value == '\0' ? std::string("-start needs a point of the show")
                                : "-start " + std::string(value) + ": not a point of the show";
      *error += ": seconds such as 12.5, or order:row such as 10:16";
      return false;
    }
    result.hasStart = true;
  }
  // Must follow the reading of -start, whose point and `hasStart` it compares against.
  if (!ReadEndPoint(&result, error)) return false;
  index = FindOption("jobs", 0);
  // Tells an explicit -jobs 1 from no -jobs at all, since `jobs` is 1 in both cases.
  result.jobsGiven = index != 0;
  if (index != 0) {
    const char* value = FindOption("jobs", 1) == index ? GetOptionArg(index + 1) : nullptr;
    // ParseUnsigned has an upper limit only, so zero is refused separately.
    if (value == nullptr || !ParseUnsigned(value, value + std::strlen(value), 64, &result.jobs) || result.jobs == 0) {
      *error = "-jobs needs a number of processes from 1 to 64";
      return false;
    }
    // Relies on -capture and -frames having been read above. A single job is let through with
    // either kind of capture.
    if (result.jobs > 1 && (result.file.empty() || !result.frames.empty())) {
      *error = "-jobs applies to a capture to video (-capture FILE.mp4), not to single frames";
      return false;
    }
  }
  result.part = FindOption("part", 0) != 0;
  result.plan = FindOption("plan", 0) != 0;
  // With -frames the value is a folder for the PNG files; otherwise it must
  // be able to hold the whole show, picture and sound, and is checked before
  // anything is rendered.
  if (!result.file.empty() && result.frames.empty() && !CheckCaptureContainer(result.file, error)) return false;
  *settings = result;
  return true;
}
