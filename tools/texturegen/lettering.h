#pragma once
// Lettering from our own stroke definitions: each glyph is a few polylines
// on a 4 x 6 cap-height grid (y down), drawn as thick strokes. Text becomes a
// distance field (pixels to the nearest stroke centre line), from which the
// pictures paint fills, outlines, bevels and shadows.
#include <string>
#include <vector>

#include "canvas.h"

struct TextLayout {
  float x = 0, y = 0;        // top-left of the first glyph's cell, pixels
  float capHeight = 60;      // pixels
  float spacing = 0.55f;     // gap between glyphs, in grid units
  float slant = 0.0f;        // horizontal shear per unit of height
};

// Width in pixels of `text` with the layout (unknown characters are spaces).
float TextWidth(const std::string& text, const TextLayout& layout);

// A distance field the size of the canvas: for each pixel centre, the
// distance in pixels to the nearest stroke of `text`. Far pixels hold
// `far` or more.
std::vector<float> TextDistance(int width, int height, const std::string& text,
                                const TextLayout& layout, float far = 1e4f);

// Coverage of a stroke of half-width r at distance d, anti-aliased over a pixel.
inline float Coverage(float d, float r) { return Clamp01(r - d + 0.5f); }

// Convenience: paints a label in one colour onto a canvas (contact sheet).
void DrawLabel(Canvas* canvas, const std::string& text, float x, float y, float capHeight,
               const Colour& colour, float strokeHalfWidth);
