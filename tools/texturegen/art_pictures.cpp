// Full-screen pictures and the two lettered ones.
#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>

#include "art.h"
#include "lettering.h"

namespace {

// Serves as a canvas-space normal in Letter and as a scene position or direction elsewhere. y
// points down in Letter but up in PaintSpheres and PaintValley, so a light direction cannot be
// moved between them unchanged.
struct Vec {
  float x, y, z;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(Vec a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Needs a vector of non-zero length: zero would turn into infinity times zero, which is NaN.
Vec Normalise(Vec a) { return a * (1.0f / std::sqrt(Dot(a, a))); }

// Strong lettering over a picture: soft shadow, dark outline, a bevelled gold
// face lit from the upper left.
void Letter(Canvas* canvas, const std::string& text, const TextLayout& layout, float halfWidth,
            const Colour& top, const Colour& bottom, const Colour& outline) {
  const int w = canvas->width, h = canvas->height;
  // Outline, face and relief are all cut from this one field, so their edges run parallel. The
  // shadow needs a second field because its text is shifted by a part of the cap height.
  const std::vector<float> d = TextDistance(w, h, text, layout);
  TextLayout shadowLayout = layout;
  shadowLayout.x += layout.capHeight * 0.06f;
  shadowLayout.y += layout.capHeight * 0.08f;
  const std::vector<float> ds = TextDistance(w, h, text, shadowLayout);
  const float outlineWidth = std::max(2.0f, halfWidth * 0.32f);
  const float soft = layout.capHeight * 0.08f;
  const Vec light = Normalise({-0.55f, -0.7f, 0.75f});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t i = std::size_t(y) * w + x;
      Colour c = canvas->pixels[i];
      const float shadow = 1.0f - SmoothStep(halfWidth + outlineWidth - soft,
                                             halfWidth + outlineWidth + soft, ds[i]);
      // Shadow, outline and face are laid down in this order, each over the one before. A full
      // shadow leaves 35% of the picture's brightness.
      c = Scale(c, 1.0f - 0.65f * shadow);
      c = Mix(c, outline, Coverage(d[i], halfWidth + outlineWidth));
      const float face = Coverage(d[i], halfWidth);
      if (face > 0) {
        auto at = [&](int px, int py) {
          px = std::clamp(px, 0, w - 1);
          py = std::clamp(py, 0, h - 1);
          return d[std::size_t(py) * w + px];
        };
        const float gx = (at(x + 1, y) - at(x - 1, y)) * 0.5f;
        const float gy = (at(x, y + 1) - at(x, y - 1)) * 0.5f;
        // The face rises towards the stroke's centre line: its normal leans outwards.
        const float rise = 1.4f * Clamp01(d[i] / halfWidth);
        // On the centre line rise is 0 and the normal faces the viewer; at the edge rise is 1.4,
        // so a gradient of length 1 tilts it by about 54 degrees.
        const Vec n = Normalise({gx * rise, gy * rise, 1.0f});
        const float diffuse = std::max(0.0f, Dot(n, light));
        const float t = Clamp01((y - layout.y) / layout.capHeight);
        Colour metal = Mix(top, bottom, t);
        metal = Scale(metal, 0.45f + 0.75f * diffuse);
        const Vec halfway = Normalise(light + Vec{0, 0, 1});
        const float specular = std::pow(std::max(0.0f, Dot(n, halfway)), 24.0f);
        metal = Add(metal, Scale(Show::Cream, 0.55f * specular));
        c = Mix(c, metal, face);
      }
      c.a = 1;
      canvas->pixels[i] = c;
    }
}

void CentredText(Canvas* canvas, const std::string& text, float centreY, float capHeight,
                 float slant, float halfWidthFraction, const Colour& top, const Colour& bottom,
                 const Colour& outline) {
  TextLayout layout;
  layout.capHeight = capHeight;
  layout.slant = slant;
  layout.spacing = 0.9f;
  // The last term moves the text left to balance its lean: 6 pixels for a cap height of 100 and
  // slant 0.12. TextWidth receives the layout, so size, slant and spacing are set first.
  layout.x = (canvas->width - TextWidth(text, layout)) * 0.5f - capHeight * slant * 0.5f;
  layout.y = centreY - capHeight * 0.5f;
  Letter(canvas, text, layout, capHeight * halfWidthFraction, top, bottom, outline);
}

// Smooth escape count of z -> z² + c, or -1 inside.
float Escape(std::complex<double> z, std::complex<double> c, int limit) {
  // One loop serves two fractals: PaintLogo varies the start z under a fixed c, which gives a
  // Julia set, while PaintMandelbrot starts at zero and varies c.
  for (int n = 0; n < limit; ++n) {
    z = z * z + c;
    const double r2 = std::norm(z);
    // norm is the squared length, so the orbit has passed radius 16. The logarithms remove the
    // jump between counts: just past 16 at n = 10 gives 11 - 2 = 9, and reaching 256 one step
    // later gives 12 - 3 = 9.
    if (r2 > 256.0) return float(n + 1 - std::log2(std::log2(r2) * 0.5));
  }
  return -1.0f;
}

Colour Sunset(float t) {  // 0 zenith .. 1 horizon
  const Colour zenith = Show::DeepBlue, middle = Rgb(0.55f, 0.55f, 0.85f), low = Rgb(1.0f, 0.72f, 0.45f);
  // Both halves give the middle colour at 0.6, so no seam shows; 0.8 lies half way from middle to
  // low.
  return t < 0.6f ? Mix(zenith, middle, t / 0.6f) : Mix(middle, low, (t - 0.6f) / 0.4f);
}

}  // namespace

Canvas PaintLogo(int width, int height, const std::string& title) {
  Canvas canvas(width, height);
  const std::complex<double> c(-0.745, 0.113);
  const float scale = 2.6f / width;
  Paint(&canvas, 2, [&](float x, float y) {
    const float u = (x - width * 0.5f) * scale, v = (y - height * 0.5f) * scale;
    const float radial = std::sqrt(u * u + v * v);
    Colour base = Mix(Show::DeepBlue, Show::Navy, Clamp01(radial * 0.75f));
    const float n = Escape({u * 1.05, v * 1.05}, c, 160);
    if (n < 0) return Mix(base, Show::Navy, 0.6f);
    const float band = 0.5f + 0.5f * std::sin(n * 0.35f);
    const float glow = std::pow(Clamp01(n / 60.0f), 0.8f);
    Colour ink = Mix(Show::Azure, Show::Sky, band);
    // Gold begins at a count of about 28 and is at its strongest from about 56, since glow is the
    // clamped n / 60 raised to 0.8.
    ink = Mix(ink, Show::Gold, SmoothStep(0.55f, 0.95f, glow) * 0.8f);
    return Mix(base, ink, 0.25f + 0.6f * glow);
  });
  // Two lines: the first word smaller above the second.
  const std::size_t space = title.find(' ');
  const std::string first = space == std::string::npos ? title : title.substr(0, space);
  const std::string second = space == std::string::npos ? "" : title.substr(space + 1);
  const float cap1 = height * 0.12f, cap2 = height * 0.19f;
  if (!second.empty()) {
    CentredText(&canvas, first, height * 0.36f, cap1, 0.12f, 0.13f, Show::Cream, Show::Azure,
                Show::Navy);
    CentredText(&canvas, second, height * 0.62f, cap2, 0.12f, 0.14f, Rgb(1.0f, 0.93f, 0.62f),
                Show::Amber, Show::Navy);
  } else {
    CentredText(&canvas, first, height * 0.5f, cap2, 0.12f, 0.14f, Rgb(1.0f, 0.93f, 0.62f),
                Show::Amber, Show::Navy);
  }
  return canvas;
}

Canvas PaintClosing(int width, int height, const std::string& line) {
  Canvas canvas(width, height);
  const float horizon = height * 0.58f;
  const float sunX = width * 0.5f, sunY = horizon - height * 0.02f, sunR = height * 0.2f;
  Paint(&canvas, 3, [&](float x, float y) {
    if (y < horizon) {
      Colour sky = Sunset(y / horizon);
      const float dx = x - sunX, dy = y - sunY;
      const float r = std::sqrt(dx * dx + dy * dy);
      // The sun, striped near its bottom as the horizon cuts it.
      const float stripe = (y > sunY - sunR * 0.3f)
                               ? float(std::sin((y - sunY) * 0.32f + 1.0f) > -0.2f * (sunY - y) / sunR)
                               : 1.0f;
      const float disc = Clamp01(sunR - r + 0.5f) * stripe;
      const Colour sun = Mix(Rgb(1.0f, 0.95f, 0.6f), Show::Amber, Clamp01((y - (sunY - sunR)) / (2 * sunR)));
      sky = Add(sky, Scale(Show::Gold, 0.35f * std::exp(-r / (sunR * 1.2f))));
      return Mix(sky, sun, disc);
    }
    // A golden wire grid running to the horizon over dark ground, like the
    // show's own grids: ground plane at camera height 1, focal length f.
    const float f = height * 0.9f;
    // The lower limit of 0.25 keeps the division below finite at the horizon, where the depth
    // would be unbounded.
    const float below = std::max(y - horizon, 0.25f);
    // With height 1000, f is 900, and a row 90 pixels below the horizon shows ground at depth 10.
    const float z = f / below;
    const float worldX = (x - width * 0.5f) * z / f;
    // These are the changes of worldX and z from one pixel to the next. At depth 10 with f = 900
    // they are 0.011 and 0.111, so the cross lines thin out and fade first.
    const float footX = z / f, footZ = z * z / f;  // world size of one pixel
    auto wire = [](float coordinate, float foot) {
      const float spacing = 1.0f;
      const float distance = std::fabs(coordinate / spacing - std::round(coordinate / spacing)) * spacing;
      const float halfWidth = 0.035f;
      const float cover = Clamp01((halfWidth + foot * 0.5f - distance) / foot);
      // Lines thinner than a pixel fade out instead of shimmering.
      return cover * Clamp01(1.5f - foot / (spacing * 0.35f));
    };
    const float grid = std::max(wire(worldX, footX), wire(z, footZ));
    const float depth = Clamp01(below / (height - horizon));
    Colour ground = Mix(Rgb(0.35f, 0.18f, 0.32f), Rgb(0.06f, 0.05f, 0.16f), std::sqrt(depth));
    const Colour glowLine = Mix(Show::Amber, Show::Gold, depth);
    ground = Mix(ground, glowLine, grid * 0.95f);
    // The sun's reflection on the ground near the horizon.
    const float reflection = std::exp(-std::fabs(x - sunX) / (sunR * 0.8f)) * std::exp(-depth * 5.0f);
    return Add(ground, Scale(Show::Gold, 0.35f * reflection));
  });
  CentredText(&canvas, line, height * 0.81f, height * 0.095f, 0.1f, 0.14f, Rgb(1.0f, 0.95f, 0.7f),
              Show::Amber, Rgb(0.08f, 0.04f, 0.12f));
  return canvas;
}

Canvas PaintMandelbrot(int width, int height) {
  Canvas canvas(width, height);
  const double cx = -0.7453, cy = 0.1127, span = 0.012;
  const double scale = span / width;
  Paint(&canvas, 2, [&](float x, float y) {
    const std::complex<double> c(cx + (x - width * 0.5) * scale, cy + (y - height * 0.5) * scale);
    const float n = Escape({0, 0}, c, 600);
    if (n < 0) return Show::Navy;
    // The logarithm widens the bands as counts rise: the azure wave repeats when n + 1 has grown
    // about 51-fold. The second cosine runs 1.7 times as fast, so the gold does not keep step with
    // it.
    const float t = std::log(n + 1.0f) * 1.6f;
    const float a = 0.5f + 0.5f * std::cos(t), b = 0.5f + 0.5f * std::cos(t * 1.7f + 1.0f);
    Colour colour = Mix(Show::Navy, Show::Azure, a);
    colour = Mix(colour, Show::Gold, b * b * 0.85f);
    return Mix(colour, Show::Cream, SmoothStep(0.9f, 1.0f, a * b));
  });
  return canvas;
}

Canvas PaintSpheres(int width, int height) {
  struct Sphere {
    Vec centre;
    float radius;
    Colour colour;
    float reflect;
  };
  // Each centre lies as high as its radius, so the spheres rest on the floor at y = 0. The loop in
  // trace has the count 5 written out and must change with this table.
  const Sphere spheres[] = {
      {{-1.35f, 0.75f, 4.6f}, 0.75f, Rgb(1.0f, 0.7f, 0.18f), 0.3f},
      {{0.35f, 1.0f, 5.6f}, 1.0f, Show::Azure, 0.35f},
      {{1.7f, 0.55f, 4.0f}, 0.55f, Rgb(0.95f, 0.35f, 0.3f), 0.3f},
      {{-0.25f, 0.35f, 3.4f}, 0.35f, Show::Cream, 0.7f},
      {{1.05f, 0.25f, 3.0f}, 0.25f, Show::Gold, 0.6f},
  };
  const Vec sun = Normalise({-0.6f, 0.8f, -0.45f});
  auto sky = [&](Vec d) {
    const float t = Clamp01(1.0f - d.y * 1.8f);
    Colour c = Mix(Show::DeepBlue, Show::Sky, t);
    const float s = std::max(0.0f, Dot(d, sun));
    return Add(c, Scale(Show::Gold, 0.8f * std::pow(s, 200.0f) + 0.25f * std::pow(s, 8.0f)));
  };
  // Nearest hit: sphere index (or -1 floor, -2 none), distance.
  auto trace = [&](Vec o, Vec d, int* hitIndex) {
    float best = 1e9f;
    *hitIndex = -2;
    for (int i = 0; i < 5; ++i) {
      const Vec oc = o - spheres[i].centre;
      // Leaving out the squared length of d is right only for unit directions; eye rays, the sun
      // and reflections about a unit normal all qualify.
      const float b = Dot(oc, d), c = Dot(oc, oc) - spheres[i].radius * spheres[i].radius;
      const float disc = b * b - c;
      if (disc < 0) continue;
      const float t = -b - std::sqrt(disc);
      if (t > 1e-3f && t < best) {
        best = t;
        *hitIndex = i;
      }
    }
    if (d.y < -1e-4f) {
      const float t = -o.y / d.y;
      if (t > 1e-3f && t < best) {
        best = t;
        *hitIndex = -1;
      }
    }
    return best;
  };
  std::function<Colour(Vec, Vec, int)> shade = [&](Vec o, Vec d, int depth) -> Colour {
    int index;
    const float t = trace(o, d, &index);
    if (index == -2) return sky(d);
    const Vec p = o + d * t;
    Vec n;
    Colour base;
    float reflect;
    if (index == -1) {
      n = {0, 1, 0};
      // floor before the cast keeps the tiles even across zero, where a plain cast would merge
      // two. x = -0.5 and z = 3 give -1 + 3 = 2, a dark tile.
      const int check = (int(std::floor(p.x * 1.2f)) + int(std::floor(p.z * 1.2f))) & 1;
      base = check ? Rgb(0.85f, 0.88f, 0.95f) : Show::DeepBlue;
      reflect = 0.25f;
    } else {
      n = Normalise(p - spheres[index].centre);
      base = spheres[index].colour;
      reflect = spheres[index].reflect;
    }
    int blocker;
    // Starting slightly off the surface keeps it from shadowing itself. The sun direction points
    // upward, so the floor cannot block it.
    const float shadowT = trace(p + n * 1e-3f, sun, &blocker);
    const float lit = (blocker == -2 || shadowT > 1e8f) ? 1.0f : 0.0f;
    const float diffuse = std::max(0.0f, Dot(n, sun)) * lit;
    Colour c = Scale(base, 0.22f + 0.85f * diffuse);
    const Vec r = d - n * (2 * Dot(d, n));
    // Recursion stops at depth 3, so an eye ray meets at most four surfaces; the last keeps its
    // own colour.
    if (depth < 3) c = Mix(c, shade(p + n * 1e-3f, r, depth + 1), reflect);
    c = Add(c, Scale(Show::Cream, lit * std::pow(std::max(0.0f, Dot(r, sun)), 60.0f)));
    // Applied last, so reflection and highlight fade along with the floor; it begins at distance 8
    // and is complete at 28.
    if (index == -1) c = Mix(c, sky(d), Clamp01((t - 8.0f) / 20.0f));  // haze to the horizon
    return c;
  };
  Canvas canvas(width, height);
  const Vec eye = {0, 1.2f, 0};
  Paint(&canvas, 3, [&](float x, float y) {
    const float u = (x - width * 0.5f) / height, v = (height * 0.5f - y) / height;
    // u and v are both shares of the height, which keeps the spheres' proportions. The -0.12 tilts
    // the view down and puts the horizon at 0.38 of the height.
    const Vec d = Normalise({u, v - 0.12f, 1.0f});
    return shade(eye, d, 0);
  });
  return canvas;
}

Canvas PaintValley(int width, int height) {
  // Voxel-space rendering: each column marches over a height map from near to
  // far and fills the screen upwards where the terrain rises above the horizon line.
  const int mapSize = 512;
  std::vector<float> heights(mapSize * mapSize);
  for (int y = 0; y < mapSize; ++y)
    for (int x = 0; x < mapSize; ++x) {
      const float f = PeriodicFbm(x / 64.0f, y / 64.0f, 8, 6, 77u);
      // Folding the noise about 0.5 turns its middle values into sharp crests: 0.5 gives 1, while
      // 0.3 gives 0.6, or 0.36 once squared.
      const float ridge = 1.0f - std::fabs(2 * PeriodicFbm(x / 96.0f, y / 96.0f, 5, 4, 12u) - 1);
      heights[y * mapSize + x] = 0.55f * f + 0.45f * ridge * ridge;
    }
  auto cell = [&](int ix, int iy) {
    // % keeps the sign of its left side, so the size is added before the second %: -1 becomes 511
    // and 512 becomes 0.
    ix = ((ix % mapSize) + mapSize) % mapSize;
    iy = ((iy % mapSize) + mapSize) % mapSize;
    return heights[iy * mapSize + ix];
  };
  auto heightAt = [&](float x, float y) {
    const int ix = int(std::floor(x)), iy = int(std::floor(y));
    const float fx = x - ix, fy = y - iy;
    const float top = cell(ix, iy) + (cell(ix + 1, iy) - cell(ix, iy)) * fx;
    const float bottom = cell(ix, iy + 1) + (cell(ix + 1, iy + 1) - cell(ix, iy + 1)) * fx;
    return top + (bottom - top) * fy;
  };
  const int ss = 2, W = width * ss, H = height * ss;
  std::vector<Colour> big(std::size_t(W) * H);
  const float horizon = H * 0.40f;
  // Heights are multiplied by relief before they are compared with camH: the lake lies at 0.40 *
  // 30 = 12, seven below the camera, and land above 19 / 30 = 0.63 rises over the horizon.
  const float camX = 300, camY = 45, camH = 19.0f, relief = 30.0f, water = 0.40f;
  const float sunScreenX = 0.36f;
  const Vec sun = Normalise({-0.75f, 0.45f, 0.45f});
  auto skyAt = [&](int x, float y) {
    Colour c = Sunset(Clamp01(y / horizon));
    const float sx = float(x) / W - sunScreenX, sy = (y - horizon * 0.86f) / H;
    // The factor 1.8 allows for sx being a share of the width and sy of the height; the sun is
    // round at about 4:3.
    const float r = std::sqrt(sx * sx * 1.8f + sy * sy);
    c = Add(c, Scale(Show::Gold, 0.9f * std::exp(-r * 9.0f)));
    return Mix(c, Rgb(1.0f, 0.95f, 0.7f), Clamp01((0.04f - r) * 400.0f));
  };
  for (int x = 0; x < W; ++x) {
    const float angle = (float(x) / W - 0.5f) * 1.1f;
    const float dx = std::sin(angle), dy = std::cos(angle);
    for (int y = 0; y < H; ++y) big[std::size_t(y) * W + x] = skyAt(x, float(y));
    int lowest = H;  // rows from here down are drawn
    // Steps lengthen with distance, where terrain shrinks on screen: about 0.05 at z = 1 and 0.64
    // at z = 100.
    for (float z = 1.0f; z < 500.0f; z += 0.04f + z * 0.006f) {
      const float px = camX + dx * z, py = camY + dy * z;
      const float land = heightAt(px, py);
      const bool isWater = land < water;
      const float h = isWater ? water : land;
      const float screen = horizon + (camH - h * relief) / z * H * 0.9f;
      const int top = std::max(0, int(screen));
      // Nearer land already covers these rows. The march goes outwards and lowest only falls, so a
      // row receives ground at most once and hidden land needs no depth buffer.
      if (top >= lowest) continue;
      const float haze = Clamp01(z / 500.0f);
      for (int y = top; y < lowest; ++y) {
        Colour ground;
        if (isWater) {
          // The lake mirrors the sky above the horizon line, with sun glitter.
          const float mirrored = 2 * horizon - y;
          ground = Scale(skyAt(x, std::max(0.0f, mirrored)), 0.75f);
          // Looking down into the water shows more of its own deep colour.
          const float down = Clamp01((y - horizon) / (H - horizon));
          ground = Mix(ground, Rgb(0.12f, 0.3f, 0.42f), 0.6f * down);
          const float glitter = PeriodicNoise(px * 2.0f, py * 0.5f, 1024, 5u);
          const float nearSun = std::exp(-std::fabs(float(x) / W - sunScreenX) * 14.0f);
          ground = Add(ground, Scale(Show::Gold, nearSun * SmoothStep(0.6f, 0.9f, glitter)));
        } else {
          const float hx = heightAt(px + 1, py) - heightAt(px - 1, py);
          const float hy = heightAt(px, py + 1) - heightAt(px, py - 1);
          const Vec n = Normalise({-hx * relief * 0.5f, 1.0f, -hy * relief * 0.5f});
          const float light = std::max(0.0f, Dot(n, sun));
          const float skyLight = 0.2f + 0.35f * n.y;
          const float detail = PeriodicFbm(px * 0.25f, py * 0.25f, 128, 4, 91u);
          // Later mixes cover earlier ones: first a colour by height, then green near the shore,
          // then cream on the heights, and light is applied to the result.
          ground = Mix(Rgb(0.22f, 0.36f, 0.45f), Rgb(0.5f, 0.45f, 0.62f), Clamp01((land - water) * 2.5f + detail - 0.5f));
          ground = Mix(ground, Rgb(0.32f, 0.42f, 0.3f), 0.5f * SmoothStep(0.55f, 0.7f, detail) * (1 - Clamp01((land - water) * 3)));
          ground = Mix(ground, Show::Cream, SmoothStep(0.72f, 0.84f, land + 0.1f * detail));
          ground = Scale(ground, skyLight + 0.9f * light);
          ground = Add(ground, Scale(Show::Amber, 0.4f * std::pow(light, 3.0f)));
        }
        // Squaring keeps the near land clear: the haze takes 21% at z = 250 and approaches 85% at
        // the far end.
        big[std::size_t(y) * W + x] = Mix(ground, Sunset(0.9f), haze * haze * 0.85f);
      }
      lowest = top;
    }
  }
  Canvas canvas(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      Colour sum{0, 0, 0, 0};
      for (int j = 0; j < ss; ++j)
        for (int i = 0; i < ss; ++i) {
          const Colour& c = big[std::size_t(y * ss + j) * W + x * ss + i];
          sum = Colour{sum.r + c.r, sum.g + c.g, sum.b + c.b, 1};
        }
      canvas.at(x, y) = Scale(sum, 1.0f / (ss * ss));
      canvas.at(x, y).a = 1;
    }
  return canvas;
}
