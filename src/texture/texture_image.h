#pragma once
// Pure image steps of the texture loader: nothing here touches OpenGL, the
// file system or process-wide state, so each step is tested by tables and
// reused by the fuzz target and the benchmarks.
//
// Images are tightly packed rows of `components` bytes per pixel, first row
// first (the file's top row becomes texture row t = 0).
#include <cstddef>

// The smallest power of two >= n (2^0 .. 2^23), capped at maxSize; maxSize
// when n exceeds it or when no power up to 2^23 is large enough.
int FitTextureSize(int n, int maxSize);

// Nearest-neighbour resize: destination (row i, column j) takes source
// (row floor(i * rh), column floor(j * rw)) with rw = sw / dw and rh = sh / dh
// held as single-precision floats. Bytes are copied unchanged. The indices
// are clamped to the source so float rounding can never step outside it.
void ResampleNearest(int components, const unsigned char* source, int sourceWidth,
                     int sourceHeight, unsigned char* destination, int destinationWidth,
                     int destinationHeight);

// Writes the next mipmap level, ceil(w/2) x ceil(h/2), into destination
// (which may be source itself: every output pixel is written after its own
// 2x2 block is read and never before a block still to be read). Returns 1
// when a smaller image was written, 0 for a 1 x 1 source (nothing written).
// averaging: truncated mean of the block; otherwise its top-left pixel.
int HalveImage(int components, int width, int height, const unsigned char* source,
               unsigned char* destination, bool averaging);

// Alpha modes: -1 drop the file's alpha, -2 keep it, -3 and 0..7 compute one.
bool IsValidAlphaMode(int alphaMode);
bool IsComputedAlphaMode(int alphaMode);

// The computed alpha for one pixel (s = r+g+b, q = r²+g²+b², truncating):
//   -3: 255   0: 0 for the colour key, else 255   1: min(s,255)
//    2: s/2 (255 above 510)   3: s/3   4: min(q,255)   5: q/2 (255 above 510)
//    6: q/3 (255 above 765)   7: floor(sqrt q) (255 above 65025)
// Modes outside that table give 255.
unsigned char ComputedAlpha(int alphaMode, unsigned char r, unsigned char g, unsigned char b,
                            const unsigned char colourKey[3]);

// RGB (3 bytes per pixel) to RGBA with ComputedAlpha; rgba holds 4 * pixels.
void AddComputedAlpha(int alphaMode, const unsigned char* rgb, std::size_t pixels,
                      unsigned char* rgba, const unsigned char colourKey[3]);

// True when `name` is one whole entry of the space-separated extension list:
// it starts the list or follows a space, and ends the list or precedes a space.
// Null or empty arguments are never found.
bool ExtensionListHas(const char* list, const char* name);

// The screen gamma that the `gamma` option's text asks for (2.2 / g), or false
// (screenGamma untouched) when the text is not one number from 0.001 to 1000,
// trailing text included. Outside that range libpng's fixed-point gamma
// overflows and every load would fail.
constexpr double MinOptionGamma = 0.001;
constexpr double MaxOptionGamma = 1000.0;
bool ScreenGammaFromOption(const char* text, double* screenGamma);
