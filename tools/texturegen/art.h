#pragma once
// The show's pictures, each painted in display space (see canvas.h). The
// texts come from the asset list so the lettering is data, not code.
#include <string>

#include "canvas.h"

// The palette everything is painted from: it sits on the show's sky-blue
// background (0.651, 0.823, 1.0) and beside its golden and blue wire grids.
namespace Show {
const Colour Sky = {0.651f, 0.823f, 1.0f, 1};
const Colour Navy = {0.04f, 0.07f, 0.20f, 1};
const Colour DeepBlue = {0.10f, 0.22f, 0.52f, 1};
const Colour Azure = {0.35f, 0.62f, 0.95f, 1};
const Colour Gold = {1.0f, 0.78f, 0.30f, 1};
const Colour Amber = {0.92f, 0.50f, 0.12f, 1};
const Colour Cream = {1.0f, 0.96f, 0.86f, 1};
}  // namespace Show

// Full pictures.
Canvas PaintLogo(int width, int height, const std::string& title);
Canvas PaintSpheres(int width, int height);        // ray-traced spheres over a chequered floor
Canvas PaintMandelbrot(int width, int height);     // a zoom into the Mandelbrot set
Canvas PaintValley(int width, int height);         // height-field landscape at sunset
Canvas PaintClosing(int width, int height, const std::string& line);

// Sprites with soft alpha edges.
Canvas PaintGlow(int size);
Canvas PaintDarkDisc(int size);

// Seamless tiles (whole periods across the picture).
Canvas PaintFacets(int size);       // hammered metal facets with an engraved star
Canvas PaintMarble(int size);       // warm veined marble
Canvas PaintTruchet(int size);      // blue Truchet mosaic (few colours: stored as a palette)
Canvas PaintStainedGlass(int size);
Canvas PaintRipples(int size);      // interference rings of periodic wave sources
Canvas PaintWeave(int size);        // shaded basket weave

// The 16 colours PaintTruchet is painted from.
const std::vector<Colour>& TruchetPalette();
