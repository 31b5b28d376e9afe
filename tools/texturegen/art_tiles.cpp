// Sprites with soft alpha edges and seamless tiles for the 3D surfaces. Every
// tile is built from functions whose periods divide the picture, so its left
// edge continues its right edge and its top its bottom under GL_REPEAT.
#include <algorithm>
#include <cmath>

#include "art.h"

namespace {

constexpr float Pi = 3.14159265358979f;

// Distance to the nearest of a periodic set of jittered cell points (cells x
// cells over the unit square), with the second distance and the cell's id.
struct Cell {
  float d1, d2;
  std::uint32_t id;
  float cx, cy;  // nearest point, unit square coordinates (unwrapped)
};

Cell Voronoi(float u, float v, int cells, std::uint32_t seed) {
  Cell best{1e9f, 1e9f, 0, 0, 0};
  const float x = u * cells, y = v * cells;
  const int ix = int(std::floor(x)), iy = int(std::floor(y));
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i) {
      const int cx = ix + i, cy = iy + j;
      const std::uint32_t wx = std::uint32_t(((cx % cells) + cells) % cells);
      const std::uint32_t wy = std::uint32_t(((cy % cells) + cells) % cells);
      const float px = cx + 0.15f + 0.7f * Hash01(wx, wy, seed);
      const float py = cy + 0.15f + 0.7f * Hash01(wx, wy, seed + 1);
      const float d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
      if (d < best.d1) {
        best.d2 = best.d1;
        best.d1 = d;
        best.id = wx + wy * 977u;
        best.cx = px / cells;
        best.cy = py / cells;
      } else if (d < best.d2) {
        best.d2 = d;
      }
    }
  return best;
}

}  // namespace

Canvas PaintGlow(int size) {
  Canvas canvas(size, size);
  Paint(&canvas, 3, [&](float x, float y) {
    const float u = (x / size - 0.5f) * 2, v = (y / size - 0.5f) * 2;
    const float r = std::sqrt(u * u + v * v);
    // A thin bright ring on opaque black. The show multiplies the logo by
    // (this colour + 1), whatever the alpha, so black, not transparency, is
    // what leaves the logo unchanged inside and around the ring; a
    // transparent surround would let the current colour in instead. The ring
    // ends in exact black a little way out on both sides, so that the show
    // can leave the black parts of the quad undrawn.
    const float d = std::fabs(r - 0.62f);
    const float ring = std::exp(-std::pow(d / 0.045f, 2.0f)) * (1.0f - SmoothStep(0.07f, 0.1f, d));
    Colour c = Mix(Show::Sky, Show::Gold, Clamp01(ring * 1.2f));
    c = Scale(c, 0.7f * ring);  // brightening the logo: keep it gentle
    c.a = 1.0f;
    return c;
  });
  return canvas;
}

Canvas PaintDarkDisc(int size) {
  Canvas canvas(size, size);
  Paint(&canvas, 3, [&](float x, float y) {
    const float u = (x / size - 0.5f) * 2, v = (y / size - 0.5f) * 2;
    const float r = std::sqrt(u * u + v * v);
    const float angle = std::atan2(v, u);
    // A dark lens with a thin bright rim and fine rings, lighter towards the top-left.
    const float body = 1.0f - SmoothStep(0.86f, 0.94f, r);
    const float rim = std::exp(-std::pow((r - 0.88f) / 0.03f, 2.0f));
    const float rings = 0.5f + 0.5f * std::cos(r * 42.0f);
    const float sheen = Clamp01(0.5f - 0.5f * (u + v) * 0.7f);
    Colour c = Mix(Show::Navy, Show::DeepBlue, 0.3f * rings + 0.5f * sheen * (1 - r));
    c = Mix(c, Show::Azure, rim * (0.6f + 0.4f * std::sin(angle * 3.0f)));
    c.a = Clamp01(body * (0.55f + 0.25f * r) + rim * 0.4f);
    return c;
  });
  return canvas;
}

Canvas PaintFacets(int size) {
  Canvas canvas(size, size);
  Paint(&canvas, 2, [&](float x, float y) {
    const float u = x / size, v = y / size;
    const Cell cell = Voronoi(u, v, 8, 31u);
    // Each facet is a tilted plane: its brightness depends on its tilt.
    const float tilt = Hash01(cell.id, 5u);
    float shade = 0.45f + 0.4f * tilt;
    const float edge = SmoothStep(0.0f, 0.06f, cell.d2 - cell.d1);
    shade *= 0.55f + 0.45f * edge;
    shade += 0.12f * (PeriodicFbm(u * 16, v * 16, 16, 3, 9u) - 0.5f);
    // A five-pointed star engraved in the middle of the tile (and, through the
    // wrap, at its corners).
    for (int k = 0; k < 2; ++k) {
      const float cx = k == 0 ? 0.5f : 0.0f, cy = cx;
      float du = u - cx, dv = v - cy;
      du -= std::round(du);
      dv -= std::round(dv);
      const float r = std::sqrt(du * du + dv * dv);
      const float a = std::atan2(dv, du) + Pi / 2;
      const float star = 0.13f * (0.62f + 0.38f * std::cos(5.0f * a)) / 1.0f;
      const float groove = std::exp(-std::pow((r - star) / 0.006f, 2.0f));
      shade = shade * (1.0f - 0.6f * groove) + 0.25f * std::exp(-std::pow((r - star - 0.008f) / 0.004f, 2.0f));
    }
    const float g = Clamp01(shade);
    return Rgb(g, g, g);
  });
  return canvas;
}

Canvas PaintMarble(int size) {
  Canvas canvas(size, size);
  Paint(&canvas, 2, [&](float x, float y) {
    const float u = x / size, v = y / size;
    const float warp = PeriodicFbm(u * 4, v * 4, 4, 5, 404u);
    const float veins = std::sin(2 * Pi * (2 * u + 1 * v) + 9.0f * warp);
    const float fine = std::sin(2 * Pi * (5 * u - 3 * v) + 14.0f * PeriodicFbm(u * 8, v * 8, 8, 4, 5u));
    const float vein = std::pow(1.0f - std::fabs(veins), 6.0f);
    const float hair = std::pow(1.0f - std::fabs(fine), 18.0f);
    Colour c = Mix(Rgb(0.55f, 0.2f, 0.12f), Show::Amber, Clamp01(warp * 1.3f - 0.1f));
    c = Mix(c, Show::Gold, vein * 0.9f);
    c = Mix(c, Show::Cream, hair * 0.7f);
    return c;
  });
  return canvas;
}

const std::vector<Colour>& TruchetPalette() {
  static const std::vector<Colour> palette = [] {
    std::vector<Colour> p;
    for (int i = 0; i < 9; ++i) p.push_back(Mix(Show::Navy, Show::Sky, i / 8.0f));
    for (int i = 1; i <= 5; ++i) p.push_back(Mix(Show::Navy, Show::Gold, i / 5.0f));
    p.push_back(Show::Cream);
    p.push_back(Show::DeepBlue);
    return p;
  }();
  return palette;
}

Canvas PaintTruchet(int size) {
  Canvas canvas(size, size);
  const int tiles = 8;
  const float t = float(size) / tiles;
  Paint(&canvas, 3, [&](float x, float y) {
    const int tx = int(x / t), ty = int(y / t);
    float lx = x / t - tx, ly = y / t - ty;
    if (Hash01(std::uint32_t(tx), std::uint32_t(ty), 3u) < 0.5f) lx = 1 - lx;
    // Two quarter-circle bands joining the midpoints of the tile's sides.
    const float d1 = std::fabs(std::sqrt(lx * lx + ly * ly) - 0.5f);
    const float d2 = std::fabs(std::sqrt((1 - lx) * (1 - lx) + (1 - ly) * (1 - ly)) - 0.5f);
    const float d = std::min(d1, d2);
    const float band = 1.0f - SmoothStep(0.14f, 0.17f, d);
    const float ridge = 1.0f - d / 0.15f;
    Colour c = Mix(Show::Navy, Show::DeepBlue, 0.5f);
    c = Mix(c, Mix(Show::Azure, Show::Sky, Clamp01(ridge)), band);
    // Gold studs where four tiles meet.
    const float cx = std::min(lx, 1 - lx), cy = std::min(ly, 1 - ly);
    const float stud = 1.0f - SmoothStep(0.09f, 0.12f, std::sqrt(cx * cx + cy * cy));
    return Mix(c, Show::Gold, stud);
  });
  return canvas;
}

Canvas PaintStainedGlass(int size) {
  Canvas canvas(size, size);
  const Colour panes[] = {Show::Azure, Show::Gold, Show::DeepBlue, Show::Sky, Show::Amber,
                          Rgb(0.8f, 0.3f, 0.35f), Rgb(0.3f, 0.65f, 0.6f)};
  Paint(&canvas, 2, [&](float x, float y) {
    const float u = x / size, v = y / size;
    const Cell cell = Voronoi(u, v, 6, 808u);
    Colour c = panes[Hash(cell.id, 17u) % 7];
    // Light through the glass: brighter in the pane's middle, streaked.
    const float glow = 1.0f - Clamp01(cell.d1 * 1.1f);
    const float streak = PeriodicFbm(u * 8 + v * 8, v * 8, 8, 3, cell.id);
    c = Scale(c, 0.55f + 0.45f * glow + 0.25f * (streak - 0.5f));
    const float lead = 1.0f - SmoothStep(0.035f, 0.06f, cell.d2 - cell.d1);
    const float leadShine = std::exp(-std::pow((cell.d2 - cell.d1 - 0.02f) / 0.012f, 2.0f));
    return Mix(c, Add(Rgb(0.08f, 0.08f, 0.1f), Scale(Show::Cream, 0.3f * leadShine)), lead);
  });
  return canvas;
}

Canvas PaintRipples(int size) {
  Canvas canvas(size, size);
  Paint(&canvas, 2, [&](float x, float y) {
    const float u = x / size, v = y / size;
    float wave = 0;
    const float sources[3][2] = {{0.25f, 0.3f}, {0.72f, 0.45f}, {0.4f, 0.8f}};
    for (const auto& s : sources) {
      float du = u - s[0], dv = v - s[1];
      du -= std::round(du);
      dv -= std::round(dv);
      const float r = std::sqrt(du * du + dv * dv);
      // Rings fade out before the half-period, so wrapping never cuts one.
      wave += std::cos(r * 2 * Pi * 9.0f) * (1.0f - SmoothStep(0.2f, 0.5f, r));
    }
    const float h = 0.5f + 0.22f * wave;
    Colour c = Mix(Show::DeepBlue, Show::Azure, Clamp01(h));
    c = Mix(c, Show::Gold, SmoothStep(0.72f, 0.95f, h));
    return Mix(c, Show::Cream, SmoothStep(0.95f, 1.1f, h) * 0.8f);
  });
  return canvas;
}

Canvas PaintWeave(int size) {
  Canvas canvas(size, size);
  const int strips = 8;
  const float halfBand = 0.36f;  // half the strip's width, in cells
  Paint(&canvas, 2, [&](float x, float y) {
    const float u = x / size * strips, v = y / size * strips;
    const int iu = int(std::floor(u)), iv = int(std::floor(v));
    const float fu = u - iu - 0.5f, fv = v - iv - 0.5f;  // -0.5..0.5 from the cell centre
    // Horizontal strips lie on top where (iu + iv) is even; the other strip
    // of the crossing shows only beside it.
    const bool horizontalOnTop = ((iu + iv) & 1) == 0;
    auto strip = [&](bool horizontal, bool onTop) -> Colour {
      const float across = horizontal ? fv : fu;  // distance from the strip's middle line
      const float along = horizontal ? fu : fv;
      const float inside = 1.0f - SmoothStep(halfBand - 0.03f, halfBand, std::fabs(across));
      if (inside <= 0) return Rgb(0, 0, 0, 0);
      // Over the crossing the strip bulges; it dives towards the next crossing.
      const float bulge = onTop ? std::cos(Pi * along) : 0.35f * (1 - std::cos(Pi * along));
      const float round = std::sqrt(Clamp01(1.0f - (across / halfBand) * (across / halfBand)));
      float shade = 0.3f + 0.55f * bulge * round + 0.2f * round;
      shade += 0.15f * (PeriodicFbm(u * 4, v * 4, strips * 4, 3, horizontal ? 21u : 22u) - 0.5f);
      const Colour base = horizontal ? Mix(Show::Amber, Show::Gold, 0.6f)
                                     : Mix(Show::DeepBlue, Show::Azure, 0.75f);
      Colour c = Scale(base, Clamp01(shade) * 1.3f);
      c.a = inside;
      return c;
    };
    const Colour gap = Scale(Show::Navy, 0.5f);
    const Colour under = strip(!horizontalOnTop, false);
    const Colour over = strip(horizontalOnTop, true);
    // The top strip casts a little shadow on the one beneath.
    const float acrossTop = horizontalOnTop ? fv : fu;
    const float shadow = 1.0f - 0.5f * SmoothStep(halfBand + 0.12f, halfBand, std::fabs(acrossTop));
    Colour c = Mix(gap, Scale(under, shadow), under.a);
    c = Mix(c, over, over.a);
    c.a = 1;
    return c;
  });
  return canvas;
}
