// Checks one captured 640x480 frame of the show against the geometry of the
// lit wire grids: where their lines must fall, given the sheet's distance
// and rotation at that moment, and what colour they must have. The expected
// positions come from projecting the sheet with the show's camera, never from
// an earlier frame.
//
//   grid_frame_check wave-flat    PNG TURN_DEGREES
//   grid_frame_check wave-rippled PNG TURN_DEGREES
//   grid_frame_check plain        PNG Z_OFFSET TILT_DEGREES
//   grid_frame_check fogged       PNG Z_OFFSET TILT_DEGREES BG_R BG_G BG_B
//
// Exit status 0 when the frame passes, 1 with the reason on stderr when it
// does not, 2 for bad arguments or an unreadable image. The measurements are
// printed either way.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int Width = 640;
constexpr int Height = 480;
constexpr double Pi = 3.14159265358979323846;

struct Rgb {
  int r, g, b;
};

struct Image {
  std::vector<unsigned char> pixels;  // RGB, top row first
  Rgb At(int x, int y) const {
    const unsigned char* p = &pixels[(static_cast<size_t>(y) * Width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

bool ReadPng(const char* path, Image* image) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path)) return false;
  png.format = PNG_FORMAT_RGB;
  if (png.width != Width || png.height != Height) {
    png_image_free(&png);
    return false;
  }
  image->pixels.resize(PNG_IMAGE_SIZE(png));
  return png_image_finish_read(&png, nullptr, image->pixels.data(), 0, nullptr) != 0;
}

struct Vec3 {
  double x, y, z;
};
struct Point {
  double x, y;
};

// The sheet's model transform: translate (0, 0, distance), then rotate by
// `degrees` about `axis` (glRotate's matrix), applied to a sheet point.
struct SheetPose {
  double zOffset;
  double degrees;
  Vec3 axis;

  Vec3 Apply(Vec3 p) const {
    double length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    double x = axis.x / length, y = axis.y / length, z = axis.z / length;
    double a = degrees * Pi / 180.0, c = std::cos(a), s = std::sin(a), t = 1.0 - c;
    Vec3 q;
    q.x = (t * x * x + c) * p.x + (t * x * y - s * z) * p.y + (t * x * z + s * y) * p.z;
    q.y = (t * x * y + s * z) * p.x + (t * y * y + c) * p.y + (t * y * z - s * x) * p.z;
    q.z = (t * x * z - s * y) * p.x + (t * y * z + s * x) * p.y + (t * z * z + c) * p.z;
    q.z += zOffset;
    return q;
  }
};

// The show's camera: eye (0, 0, 2) looking at the origin, 45 degrees of
// vertical field of view on the 4:3 display. Pixel centres, top row 0.
Point Project(Vec3 world) {
  double depth = 2.0 - world.z;
  double f = 1.0 / std::tan(22.5 * Pi / 180.0);
  double ndcX = f / (4.0 / 3.0) * world.x / depth;
  double ndcY = f * world.y / depth;
  return {(ndcX + 1.0) * Width / 2.0 - 0.5, (1.0 - ndcY) * Height / 2.0 - 0.5};
}

// The 30 x 30 sheet: vertex (i, k) at (i/30 - 0.5, k/30 - 0.5, 0).
double GridCoordinate(int n) { return n / 30.0 - 0.5; }

// The 60 projected grid lines of a flat sheet, as polylines of 30 points.
std::vector<std::vector<Point>> FlatGridLines(const SheetPose& pose) {
  std::vector<std::vector<Point>> lines;
  for (int line = 0; line < 30; ++line) {
    std::vector<Point> row, column;
    for (int n = 0; n < 30; ++n) {
      row.push_back(Project(pose.Apply({GridCoordinate(line), GridCoordinate(n), 0.0})));
      column.push_back(Project(pose.Apply({GridCoordinate(n), GridCoordinate(line), 0.0})));
    }
    lines.push_back(row);
    lines.push_back(column);
  }
  return lines;
}

double SegmentDistance(Point p, Point a, Point b) {
  double dx = b.x - a.x, dy = b.y - a.y;
  double lengthSquared = dx * dx + dy * dy;
  double u = lengthSquared > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared : 0.0;
  u = std::max(0.0, std::min(1.0, u));
  double ex = a.x + u * dx - p.x, ey = a.y + u * dy - p.y;
  return std::sqrt(ex * ex + ey * ey);
}

// Distance from every pixel to the nearest of the lines, up to `reach`
// pixels (farther ones read as reach): each segment marks the pixels of its
// own neighbourhood.
std::vector<float> DistanceMap(const std::vector<std::vector<Point>>& lines, double reach) {
  std::vector<float> map(static_cast<size_t>(Width) * Height, static_cast<float>(reach));
  for (const std::vector<Point>& line : lines) {
    for (size_t n = 0; n + 1 < line.size(); ++n) {
      const Point a = line[n], b = line[n + 1];
      int left = std::max(0, static_cast<int>(std::floor(std::min(a.x, b.x) - reach)));
      int right = std::min(Width - 1, static_cast<int>(std::ceil(std::max(a.x, b.x) + reach)));
      int top = std::max(0, static_cast<int>(std::floor(std::min(a.y, b.y) - reach)));
      int bottom = std::min(Height - 1, static_cast<int>(std::ceil(std::max(a.y, b.y) + reach)));
      for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
          float& d = map[static_cast<size_t>(y) * Width + x];
          d = std::min(d, static_cast<float>(SegmentDistance({double(x), double(y)}, a, b)));
        }
      }
    }
  }
  return map;
}

// The projected outline of the flat sheet (a convex quadrilateral).
std::vector<Point> FlatOutline(const SheetPose& pose) {
  const double lo = GridCoordinate(0), hi = GridCoordinate(29);
  return {Project(pose.Apply({lo, lo, 0})), Project(pose.Apply({hi, lo, 0})),
          Project(pose.Apply({hi, hi, 0})), Project(pose.Apply({lo, hi, 0}))};
}

// Signed distance inside a convex polygon (positive inside), whatever its winding.
double InsideDistance(Point p, const std::vector<Point>& polygon) {
  double area = 0;
  for (size_t n = 0; n < polygon.size(); ++n) {
    const Point& a = polygon[n];
    const Point& b = polygon[(n + 1) % polygon.size()];
    area += a.x * b.y - b.x * a.y;
  }
  double sign = area > 0 ? 1.0 : -1.0;
  double inside = 1e9;
  for (size_t n = 0; n < polygon.size(); ++n) {
    const Point& a = polygon[n];
    const Point& b = polygon[(n + 1) % polygon.size()];
    double ex = b.x - a.x, ey = b.y - a.y;
    double cross = ex * (p.y - a.y) - ey * (p.x - a.x);
    inside = std::min(inside, sign * cross / std::sqrt(ex * ex + ey * ey));
  }
  return inside;
}

bool IsGolden(Rgb c) { return c.r >= c.g && c.g > c.b + 10 && c.r > c.b + 40; }
bool IsNeutral(Rgb c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) <= 3; }
int ColourDistance(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

struct Box {
  double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
  void Add(Point p) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  void ClipToScreen() {
    left = std::max(left, 0.0);
    top = std::max(top, 0.0);
    right = std::min(right, Width - 1.0);
    bottom = std::min(bottom, Height - 1.0);
  }
};

int Fail(const std::string& reason) {
  std::fprintf(stderr, "FAIL: %s\n", reason.c_str());
  return 1;
}

// Golden line pixels against the projected flat wave grid.
int CheckWave(const Image& image, double turn, bool expectFlat) {
  SheetPose pose{1.0, turn, {0.0, -0.25, 0.7}};
  std::vector<float> distance = DistanceMap(FlatGridLines(pose), 4.0);
  int golden = 0, onLines = 0, offLines = 0;
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) {
      if (!IsGolden(image.At(x, y))) continue;
      ++golden;
      float d = distance[static_cast<size_t>(y) * Width + x];
      if (d <= 2.0) ++onLines;
      if (d > 3.0) ++offLines;
    }
  }
  // Row 15 and column 15 cross at the sheet's centre, which always projects
  // to the middle of the screen: a flat sheet has a golden pixel there.
  bool centre = false;
  for (int y = 238; y <= 241; ++y)
    for (int x = 318; x <= 321; ++x) centre = centre || IsGolden(image.At(x, y));
  std::printf("golden %d, on the flat lines %d, off them %d, centre %s\n", golden, onLines, offLines,
              centre ? "yes" : "no");
  if (golden < 3000) return Fail("too few golden line pixels");
  if (expectFlat) {
    if (onLines < golden * 0.995) return Fail("golden pixels away from the flat sheet's lines");
    if (!centre) return Fail("no line at the sheet's centre");
  } else if (offLines < golden * 0.15) {
    return Fail("the sheet is still flat");
  }
  return 0;
}

// Line pixels (classified by `isLine`) of a ripple sheet: they must fill the
// projected flat outline (every cell well inside it holds some) and not
// reach far past it.
template <typename IsLine>
int CheckRippleCoverage(const Image& image, const SheetPose& pose, IsLine isLine) {
  std::vector<Point> outline = FlatOutline(pose);
  Box expected;
  for (const Point& p : outline) expected.Add(p);
  expected.ClipToScreen();
  Box found;
  int lines = 0;
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x)
      if (isLine(image.At(x, y))) {
        ++lines;
        found.Add({double(x), double(y)});
      }
  // Cells of 40 x 40 whose corners all lie 12 px inside the outline.
  constexpr int Cell = 40;
  int cells = 0, emptyCells = 0;
  for (int top = 0; top + Cell <= Height; top += Cell) {
    for (int left = 0; left + Cell <= Width; left += Cell) {
      bool inside = true;
      for (int corner = 0; corner < 4; ++corner) {
        Point p{double(left + (corner & 1) * (Cell - 1)), double(top + (corner >> 1) * (Cell - 1))};
        inside = inside && InsideDistance(p, outline) > 12.0;
      }
      if (!inside) continue;
      ++cells;
      bool any = false;
      for (int y = top; y < top + Cell && !any; ++y)
        for (int x = left; x < left + Cell && !any; ++x) any = isLine(image.At(x, y));
      if (!any) ++emptyCells;
    }
  }
  std::printf("line pixels %d; box found %.0f,%.0f-%.0f,%.0f, flat outline %.0f,%.0f-%.0f,%.0f; cells %d, empty %d\n",
              lines, found.left, found.top, found.right, found.bottom, expected.left, expected.top,
              expected.right, expected.bottom, cells, emptyCells);
  if (lines < 2000) return Fail("too few line pixels");
  if (cells == 0) return Fail("the sheet's outline holds no whole cell: check the pose");
  if (emptyCells > 0) return Fail("parts of the sheet's outline hold no line");
  // The lines reach the flat outline on every side (flat edges lie on it,
  // raised ones project farther out), and the bumps, which rise towards the
  // camera, cannot carry them much beyond it.
  double width = expected.right - expected.left, height = expected.bottom - expected.top;
  bool reaches = found.left <= expected.left + 0.02 * width && found.right >= expected.right - 0.02 * width &&
                 found.top <= expected.top + 0.02 * height && found.bottom >= expected.bottom - 0.02 * height;
  if (!reaches) return Fail("the lines do not reach the sheet's outline: the sheet is farther away");
  if (found.left < expected.left - 0.2 * width || found.right > expected.right + 0.2 * width ||
      found.top < expected.top - 0.2 * height || found.bottom > expected.bottom + 0.2 * height)
    return Fail("line pixels far outside the sheet's outline: the sheet is nearer");
  return 0;
}

int CheckPlain(const Image& image, double zOffset, double tilt) {
  SheetPose pose{zOffset, tilt, {-0.9, 0.707, 0.0}};
  int coloured = 0;
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x)
      if (IsGolden(image.At(x, y))) ++coloured;
  if (coloured > 0) return Fail("golden pixels in the plain sheet's frame");
  // From order 10 the bars' grey bands (0.753 of full) share the frame,
  // drawn under the sheet: that one grey is not counted as a line.
  return CheckRippleCoverage(image, pose, [](Rgb c) { return IsNeutral(c) && std::abs(c.g - 192) > 1; });
}

int CheckFogged(const Image& image, double zOffset, double tilt, Rgb background) {
  // The background is the frame's commonest colour.
  std::vector<int> keys;
  for (size_t n = 0; n < image.pixels.size(); n += 3)
    keys.push_back(image.pixels[n] << 16 | image.pixels[n + 1] << 8 | image.pixels[n + 2]);
  std::sort(keys.begin(), keys.end());
  int best = keys[0];
  size_t bestRun = 0;
  for (size_t n = 0, run = 1; n < keys.size(); ++n, ++run) {
    if (n + 1 == keys.size() || keys[n + 1] != keys[n]) {
      if (run > bestRun) {
        bestRun = run;
        best = keys[n];
      }
      run = 0;
    }
  }
  Rgb common{best >> 16, (best >> 8) & 255, best & 255};
  std::printf("background %d %d %d (expected %d %d %d)\n", common.r, common.g, common.b, background.r,
              background.g, background.b);
  if (ColourDistance(common, background) > 6) return Fail("the background is not the fading sky");
  long contrast = 0, neutral = 0, lines = 0, bluer = 0;
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) {
      Rgb c = image.At(x, y);
      int d = ColourDistance(c, common);
      if (d <= 6) continue;
      ++lines;
      contrast += d;
      if (IsNeutral(c)) ++neutral;
      if (c.b > c.r) ++bluer;
    }
  }
  std::printf("fogged line contrast %.1f, neutral %ld, bluer than red %ld of %ld\n",
              lines > 0 ? double(contrast) / lines : 0.0, neutral, bluer, lines);
  if (lines > 0 && bluer < lines * 0.9) return Fail("the fogged sheet's lines are not blue");
  SheetPose pose{zOffset, tilt, {-0.9, 0.707, 0.0}};
  return CheckRippleCoverage(image, pose, [&](Rgb c) { return ColourDistance(c, common) > 6; });
}

int Usage() {
  std::fprintf(stderr,
               "usage: grid_frame_check wave-flat|wave-rippled PNG TURN_DEGREES\n"
               "       grid_frame_check plain PNG Z_OFFSET TILT_DEGREES\n"
               "       grid_frame_check fogged PNG Z_OFFSET TILT_DEGREES BG_R BG_G BG_B\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  std::string mode = argv[1];
  Image image;
  if (!ReadPng(argv[2], &image)) {
    std::fprintf(stderr, "cannot read a 640x480 PNG from '%s'\n", argv[2]);
    return 2;
  }
  if (mode == "wave-flat" || mode == "wave-rippled") return CheckWave(image, std::atof(argv[3]), mode == "wave-flat");
  if (mode == "plain" && argc == 5) return CheckPlain(image, std::atof(argv[3]), std::atof(argv[4]));
  if (mode == "fogged" && argc == 8)
    return CheckFogged(image, std::atof(argv[3]), std::atof(argv[4]),
                       {std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7])});
  return Usage();
}
