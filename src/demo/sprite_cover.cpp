#include "demo/sprite_cover.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "demo/overlay.h"
#include "platform/gl_api.h"

namespace {

constexpr float Pi = 3.14159265f;

// How far, in texels, a texel's colour can reach: linear filtering blends
// texels up to one texel apart on each axis (a diagonal of 1.42), and one more
// texel absorbs the renderer's rounding of coordinates.
constexpr float TexelReach = 2.5f;
// How far in from the edge the transparent border can reach: half a texel,
// and a texel and a half for rounding.
constexpr float BorderReach = 2.0f;

bool IsOpaqueBlack(const unsigned char* texel) {
  return texel[0] == 0 && texel[1] == 0 && texel[2] == 0 && texel[3] == 255;
}

// One point of the sprite, in the quad's units, with its texture coordinate.
void Corner(float u, float v, float halfWidth, float halfHeight) {
  glTexCoord2f(0.5f + 0.5f * u, 0.5f - 0.5f * v);
  glVertex3f(halfWidth * u, halfHeight * v, 0.0f);
}

struct Point {
  float u, v;
};

// A closed band between two outlines of `corners` points each, as one quad
// strip going counter-clockwise from the inner outline to the outer one, so
// that the back-face culling keeps it. The last step repeats the first
// corners, so the band closes exactly.
void Band(const Point* inner, const Point* outer, int corners, float halfWidth, float halfHeight) {
  glBegin(GL_QUAD_STRIP);
  for (int step = 0; step <= corners; ++step) {
    const int i = step % corners;
    Corner(inner[i].u, inner[i].v, halfWidth, halfHeight);
    Corner(outer[i].u, outer[i].v, halfWidth, halfHeight);
  }
  glEnd();
}

}  // namespace

SpriteCover MeasureSpriteCover(const unsigned char* rgba, int width, int height) {
  SpriteCover cover;
  if (rgba == nullptr || width < 8 || height < 8) return cover;
  // Quad units per texel: the larger, so that margins are never too small.
  const float texel = 2.0f / static_cast<float>(std::min(width, height));

  float nearest = 2.0f, farthest = -1.0f;  // radii of the texels that are not opaque black
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (IsOpaqueBlack(rgba + (static_cast<std::size_t>(y) * width + x) * 4)) continue;
      const float u = (2.0f * x + 1.0f) / width - 1.0f, v = (2.0f * y + 1.0f) / height - 1.0f;
      const float r = std::sqrt(u * u + v * v);
      nearest = std::min(nearest, r);
      farthest = std::max(farthest, r);
    }
  }

  cover.frame = BorderReach * texel;
  if (farthest >= 0.0f) {
    cover.innerRadius = std::max(0.0f, nearest - TexelReach * texel);
    cover.outerRadius = farthest + TexelReach * texel;
    // The outer polygon's corners stick out beyond its circle.
    const float corner = cover.outerRadius / std::cos(Pi / SpriteCoverSides);
    if (corner >= 1.0f - cover.frame) return SpriteCover{};
  }
  cover.whole = false;
  return cover;
}

SpriteCover MeasureTextureCover(unsigned texture) {
  constexpr GLint LargestSide = 4096;
  if (texture == 0) return SpriteCover{};
  GLint bound = 0, packAlignment = 4, width = 0, height = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  SpriteCover cover;
  if (width > 0 && height > 0 && width <= LargestSide && height <= LargestSide) {
    std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4);
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    while (glGetError() != GL_NO_ERROR) {
    }
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (glGetError() == GL_NO_ERROR) cover = MeasureSpriteCover(rgba.data(), width, height);
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
  }
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  return cover;
}

void DrawSpriteCover(const SpriteCover& cover, float halfWidth, float halfHeight) {
  if (cover.whole) {
    DrawTexturedQuad(halfWidth, halfHeight);
    return;
  }
  // The frame: from the inner square's corners to the quad's, top right first.
  const float in = 1.0f - cover.frame;
  const Point innerSquare[4] = {{in, in}, {-in, in}, {-in, -in}, {in, -in}};
  const Point outerSquare[4] = {{1.0f, 1.0f}, {-1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}};
  Band(innerSquare, outerSquare, 4, halfWidth, halfHeight);
  if (cover.outerRadius < 0.0f) return;

  // The ring; a disc's inner points all sit at the centre.
  const float outer = cover.outerRadius / std::cos(Pi / SpriteCoverSides);
  Point innerRing[SpriteCoverSides], outerRing[SpriteCoverSides];
  for (int side = 0; side < SpriteCoverSides; ++side) {
    const float angle = 2.0f * Pi * static_cast<float>(side) / SpriteCoverSides;
    const float c = std::cos(angle), s = std::sin(angle);
    innerRing[side] = {cover.innerRadius * c, cover.innerRadius * s};
    outerRing[side] = {outer * c, outer * s};
  }
  Band(innerRing, outerRing, SpriteCoverSides, halfWidth, halfHeight);
}
