/*
 * Converts text to strokes and strokes to per-pixel distances, then blends a label onto a canvas
 * from those distances. The glyph table is built once and looked up for each character; a pen
 * position moves right by the glyph's width plus the layout's spacing. TextWidth and TextDistance
 * take their advances from the same width table, so a caller can measure a string, centre it and
 * then draw it with matching extents. DrawLabel is the path that goes the whole way, from layout
 * through distance field and coverage to mixed pixels.
 */
#include "lettering.h"

#include <cmath>
#include <map>

namespace {

struct Point {
  float x, y;
};
using Stroke = std::vector<Point>;
using Glyph = std::vector<Stroke>;

constexpr float Pi = 3.14159265358979f;

// Points of an elliptical arc, angles in degrees counter-clockwise as seen
// (y grows downwards), from a0 to a1.
Stroke Arc(float cx, float cy, float rx, float ry, float a0, float a1) {
  Stroke s;
  // One segment per 10 degrees, but at least four: a half circle from 90 to -90 gets 18 segments
  // and 19 points.
  const int steps = std::max(4, int(std::fabs(a1 - a0) / 10.0f));
  for (int i = 0; i <= steps; ++i) {
    const float a = (a0 + (a1 - a0) * i / steps) * Pi / 180.0f;
    // Sine is subtracted because y grows downwards, so 90 degrees is the top of the ellipse.
    s.push_back({cx + rx * std::cos(a), cy - ry * std::sin(a)});
  }
  return s;
}

// Puts b's points after a's. TextDistance draws a segment between each pair of neighbouring
// points, so any gap between the two pieces becomes a straight line, as with the diagonal of '2'.
Stroke Join(Stroke a, const Stroke& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::map<char, Glyph>& Glyphs() {
  static const std::map<char, Glyph> glyphs = [] {
    std::map<char, Glyph> g;
    // The stem and bowl shared by 'P' and 'R', as one stroke from the baseline up, round the bowl
    // and back to the stem at 3.2.
    const Stroke pBowl = Join(Join({{0, 6}, {0, 0}, {2.4f, 0}}, Arc(2.4f, 1.6f, 1.6f, 1.6f, 90, -90)),
                              {{2.4f, 3.2f}, {0, 3.2f}});
    g['A'] = {{{0, 6}, {2, 0}, {4, 6}}, {{0.75f, 3.9f}, {3.25f, 3.9f}}};
    g['B'] = {Join(Join({{0, 3}, {0, 0}, {2.3f, 0}}, Arc(2.3f, 1.5f, 1.4f, 1.5f, 90, -90)), {{0, 3}}),
              Join(Join({{0, 3}, {2.5f, 3}}, Arc(2.5f, 4.5f, 1.5f, 1.5f, 90, -90)), {{0, 6}, {0, 3}})};
    g['C'] = {Arc(2.1f, 3, 2.1f, 3, 42, 318)};
    g['D'] = {Join(Join({{0, 0}, {1.6f, 0}}, Arc(1.6f, 3, 2.4f, 3, 90, -90)), {{0, 6}, {0, 0}})};
    g['E'] = {{{4, 0}, {0, 0}, {0, 6}, {4, 6}}, {{0, 3}, {3, 3}}};
    g['F'] = {{{4, 0}, {0, 0}, {0, 6}}, {{0, 3}, {3, 3}}};
    g['G'] = {Join(Arc(2.1f, 3, 2.1f, 3, 45, 360), {{4.2f, 6}}), {{4.2f, 3}, {2.4f, 3}}};
    g['H'] = {{{0, 0}, {0, 6}}, {{4, 0}, {4, 6}}, {{0, 3}, {4, 3}}};
    g['I'] = {{{2, 0}, {2, 6}}, {{1, 0}, {3, 0}}, {{1, 6}, {3, 6}}};
    g['J'] = {Join({{3.2f, 0}, {3.2f, 4.4f}}, Arc(1.6f, 4.4f, 1.6f, 1.6f, 0, -180))};
    g['K'] = {{{0, 0}, {0, 6}}, {{4, 0}, {0, 3.8f}}, {{1.3f, 2.7f}, {4, 6}}};
    g['L'] = {{{0, 0}, {0, 6}, {4, 6}}};
    g['M'] = {{{0, 6}, {0, 0}, {2, 3.6f}, {4, 0}, {4, 6}}};
    g['N'] = {{{0, 6}, {0, 0}, {4, 6}, {4, 0}}};
    g['O'] = {Arc(2.1f, 3, 2.1f, 3, 0, 360)};
    g['P'] = {pBowl};
    g['Q'] = {Arc(2.1f, 3, 2.1f, 3, 0, 360), {{2.7f, 4.5f}, {4.3f, 6.3f}}};
    g['R'] = {pBowl, {{2.0f, 3.2f}, {4, 6}}};
    // The upper arc ends at 270 degrees and the lower one starts at 90, both at (2, 3), so the two
    // curves meet in the middle.
    g['S'] = {Join(Arc(2, 1.5f, 1.9f, 1.5f, 25, 270), Arc(2, 4.5f, 2.0f, 1.5f, 90, -155))};
    g['T'] = {{{0, 0}, {4, 0}}, {{2, 0}, {2, 6}}};
    g['U'] = {Join(Join({{0, 0}, {0, 4}}, Arc(2, 4, 2, 2, 180, 360)), {{4, 0}})};
    g['V'] = {{{0, 0}, {2, 6}, {4, 0}}};
    g['W'] = {{{0, 0}, {1, 6}, {2, 2.2f}, {3, 6}, {4, 0}}};
    g['X'] = {{{0, 0}, {4, 6}}, {{4, 0}, {0, 6}}};
    g['Y'] = {{{0, 0}, {2, 3}, {4, 0}}, {{2, 3}, {2, 6}}};
    g['Z'] = {{{0, 0}, {4, 0}, {0, 6}, {4, 6}}};
    g['0'] = {Arc(2, 3, 1.8f, 3, 0, 360), {{0.9f, 4.6f}, {3.1f, 1.4f}}};
    g['1'] = {{{0.9f, 1.2f}, {2.1f, 0}, {2.1f, 6}}, {{0.9f, 6}, {3.3f, 6}}};
    g['2'] = {Join(Arc(2, 1.8f, 1.9f, 1.8f, 160, -35), {{0, 6}, {4, 6}})};
    g['3'] = {Join(Arc(2, 1.5f, 1.8f, 1.5f, 155, -90), Arc(2, 4.5f, 2, 1.5f, 90, -155))};
    g['_'] = {{{0, 6.7f}, {4, 6.7f}}};
    g['.'] = {{{1.9f, 5.85f}, {2.1f, 6}}};
    g['-'] = {{{1, 3.3f}, {3, 3.3f}}};
    g['!'] = {{{2, 0}, {2, 4.2f}}, {{1.9f, 5.85f}, {2.1f, 6}}};
    return g;
  }();
  return glyphs;
}

// The pen advance in grid units. A character without a glyph, such as a lower-case letter, still
// takes 4 units but draws nothing.
float GlyphWidth(char c) {
  if (c == ' ') return 2.6f;
  if (c == '.' || c == '!') return 1.2f;
  if (c == 'I' || c == '1') return 3.3f;
  return 4.0f;
}

// The dots of '.' and '!' are defined around x = 2; shifting by -1.4 puts them at 0.6, the middle
// of their 1.2-unit cell.
float GlyphLeft(char c) { return (c == '.' || c == '!') ? -1.4f : 0.0f; }

}  // namespace

float TextWidth(const std::string& text, const TextLayout& layout) {
  const float unit = layout.capHeight / 6.0f;
  float width = 0;
  // Spacing goes between glyphs and not after the last: "AA" at a cap height of 60 is (4 + 0.55 +
  // 4) * 10 = 85.5 pixels. Slant is not counted.
  for (std::size_t i = 0; i < text.size(); ++i)
    width += (GlyphWidth(text[i]) + (i + 1 < text.size() ? layout.spacing : 0)) * unit;
  return width;
}

std::vector<float> TextDistance(int width, int height, const std::string& text,
                                const TextLayout& layout, float far) {
  std::vector<float> field(std::size_t(width) * height, far);
  const float unit = layout.capHeight / 6.0f;
  const float reach = unit * 3;  // strokes thicker than this are not drawn
  float penX = layout.x;
  for (char c : text) {
    auto found = Glyphs().find(c);
    if (found != Glyphs().end()) {
      for (const Stroke& stroke : found->second) {
        for (std::size_t i = 0; i + 1 < stroke.size(); ++i) {
          auto map = [&](Point p) {
            const float gx = p.x + GlyphLeft(c);
            // The shear is zero at the baseline (y = 6) and largest at the top: a cap height of 60
            // with slant 0.2 moves the top 12 pixels right.
            return Point{penX + gx * unit + (6 - p.y) * unit * layout.slant, layout.y + p.y * unit};
          };
          const Point a = map(stroke[i]), b = map(stroke[i + 1]);
          // The box around the segment is cut to the field. A segment wholly outside ends up with
          // its start past its end, and the loops do nothing.
          const int x0 = std::max(0, int(std::floor(std::min(a.x, b.x) - reach)));
          const int x1 = std::min(width - 1, int(std::ceil(std::max(a.x, b.x) + reach)));
          const int y0 = std::max(0, int(std::floor(std::min(a.y, b.y) - reach)));
          const int y1 = std::min(height - 1, int(std::ceil(std::max(a.y, b.y) + reach)));
          const float dx = b.x - a.x, dy = b.y - a.y;
          const float length2 = dx * dx + dy * dy;
          for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
              const float px = x + 0.5f - a.x, py = y + 0.5f - a.y;
              // Position of the pixel centre along the segment, 0 at a and 1 at b. Joined pieces
              // can repeat a point, and the test keeps such a zero-length segment from dividing by
              // zero.
              float t = length2 > 0 ? (px * dx + py * dy) / length2 : 0;
              // Clamping measures pixels beyond an end to the end point itself, which gives
              // strokes round caps and joints.
              t = Clamp01(t);
              const float ex = px - t * dx, ey = py - t * dy;
              float& d = field[std::size_t(y) * width + x];
              d = std::min(d, std::sqrt(ex * ex + ey * ey));
            }
        }
      }
    }
    penX += (GlyphWidth(c) + layout.spacing) * unit;
  }
  return field;
}

void DrawLabel(Canvas* canvas, const std::string& text, float x, float y, float capHeight,
               const Colour& colour, float strokeHalfWidth) {
  TextLayout layout;
  layout.x = x;
  layout.y = y;
  layout.capHeight = capHeight;
  const std::vector<float> field = TextDistance(canvas->width, canvas->height, text, layout);
  for (std::size_t i = 0; i < field.size(); ++i) {
    // Field and pixels are both stored row by row, so one index serves both. With a half-width of
    // 1.3, coverage is full up to 0.8 pixels from the centre line and gone at 1.8.
    const float k = Coverage(field[i], strokeHalfWidth);
    if (k > 0) canvas->pixels[i] = Mix(canvas->pixels[i], colour, k * colour.a);
  }
}
