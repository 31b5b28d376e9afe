// Texture objects over WebGL 1 textures.
//
// GL 1.1 takes a component count (3, 4) or a sized format (GL_RGB8) as the
// internal format and any client format for the texels; WebGL 1 takes only a
// base format equal to the client format. The texels are converted to the
// internal format's base (RGB or RGBA) here when they differ. GL_CLAMP becomes
// CLAMP_TO_EDGE in WebGL, the border's share being put back by the shader.
// GL 1.1 textures only when the bound texture is complete (every mipmap level
// its minifying filter needs is there, each half the one above); the layer
// checks that itself, as WebGL would sample an incomplete texture as black.

#include <cstring>

#include "platform/gl_web_internal.h"

namespace gl_web {
namespace {

// Returns 0 for a format the layer does not take, which glTexImage2D turns into GL_INVALID_VALUE.
// The counts 1 to 4 and the sized formats collapse to the base that WebGL accepts.
GLenum BaseFormat(GLint internalFormat) {
  switch (internalFormat) {
    case 3:
    case GL_RGB:
    case GL_RGB8:
      return GL_RGB;
    case 4:
    case GL_RGBA:
    case GL_RGBA8:
      return GL_RGBA;
    case 1:
    case GL_LUMINANCE:
      return GL_LUMINANCE;
    case 2:
    case GL_LUMINANCE_ALPHA:
      return GL_LUMINANCE_ALPHA;
    case GL_ALPHA:
      return GL_ALPHA;
    default:
      return 0;
  }
}

// Also bytes per texel, since glTexImage2D and glGetTexImage take only GL_UNSIGNED_BYTE. Both use
// the 0 for an unknown format as their test for GL_INVALID_ENUM.
int Components(GLenum format) {
  switch (format) {
    case GL_RGB: return 3;
    case GL_RGBA: return 4;
    case GL_LUMINANCE: return 1;
    case GL_LUMINANCE_ALPHA: return 2;
    case GL_ALPHA: return 1;
    default: return 0;
  }
}

// One texel of `format` as RGBA.
void ToRgba(GLenum format, const std::uint8_t* p, std::uint8_t rgba[4]) {
  switch (format) {
    case GL_RGB: rgba[0] = p[0], rgba[1] = p[1], rgba[2] = p[2], rgba[3] = 255; break;
    case GL_RGBA: std::memcpy(rgba, p, 4); break;
    case GL_LUMINANCE: rgba[0] = rgba[1] = rgba[2] = p[0], rgba[3] = 255; break;
    case GL_LUMINANCE_ALPHA: rgba[0] = rgba[1] = rgba[2] = p[0], rgba[3] = p[1]; break;
    case GL_ALPHA: rgba[0] = rgba[1] = rgba[2] = 0, rgba[3] = p[0]; break;
    default: rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0;
  }
}

// Reverse of ToRgba for the components `format` has; the others are dropped. Luminance is the red
// value alone, not a weighted sum: (10, 20, 30, 40) becomes 10 as GL_LUMINANCE and 10, 40 as
// GL_LUMINANCE_ALPHA.
void FromRgba(GLenum format, const std::uint8_t rgba[4], std::uint8_t* p) {
  switch (format) {
    case GL_RGB: p[0] = rgba[0], p[1] = rgba[1], p[2] = rgba[2]; break;
    case GL_RGBA: std::memcpy(p, rgba, 4); break;
    case GL_LUMINANCE: p[0] = rgba[0]; break;
    case GL_LUMINANCE_ALPHA: p[0] = rgba[0], p[1] = rgba[3]; break;
    case GL_ALPHA: p[0] = rgba[3]; break;
    default: break;
  }
}

bool UsesMipmaps(GLenum minFilter) { return minFilter != GL_NEAREST && minFilter != GL_LINEAR; }

// A power of two has one bit set, so 8 & 7 is 0 while 6 & 5 is 4. The test n > 0 is needed because
// 0 would pass the mask.
bool PowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

GLint WebglWrap(GLenum wrap) { return wrap == GL_REPEAT ? GL_REPEAT : GL_CLAMP_TO_EDGE; }

// Null when name 0 is bound or the name has no record. The pointer leads into the map, so it is
// dead once glDeleteTextures erases that entry.
Texture* Bound() {
  const GLuint name = S().attribs.texture.binding;
  if (name == 0) return nullptr;
  auto found = S().textures.find(name);
  return found == S().textures.end() ? nullptr : &found->second;
}

// The named texture, made in WebGL when first bound.
Texture* Object(GLuint name) {
  State& s = S();
  // operator[] makes the record for a name that glGenTextures never gave out. If the GPU is not
  // ready, webgl stays 0, and a later bind or glTexImage2D tries again.
  Texture& texture = s.textures[name];
  if (texture.webgl == 0 && GpuReady()) emscripten_glGenTextures(1, &texture.webgl);
  return &texture;
}

}  // namespace

const Texture* BoundTexture() { return Bound(); }

bool TextureComplete(const Texture& t) {
  if (t.width[0] <= 0 || t.height[0] <= 0) return false;
  const bool pot = PowerOfTwo(t.width[0]) && PowerOfTwo(t.height[0]);
  // WebGL 1 samples a texture with other sizes only without mipmaps and with no repeat on either
  // axis, so one repeating axis is enough to make it incomplete.
  if (!UsesMipmaps(t.minFilter)) return pot || (t.wrapS != GL_REPEAT && t.wrapT != GL_REPEAT);
  if (!pot) return false;
  int w = t.width[0], h = t.height[0];
  // Each side halves, rounding down, and stays at 1 once there: 8x2 needs 4x1, 2x1 and 1x1. The
  // bound of 16 matches the levels glTexImage2D accepts and keeps the index inside them.
  for (int level = 1; level < 16 && (w > 1 || h > 1); ++level) {
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
    if (t.width[level] != w || t.height[level] != h) return false;
  }
  return true;
}

}  // namespace gl_web

using namespace gl_web;

extern "C" {

void glGenTextures(GLsizei n, GLuint* textures) {
  if (n < 0) {
    SetError(GL_INVALID_VALUE);
    return;
  }
  State& s = S();
  for (GLsizei i = 0; i < n; ++i) {
    while (s.textures.count(s.nextTexture) != 0 || s.nextTexture == 0) ++s.nextTexture;
    textures[i] = s.nextTexture;
    // Inserting the empty record reserves the name, so the search above passes over it next time.
    // That search also skips names made by glBindTexture alone: with 5 taken that way, 6 is handed
    // out.
    s.textures[s.nextTexture];
    ++s.nextTexture;
  }
}

void glDeleteTextures(GLsizei n, const GLuint* textures) {
  if (n < 0) {
    SetError(GL_INVALID_VALUE);
    return;
  }
  State& s = S();
  for (GLsizei i = 0; i < n; ++i) {
    auto found = s.textures.find(textures[i]);
    // Unknown names are passed over without an error, and so is a name listed twice, since its
    // record is gone by the second time.
    if (found == s.textures.end()) continue;
    // Must come before the erase, which destroys the record holding the WebGL name.
    if (found->second.webgl != 0 && GpuReady()) emscripten_glDeleteTextures(1, &found->second.webgl);
    s.textures.erase(found);
    if (s.attribs.texture.binding == textures[i]) s.attribs.texture.binding = 0;
  }
}

GLboolean glIsTexture(GLuint texture) {
  return texture != 0 && S().textures.count(texture) != 0 ? GL_TRUE : GL_FALSE;
}

void glBindTexture(GLenum target, GLuint texture) {
  if (Record(OpBindTexture, target, texture)) return;
  if (target != GL_TEXTURE_2D) {
    SetError(GL_INVALID_ENUM);
    return;
  }
  // Binding 0 changes only the layer's binding; WebGL keeps the texture it had. Code that changes
  // a WebGL texture must therefore bind t->webgl itself first, as glTexParameteri and glTexImage2D
  // do.
  S().attribs.texture.binding = texture;
  if (texture != 0) {
    Texture* t = Object(texture);
    if (t->webgl != 0) emscripten_glBindTexture(GL_TEXTURE_2D, t->webgl);
  }
}

void glTexParameteri(GLenum target, GLenum pname, GLint param) {
  Texture* t = Bound();
  // Name 0 has no texture object in this layer, so setting a parameter on it is
  // GL_INVALID_OPERATION. A wrong target is reported first.
  if (target != GL_TEXTURE_2D || t == nullptr) {
    SetError(target != GL_TEXTURE_2D ? GL_INVALID_ENUM : GL_INVALID_OPERATION);
    return;
  }
  const GLenum value = static_cast<GLenum>(param);
  switch (pname) {
    case GL_TEXTURE_WRAP_S:
    case GL_TEXTURE_WRAP_T:
      if (value != GL_REPEAT && value != GL_CLAMP && value != GL_CLAMP_TO_EDGE) {
        SetError(GL_INVALID_ENUM);
        return;
      }
      (pname == GL_TEXTURE_WRAP_S ? t->wrapS : t->wrapT) = value;
      // The record keeps the mode as asked, GL_CLAMP included, while only `param`, the value sent
      // to WebGL, is narrowed.
      param = WebglWrap(value);
      break;
    case GL_TEXTURE_MIN_FILTER:
      t->minFilter = value;
      break;
    case GL_TEXTURE_MAG_FILTER:
      t->magFilter = value;
      break;
    default:
      SetError(GL_INVALID_ENUM);
      return;
  }
  // Without a WebGL object the value is only stored; glTexImage2D sends it along with level 0.
  if (t->webgl != 0) {
    emscripten_glBindTexture(GL_TEXTURE_2D, t->webgl);
    emscripten_glTexParameteri(GL_TEXTURE_2D, pname, param);
  }
}

void glTexParameterf(GLenum target, GLenum pname, GLfloat param) {
  // GL's enum values lie far below 2^24, so they come through a float exactly.
  glTexParameteri(target, pname, static_cast<GLint>(param));
}

void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                  GLint border, GLenum format, GLenum type, const GLvoid* pixels) {
  Texture* t = Bound();
  const GLenum base = BaseFormat(internalFormat);
  const int clientComponents = Components(format);
  if (target != GL_TEXTURE_2D || type != GL_UNSIGNED_BYTE || clientComponents == 0) {
    SetError(GL_INVALID_ENUM);
    return;
  }
  // The level check also guards the width[level] and height[level] writes below. Nothing in the
  // texture changes until all three groups of checks have passed.
  if (base == 0 || level < 0 || level >= 16 || width < 0 || height < 0 || border != 0) {
    SetError(GL_INVALID_VALUE);
    return;
  }
  if (t == nullptr) {
    SetError(GL_INVALID_OPERATION);
    return;
  }
  // Tightly packed texels of the base format, bottom row first.
  const int baseComponents = Components(base);
  const std::size_t texels = std::size_t(width) * std::size_t(height);
  std::vector<std::uint8_t> converted(texels * std::size_t(baseComponents));
  std::vector<std::uint8_t> rgba0;
  // Other levels leave rgba0 empty and the kept level 0 copy untouched. With null `pixels` the
  // copy is all zeros.
  if (level == 0) rgba0.assign(texels * 4, 0);
  if (pixels != nullptr) {
    const auto* source = static_cast<const std::uint8_t*>(pixels);
    const std::size_t a = std::size_t(S().unpackAlignment);
    // Client rows are padded up to the unpack alignment: 3 RGB texels take 9 bytes, and with
    // alignment 4 the next row starts at (9 + 3) / 4 * 4 = 12.
    const std::size_t rowBytes = (std::size_t(width) * std::size_t(clientComponents) + a - 1) / a * a;
    for (GLsizei y = 0; y < height; ++y) {
      const std::uint8_t* row = source + std::size_t(y) * rowBytes;
      for (GLsizei x = 0; x < width; ++x) {
        std::uint8_t rgba[4];
        ToRgba(format, row + std::size_t(x) * std::size_t(clientComponents), rgba);
        const std::size_t index = std::size_t(y) * std::size_t(width) + std::size_t(x);
        FromRgba(base, rgba, converted.data() + index * std::size_t(baseComponents));
        if (level == 0) {
          // What the texture holds, read back as RGBA: missing components are GL's defaults.
          std::uint8_t held[4];
          // Converting back from the base drops what the texture cannot hold: a client texel (10,
          // 20, 30, 40) stored as GL_RGB is kept as (10, 20, 30, 255).
          ToRgba(base, converted.data() + index * std::size_t(baseComponents), held);
          std::memcpy(rgba0.data() + index * 4, held, 4);
        }
      }
    }
  }
  // Sizes and the level 0 copy are recorded before any WebGL call, so TextureComplete and
  // glGetTexImage can answer even when no WebGL object exists.
  t->width[level] = width;
  t->height[level] = height;
  if (level == 0) {
    t->internalFormat = internalFormat;
    t->level0.swap(rgba0);
  }
  if (t->webgl == 0 && GpuReady()) emscripten_glGenTextures(1, &t->webgl);
  if (t->webgl == 0) return;
  emscripten_glBindTexture(GL_TEXTURE_2D, t->webgl);
  if (level == 0) {
    // WebGL's defaults differ from GL's for nothing but what was set before the texels.
    emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, WebglWrap(t->wrapS));
    emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, WebglWrap(t->wrapT));
    emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(t->minFilter));
    emscripten_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(t->magFilter));
  }
  // The converted rows have no padding. At WebGL's default alignment of 4, a row of 3 RGB texels
  // would be read as 12 bytes instead of 9, skewing the image.
  emscripten_glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  emscripten_glTexImage2D(GL_TEXTURE_2D, level, GLint(base), width, height, 0, base,
                          GL_UNSIGNED_BYTE, pixels != nullptr ? converted.data() : nullptr);
}

void glTexEnvi(GLenum target, GLenum pname, GLint param) {
  if (Record(OpTexEnv, GLenum(param))) return;
  const GLenum mode = static_cast<GLenum>(param);
  if (target != GL_TEXTURE_ENV || pname != GL_TEXTURE_ENV_MODE) {
    SetError(GL_INVALID_ENUM);
    return;
  }
  // Any other mode, GL_BLEND among them, is refused and envMode stays as it was.
  if (mode != GL_MODULATE && mode != GL_DECAL && mode != GL_REPLACE) {
    SetError(GL_INVALID_ENUM);
    return;
  }
  S().attribs.texture.envMode = mode;
}

void glTexEnvf(GLenum target, GLenum pname, GLfloat param) {
  glTexEnvi(target, pname, static_cast<GLint>(param));
}

// Paletted textures are not offered (GL_EXTENSIONS does not name them).
void glColorTableEXT(GLenum, GLenum, GLsizei, GLenum, GLenum, const GLvoid*) {
  SetError(GL_INVALID_OPERATION);
}

void glGetTexLevelParameteriv(GLenum target, GLint level, GLenum pname, GLint* params) {
  const Texture* t = Bound();
  if (target != GL_TEXTURE_2D) {
    SetError(GL_INVALID_ENUM);
    return;
  }
  if (level < 0 || level >= 16) {
    SetError(GL_INVALID_VALUE);
    return;
  }
  switch (pname) {
    case GL_TEXTURE_WIDTH: *params = t != nullptr ? t->width[level] : 0; break;
    case GL_TEXTURE_HEIGHT: *params = t != nullptr ? t->height[level] : 0; break;
    // The format is recorded with level 0 only, so every level reports that one. With no texture
    // bound the answer is 1, GL's initial value, and the sizes are 0.
    case GL_TEXTURE_INTERNAL_FORMAT: *params = t != nullptr ? t->internalFormat : 1; break;
    case GL_TEXTURE_BORDER: *params = 0; break;
    default: SetError(GL_INVALID_ENUM);
  }
}

// Level 0 only: the one level the layer keeps a copy of.
void glGetTexImage(GLenum target, GLint level, GLenum format, GLenum type, GLvoid* pixels) {
  const Texture* t = Bound();
  const int components = Components(format);
  if (target != GL_TEXTURE_2D || type != GL_UNSIGNED_BYTE || components == 0) {
    SetError(GL_INVALID_ENUM);
    return;
  }
  if (level != 0) {
    SetError(GL_INVALID_VALUE);
    return;
  }
  // Nothing to read is no error here: `pixels` is left unwritten.
  if (t == nullptr || t->level0.empty()) return;
  const std::size_t width = std::size_t(t->width[0]), height = std::size_t(t->height[0]);
  const std::size_t a = std::size_t(S().packAlignment);
  // The caller's buffer must allow for padded rows: 5 RGB texels with pack alignment 4 take (15 +
  // 3) / 4 * 4 = 16 bytes. The padding byte is not written.
  const std::size_t rowBytes = (width * std::size_t(components) + a - 1) / a * a;
  auto* out = static_cast<std::uint8_t*>(pixels);
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x)
      FromRgba(format, t->level0.data() + (y * width + x) * 4,
               out + y * rowBytes + x * std::size_t(components));
}

}  // extern "C"
