#pragma once
// The texture loader: every picture of the show reaches OpenGL through
// LoadTexture. A load creates a texture object with the given wrap and
// filters, decodes the PNG found along the file system's search path
// (texture/png_decode.h does the decoding, apart from GL), applies the texture
// gamma, resamples to power-of-two sides the driver accepts and uploads the
// image as a colour-index texture (where the driver has
// GL_EXT_paletted_texture), as RGB/RGBA, or as RGBA with a computed alpha.
//
// Call only on the thread whose GL context is current.
#include "platform/gl_api.h"

struct TextureInfo {
  int width;      // as in the file, before any resampling
  int height;
  int bitDepth;   // as in the file
  int alphaBits;  // 0 colour-index or RGB, 8 RGBA
};

// level: >= 0 upload into that level only; -1 the whole mipmap chain by 2x2
// averaging; -2 the chain by taking each block's top-left pixel.
// alphaMode: -1 drop the file's alpha, -2 keep it, -3 and 0..7 compute it from
// the colour (texture/texture_image.h has the table).
// Returns the texture name, left bound to GL_TEXTURE_2D, or 0 on any failure:
// no texture name, file not found, not a PNG, a damaged or oversized file, an
// invalid level or alpha mode, a palette size the colour-index path cannot
// take. After a failure the created name stays allocated and bound, and
// `info` is left untouched (it is written only for a file that decoded).
// A failed load writes one line on the debug channel, naming the file and
// the reason ("WARNING: texture 'x.png' could not be loaded (libpng: Read
// Error)."); so does a load that succeeds with a libpng warning.
GLuint LoadTexture(const char* fileName, int level, int alphaMode, TextureInfo* info, GLint wrap,
                   GLint minFilter, GLint magFilter);

// x > 0: the program's texture gamma (screen gamma 2.2 / x), which overrides
// the `gamma` option; x <= 0 clears it (screen gamma 2.2, option honoured).
void SetTextureGamma(double x);

// The screen gamma the next load would hand to libpng, after the option.
double GetTextureScreenGamma();

// Test seam: stand-ins for what the driver reports, so the colour-index path
// can be exercised on drivers without it. Null / 0 fields ask the driver (the
// entry point through sys::GetGLProcAddress).
using TextureProcResolver = void* (*)(const char* name);
using TextureColorTableProc = void (*)(GLenum target, GLenum internalFormat, GLsizei count,
                                       GLenum format, GLenum type, const void* table);
using TextureTexImageProc = void (*)(GLenum target, GLint level, GLint internalFormat,
                                     GLsizei width, GLsizei height, GLint border, GLenum format,
                                     GLenum type, const void* pixels);
struct TextureDriverOverrides {
  const char* extensions = nullptr;  // GL_EXTENSIONS
  const char* version = nullptr;     // GL_VERSION
  int maxTextureSize = 0;            // GL_MAX_TEXTURE_SIZE
  TextureProcResolver resolver = nullptr;      // instead of sys::GetGLProcAddress
  TextureColorTableProc colorTable = nullptr;  // instead of the resolver's answer
  TextureTexImageProc texImage2D = nullptr;    // instead of glTexImage2D
};

// Installs the overrides (null removes them) and forgets everything decided
// lazily at the first load, as at process start. The texture gamma is kept.
void ResetTextureLoader(const TextureDriverOverrides* overrides);
