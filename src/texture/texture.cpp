/*
 * Turns a named PNG into an OpenGL texture object. The object is created and bound first; the file
 * is then opened, its signature checked, its contents decoded through a read callback and the
 * pixels sent to whatever texture is bound. Driver facts and gamma are settled between the
 * signature check and the decode, because the decode request carries the size limit, the palette
 * choice and the screen gamma. Failure reasons collect in one notes object that travels down the
 * calls and is printed once the file is closed. State is held in unsynchronised namespace
 * variables.
 */
#include "texture/texture.h"

#include <GL/glext.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "services/options.h"
#include "texture/png_decode.h"
#include "texture/texture_image.h"
#include "platform/system.h"
#include "vfs/xfile.h"

// Process-wide loader state. The driver facts are asked once, at the first
// load, and kept for the run; the gamma changes only through
// SetTextureGamma and, while that is not set, through the `gamma` option.
//
// A load that fails says so on the debug channel, once, naming the file and
// the reason; so does a file that loads with a warning from libpng. The
// effects store whatever LoadTexture returns without a word of their own.

namespace {

constexpr double DefaultScreenGamma = 2.2;

double screenGamma = DefaultScreenGamma;
bool programGammaSet = false;
int maxTextureSize = 0;          // 0: not asked yet
int palettedTextures = -1;       // -1 undecided, 0 unavailable, 1 available
// Non-null whenever QueryDriver has left palettedTextures at 1; UploadImage calls it without a
// test on that ground.
TextureColorTableProc colorTable = nullptr;
const char* extensionString = nullptr;
// The struct is copied but its strings are not, so the caller's `extensions` and `version` text
// must outlive their use here.
TextureDriverOverrides overrides;

// All image uploads pass through here, so an override sees each mipmap level too. Border 0 and
// byte samples are fixed.
void TexImage(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
              GLenum format, const void* pixels) {
  if (overrides.texImage2D != nullptr)
    overrides.texImage2D(target, level, internalFormat, width, height, 0, format,
                         GL_UNSIGNED_BYTE, pixels);
  else
    glTexImage2D(target, level, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE,
                 pixels);
}

bool HasGLExtension(const char* name) {
  // A null answer is not cached: the search then finds nothing, and a later call asks again.
  if (extensionString == nullptr) {
    extensionString = overrides.extensions != nullptr
                          ? overrides.extensions
                          : reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  }
  return ExtensionListHas(extensionString, name);
}

// Driver facts, decided at the first load.
void QueryDriver() {
  if (maxTextureSize <= 0) {
    GLint size = overrides.maxTextureSize;
    // If the query fails, `size` keeps its value of 0 or less and the fallback below applies.
    if (size <= 0) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    maxTextureSize = size > 0 ? size : 64;  // GL guarantees at least 64
  }
  if (palettedTextures == -1) {
    const char* version = overrides.version != nullptr
                              ? overrides.version
                              : reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // That beta driver announces the extension but cannot use it.
    const bool brokenDriver = version != nullptr && std::strstr(version, "1.1.0 3Dfx Beta");
    palettedTextures = HasGLExtension("GL_EXT_paletted_texture") && !brokenDriver ? 1 : 0;
  }
  if (palettedTextures == 1 && colorTable == nullptr) {
    if (overrides.colorTable != nullptr)
      colorTable = overrides.colorTable;
    else
      colorTable = reinterpret_cast<TextureColorTableProc>(
          overrides.resolver != nullptr ? overrides.resolver("glColorTableEXT")
                                        : sys::GetGLProcAddress("glColorTableEXT"));
    // An extension without its entry point counts as unavailable, so the decoder is asked to
    // expand palettes instead.
    if (colorTable == nullptr) palettedTextures = 0;
  }
}

// Runs at each load and gamma query. A gamma set by the program wins, and an absent or rejected
// option leaves the current value. The text "1.1" gives a screen gamma of 2.2 / 1.1 = 2.0.
void ApplyGammaOption() {
  if (programGammaSet) return;
  const int index = FindOption("gamma", 1);
  if (index == 0) return;
  double fromOption = 0.0;
  if (ScreenGammaFromOption(GetOptionArg(index + 1), &fromOption))
    screenGamma = fromOption;
}

GLuint CreateTexture(GLint wrap, GLint minFilter, GLint magFilter) {
  GLuint name = 0;
  glGenTextures(1, &name);
  if (name == 0) return 0;
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  return name;
}

// Level 0 from data, then each halved level down to 1 x 1.
bool BuildMipmaps(int components, int width, int height, GLenum format, const unsigned char* data,
                  bool averaging) {
  const std::size_t workBytes =
      std::size_t(width / 2) * std::size_t(height / 2) * components + 4;
  std::unique_ptr<unsigned char[]> work(new (std::nothrow) unsigned char[workBytes]);
  if (!work) return false;
  TexImage(GL_TEXTURE_2D, 0, components, width, height, format, data);
  const unsigned char* current = data;
  // The first pass reads the caller's pixels; later passes halve the work buffer in place.
  // HalveImage must see the sizes from before the halving, and its 0 for a 1 x 1 source ends the
  // loop.
  for (GLint level = 1; HalveImage(components, width, height, current, work.get(), averaging);
       ++level) {
    // A side that has reached 1 stays there while the other shrinks: 4 x 2 gives 2 x 1, then 1 x
    // 1.
    if (width > 1) width /= 2;
    if (height > 1) height /= 2;
    TexImage(GL_TEXTURE_2D, level, components, width, height, format, work.get());
    current = work.get();
  }
  return true;
}

// The count must fill an index width exactly: 16 colours take 4 bits per index. A count such as
// 200 yields 0, which UploadImage refuses before making any GL call.
GLenum ColourIndexFormat(int count) {
  switch (count) {
    case 2: return GL_COLOR_INDEX1_EXT;
    case 4: return GL_COLOR_INDEX2_EXT;
    case 16: return GL_COLOR_INDEX4_EXT;
    case 256: return GL_COLOR_INDEX8_EXT;
    default: return 0;
  }
}

bool UploadImage(const TextureImage& image, int level) {
  if (image.layout == TextureLayout::ColourIndex) {
    const GLenum internalFormat = ColourIndexFormat(image.paletteCount);
    if (internalFormat == 0) return false;
    colorTable(GL_TEXTURE_2D, GL_RGB8, image.paletteCount, GL_RGB, GL_UNSIGNED_BYTE,
               image.palette);
    TexImage(GL_TEXTURE_2D, level, static_cast<GLint>(internalFormat), image.width, image.height,
             GL_COLOR_INDEX, image.pixels.get());
    return true;
  }
  // The component count doubles as the internal format below, since GL accepts the plain numbers 3
  // and 4 for RGB and RGBA.
  const GLenum format = image.components == 4 ? GL_RGBA : GL_RGB;
  if (level == -1 || level == -2)
    return BuildMipmaps(image.components, image.width, image.height, format, image.pixels.get(),
                        level == -1);
  TexImage(GL_TEXTURE_2D, level, image.components, image.width, image.height, format,
           image.pixels.get());
  return true;
}

bool ReadFromHandle(void* context, unsigned char* destination, std::size_t count) {
  if (count == 0) return true;
  // The file layer takes an unsigned count, so a larger request is refused rather than truncated
  // by the cast.
  if (count > 0xFFFFFFFFu) return false;
  return XF_Read(destination, static_cast<unsigned>(count), *static_cast<int*>(context));
}

int UploadPng(int handle, int level, int alphaMode, TextureInfo* info, PngDecodeNotes* notes) {
  unsigned char signature[8];
  // This consumes the 8 bytes, leaving the handle where DecodePngTexture expects to start.
  if (!XF_Read(signature, sizeof signature, handle) || !IsPngSignature(signature)) {
    notes->failure = "not a PNG file";
    return 0;
  }

  QueryDriver();
  ApplyGammaOption();
  PngDecodeRequest request;
  request.level = level;
  request.alphaMode = alphaMode;
  request.keepPalette = palettedTextures == 1;
  request.screenGamma = screenGamma;
  request.maxTextureSize = maxTextureSize;
  TextureImage image;
  const bool decoded = DecodePngTexture(ReadFromHandle, &handle, request, &image, notes);
  // Filled before the upload, so a palette that UploadImage refuses still leaves the file's facts
  // here.
  if (info != nullptr && image.fileWidth > 0) {
    info->width = image.fileWidth;
    info->height = image.fileHeight;
    info->bitDepth = image.fileBitDepth;
    info->alphaBits = image.layout == TextureLayout::RGBA ? 8 : 0;
  }
  if (!decoded) return 0;

  GLint packAlignment = 4, unpackAlignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
  // Rows are tightly packed. An RGB row 2 pixels wide has 6 bytes, but under the default alignment
  // of 4 GL would step 8 and skew the image. The previous values are put back whether or not the
  // upload succeeds.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const bool uploaded = UploadImage(image, level);
  glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
  if (!uploaded) {
    notes->failure = "a palette of " + std::to_string(image.paletteCount) + " colours, which a colour-index texture "
                     "cannot have";
  }
  return uploaded ? 1 : 0;
}

void Explain(const char* fileName, const std::string& what) {
  const std::string text = std::string("WARNING: texture '") + fileName + "' " + what + ".\n";
  sys::DebugOutput(text.c_str());
}

bool LoadPngFile(const char* fileName, int level, int alphaMode, TextureInfo* info) {
  const int handle = XF_Open(fileName);
  if (handle == 0) {
    Explain(fileName, "could not be loaded (not found)");
    return false;
  }
  PngDecodeNotes notes;
  const int result = UploadPng(handle, level, alphaMode, info, &notes);
  // Closed on success and failure alike. A failed close turns a good upload into a failed load,
  // but does not replace an earlier reason.
  const bool closed = XF_Close(handle);
  if (result == 1 && !closed) notes.failure = "the file could not be closed";
  if (result != 1 || !closed) {
    Explain(fileName, "could not be loaded (" + notes.failure + ")");
  } else if (!notes.warning.empty()) {
    Explain(fileName, "loaded with a warning (" + notes.warning + ")");
  }
  return closed && result == 1;
}

}  // namespace

GLuint LoadTexture(const char* fileName, int level, int alphaMode, TextureInfo* info, GLint wrap,
                   GLint minFilter, GLint magFilter) {
  // Must come before the load, because the upload targets the bound texture rather than a name
  // passed down.
  const GLuint name = CreateTexture(wrap, minFilter, magFilter);
  if (name == 0) return 0;
  if (fileName == nullptr || !LoadPngFile(fileName, level, alphaMode, info)) return 0;
  return name;
}

// Inverse relation: 2.0 gives a screen gamma of 1.1. Textures already uploaded are unaffected.
void SetTextureGamma(double x) {
  programGammaSet = x > 0.0;
  screenGamma = programGammaSet ? DefaultScreenGamma / x : DefaultScreenGamma;
}

double GetTextureScreenGamma() {
  ApplyGammaOption();
  return screenGamma;
}

void ResetTextureLoader(const TextureDriverOverrides* driver) {
  overrides = driver != nullptr ? *driver : TextureDriverOverrides{};
  // These are the "not asked yet" values QueryDriver tests for; without them, answers from the
  // previous driver would persist.
  maxTextureSize = 0;
  palettedTextures = -1;
  colorTable = nullptr;
  extensionString = nullptr;
}
