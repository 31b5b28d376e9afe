#pragma once
// What the flat overlays (logo, flashes, bars, discs, pictures) share: their
// textures and their quads in the plane z = 0.
//
// Textures: a single level without mipmaps, clamped at the edges, filtered
// linearly both ways. A load that fails leaves 0 (the texture loader says
// so once on the debug channel, with the reason); the overlays then leave out the quads that would show that
// texture (binding 0 would paint them in whatever colour is current) and go
// on with the rest.
//
// Quads are given top left, bottom left, bottom right, top right:
// counter-clockwise as the camera at +z sees them, so back-face culling keeps
// them.
#include "platform/gl_api.h"

constexpr int DropImageAlpha = -1;  // alpha mode: the file's alpha is ignored
constexpr int KeepImageAlpha = -2;  // alpha mode: the file's alpha is kept

// The texture name, or 0 when the file could not be loaded.
GLuint LoadOverlayTexture(const char* fileName, int alphaMode);

// One GL_QUADS quad centred on the origin, the texture's (0,0) corner at its
// top left and (1,1) at its bottom right.
void DrawTexturedQuad(float halfWidth, float halfHeight);

// The four corners of a rectangle with glVertex2f, inside the caller's
// glBegin (GL_QUADS) ... glEnd.
void QuadVertices(float left, float top, float right, float bottom);

// A whole-view quad (x +-1.3333334, y +-1) in the current colour, which
// multiplies the frame drawn so far by that colour: the caller has blending
// enabled with glBlendFunc (GL_ZERO, GL_SRC_COLOR).
void DrawFadeQuad();
