#pragma once
// The part of a brightening sprite's quad that can change the picture.
//
// The logo's circles are decal-textured quads blended as destination x
// (decal colour + 1). Where every texel a sample can reach is opaque black,
// the decal colour is 0 and the pixel keeps its value exactly; anywhere else
// (a coloured texel, a translucent one, or the clamped border, whose
// transparent colour lets the current colour in along the quad's edges) it
// may change. Drawing only the parts that can change leaves the same picture
// for less fill work, which is what a software renderer spends its time on.
//
// For a round sprite those parts are a thin frame along the quad's edges and
// a ring (or a disc) around the centre: the cover is that frame as four
// rectangles and the ring as a strip of quads between two polygons, the inner
// one inside the ring's inner circle, the outer one around its outer circle.
// The pieces never overlap, so every covered pixel is drawn once, as with the
// one quad. A sprite whose ring would reach the frame is drawn whole.
//
// Radii and the frame are in the quad's own units: -1..1 across each side.
struct SpriteCover {
  bool whole = true;          // draw the quad as it is
  float frame = 0.0f;         // width of the frame along the edges
  float innerRadius = 0.0f;   // 0: a disc, no hole
  float outerRadius = -1.0f;  // below 0: nothing inside the frame changes
};

constexpr int SpriteCoverSides = 32;  // sides of the ring's polygons

// The cover of an RGBA image (rows from texture coordinate t = 0) sampled with
// GL_LINEAR or GL_NEAREST and clamped; the whole quad for an image under 8
// texels a side or none.
SpriteCover MeasureSpriteCover(const unsigned char* rgba, int width, int height);

// The cover of level 0 of a texture, read back from GL; the whole quad when it
// cannot be read (no context, no texture, an unlikely size).
SpriteCover MeasureTextureCover(unsigned texture);

// The cover, laid out as DrawTexturedQuad lays out its quad (texture (0,0) at
// the top left): the whole quad, or the frame and the ring.
void DrawSpriteCover(const SpriteCover& cover, float halfWidth, float halfHeight);
