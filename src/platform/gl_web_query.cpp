// State queries, the strings, and reading the framebuffer back.
//
// Every value is answered from the layer's own state where it keeps one;
// framebuffer and limit facts (bit depths, largest texture) come from WebGL.
// GL_EXTENSIONS names only what the layer does: no GL_EXT_paletted_texture,
// so the show loads paletted images as RGB. glReadPixels reads RGBA (the one
// format WebGL always reads) and converts to the asked format and alignment.

#include <cstring>
#include <vector>

#include "platform/gl_web_internal.h"

namespace gl_web {
namespace {

// Answers GL queries by funnelling four typed getters through one lookup. Values() turns a name
// into floats, a count and a colour flag; glGetFloatv, glGetDoublev, glGetIntegerv and
// glGetBooleanv then convert those floats to the caller's type. The lookup tries the shared state
// from S() first, then WebGL, then the enable flags, and a name found in none of them becomes
// GL_INVALID_ENUM with the caller's memory untouched. glReadPixels stands apart: it reads RGBA
// from WebGL and repacks it into the caller's layout when that differs.
constexpr char Vendor[] = "Grelbit";
constexpr char Renderer[] = "Grelbit GL 1.1 over WebGL";
constexpr char Version[] = "1.1 Grelbit WebGL layer";
constexpr char Extensions[] = "GL_EXT_texture_edge_clamp";

// The value of `pname` as floats; `colour` when GL scales it for integer
// queries. False for a name the layer does not answer.
bool Values(GLenum pname, float* out, int* count, bool* colour) {
  const State& s = S();
  const AttribGroups& a = s.attribs;
  *count = 1;
  *colour = false;
  // Both helpers set the count as well as the values, overriding the 1 set above, so a case that
  // uses one needs no count of its own.
  auto put4 = [&](const Vec4& v) {
    out[0] = v.x, out[1] = v.y, out[2] = v.z, out[3] = v.w;
    *count = 4;
  };
  // A matrix fills 16 floats, the largest answer here, so out must have room for 16. The elements
  // are copied in storage order, column by column.
  auto putMatrix = [&](const Matrix& m) {
    std::memcpy(out, m.m, sizeof(m.m));
    *count = 16;
  };
  switch (pname) {
    case GL_VIEWPORT:
    case GL_SCISSOR_BOX: {
      const GLint* box = pname == GL_VIEWPORT ? a.viewport.box : a.scissor.box;
      for (int i = 0; i < 4; ++i) out[i] = float(box[i]);
      *count = 4;
      return true;
    }
    case GL_COLOR_CLEAR_VALUE: put4(a.colour.clearColour); *colour = true; return true;
    case GL_CURRENT_COLOR: put4(a.current.colour); *colour = true; return true;
    case GL_FOG_COLOR: put4(a.fog.colour); *colour = true; return true;
    case GL_LIGHT_MODEL_AMBIENT: put4(a.lighting.modelAmbient); *colour = true; return true;
    case GL_CURRENT_NORMAL:
      out[0] = a.current.normal[0], out[1] = a.current.normal[1], out[2] = a.current.normal[2];
      *count = 3;
      return true;
    case GL_CURRENT_TEXTURE_COORDS:
      // The state holds two texture coordinates; the third and fourth are answered as the
      // constants 0 and 1.
      out[0] = a.current.texCoord[0], out[1] = a.current.texCoord[1], out[2] = 0, out[3] = 1;
      *count = 4;
      return true;
    case GL_MODELVIEW_MATRIX: putMatrix(s.modelview[s.modelviewTop]); return true;
    case GL_PROJECTION_MATRIX: putMatrix(s.projection[s.projectionTop]); return true;
    case GL_TEXTURE_MATRIX: putMatrix(s.textureMatrix[s.textureTop]); return true;
    // The tops are indices while GL reports a count, hence the + 1: a stack that was never pushed
    // has top 0 and depth 1.
    case GL_MODELVIEW_STACK_DEPTH: out[0] = float(s.modelviewTop + 1); return true;
    case GL_PROJECTION_STACK_DEPTH: out[0] = float(s.projectionTop + 1); return true;
    // No + 1 here, because the vector holds just the saved entries and an empty stack has depth 0.
    case GL_ATTRIB_STACK_DEPTH: out[0] = float(s.attribStack.size()); return true;
    case GL_MAX_MODELVIEW_STACK_DEPTH: out[0] = float(ModelviewDepth); return true;
    case GL_MAX_PROJECTION_STACK_DEPTH: out[0] = float(ProjectionDepth); return true;
    case GL_MAX_ATTRIB_STACK_DEPTH: out[0] = float(AttribDepth); return true;
    case GL_MAX_LIGHTS: out[0] = float(MaxLights); return true;
    // Enum names travel as floats too. A float holds integers exactly up to 16777216, far above
    // these enum values, so glGetIntegerv gives back the same name.
    case GL_MATRIX_MODE: out[0] = float(a.transform.matrixMode); return true;
    case GL_SHADE_MODEL: out[0] = float(a.lighting.shadeModel); return true;
    case GL_LIGHT_MODEL_LOCAL_VIEWER: out[0] = a.lighting.localViewer ? 1.0f : 0.0f; return true;
    case GL_FOG_MODE: out[0] = float(a.fog.mode); return true;
    case GL_FOG_DENSITY: out[0] = a.fog.density; return true;
    case GL_FOG_START: out[0] = a.fog.start; return true;
    case GL_FOG_END: out[0] = a.fog.end; return true;
    case GL_LINE_WIDTH: out[0] = a.lineWidth; return true;
    case GL_POINT_SIZE: out[0] = a.pointSize; return true;
    case GL_BLEND_SRC: out[0] = float(a.colour.blendSource); return true;
    case GL_BLEND_DST: out[0] = float(a.colour.blendDestination); return true;
    case GL_DEPTH_WRITEMASK: out[0] = a.depth.mask ? 1.0f : 0.0f; return true;
    case GL_DEPTH_FUNC: out[0] = float(a.depth.func); return true;
    case GL_DEPTH_CLEAR_VALUE: out[0] = a.depth.clearDepth; return true;
    case GL_CULL_FACE_MODE: out[0] = float(a.polygon.cullFace); return true;
    case GL_FRONT_FACE: out[0] = float(a.polygon.frontFace); return true;
    case GL_TEXTURE_BINDING_2D: out[0] = float(a.texture.binding); return true;
    case GL_PACK_ALIGNMENT: out[0] = float(s.packAlignment); return true;
    case GL_UNPACK_ALIGNMENT: out[0] = float(s.unpackAlignment); return true;
    case GL_LIST_INDEX: out[0] = float(s.compiling); return true;
    case GL_LIST_MODE: out[0] = float(s.listMode); return true;
    case GL_PERSPECTIVE_CORRECTION_HINT: out[0] = float(a.hint.perspectiveCorrection); return true;
    case GL_FOG_HINT: out[0] = float(a.hint.fog); return true;
    default:
      break;
  }
  // Facts of the framebuffer and of the implementation: WebGL's own.
  switch (pname) {
    case GL_MAX_TEXTURE_SIZE:
    case GL_MAX_VIEWPORT_DIMS:
    case GL_RED_BITS:
    case GL_GREEN_BITS:
    case GL_BLUE_BITS:
    case GL_ALPHA_BITS:
    case GL_DEPTH_BITS:
    case GL_STENCIL_BITS:
    case GL_SUBPIXEL_BITS: {
      // Two slots because GL_MAX_VIEWPORT_DIMS writes a width and a height. Before the GPU is
      // ready the zeros stand as the answer, and no error is raised.
      GLint values[2] = {0, 0};
      if (GpuReady()) emscripten_glGetIntegerv(pname, values);
      *count = pname == GL_MAX_VIEWPORT_DIMS ? 2 : 1;
      // The second float is written even when the count is 1; the callers' 16-float buffers have
      // room for it and copy no more than the count.
      out[0] = float(values[0]), out[1] = float(values[1]);
      return true;
    }
    default:
      break;
  }
  // This list holds names that glIsEnabled knows, so the call below cannot raise an error of its
  // own. A name added here must be known to ServerEnable or LayerEnable as well.
  if (pname == GL_LIGHTING || pname == GL_FOG || pname == GL_NORMALIZE || pname == GL_TEXTURE_2D ||
      pname == GL_BLEND || pname == GL_CULL_FACE || pname == GL_DEPTH_TEST ||
      pname == GL_SCISSOR_TEST || pname == GL_DITHER ||
      (pname >= GL_LIGHT0 && pname < GL_LIGHT0 + MaxLights)) {
    out[0] = glIsEnabled(pname) ? 1.0f : 0.0f;
    return true;
  }
  // Raising the error is left to the callers, so the lookup itself leaves the error flag alone.
  return false;
}

}  // namespace
}  // namespace gl_web

using namespace gl_web;

extern "C" {

void glGetFloatv(GLenum pname, GLfloat* params) {
  float values[16];
  int count = 0;
  bool colour = false;
  if (!Values(pname, values, &count, &colour)) {
    SetError(GL_INVALID_ENUM);
    return;
  }
  // The lookup fills a local buffer and count floats are copied out, so params needs room for just
  // the values GL defines for this name: 4 for a colour, 16 for a matrix.
  std::memcpy(params, values, sizeof(float) * std::size_t(count));
}

void glGetDoublev(GLenum pname, GLdouble* params) {
  float values[16];
  int count = 0;
  bool colour = false;
  if (!Values(pname, values, &count, &colour)) {
    SetError(GL_INVALID_ENUM);
    return;
  }
  for (int i = 0; i < count; ++i) params[i] = values[i];
}

// Colours scale to the integer range (OpenGL 1.1, 6.1.2); the rest round.
void glGetIntegerv(GLenum pname, GLint* params) {
  float values[16];
  int count = 0;
  bool colour = false;
  if (!Values(pname, values, &count, &colour)) {
    SetError(GL_INVALID_ENUM);
    return;
  }
  // A colour component of 1.0 becomes 2147483647 and 0.5 becomes 1073741823; the product is taken
  // in double because a float cannot hold 2147483647 exactly. Other values round half away from
  // zero: 2.5 gives 3 and -2.5 gives -3, since the cast itself cuts towards zero.
  for (int i = 0; i < count; ++i) {
    if (colour)
      params[i] = GLint(double(values[i]) * 2147483647.0);
    else
      params[i] = GLint(values[i] < 0.0f ? values[i] - 0.5f : values[i] + 0.5f);
  }
}

void glGetBooleanv(GLenum pname, GLboolean* params) {
  float values[16];
  int count = 0;
  bool colour = false;
  if (!Values(pname, values, &count, &colour)) {
    SetError(GL_INVALID_ENUM);
    return;
  }
  // Nothing is rounded first, so a fraction such as 0.25 counts as GL_TRUE.
  for (int i = 0; i < count; ++i) params[i] = values[i] != 0.0f ? GL_TRUE : GL_FALSE;
}

void glGetTexEnviv(GLenum target, GLenum pname, GLint* params) {
  if (target != GL_TEXTURE_ENV || pname != GL_TEXTURE_ENV_MODE) {
    SetError(GL_INVALID_ENUM);
    return;
  }
  *params = GLint(S().attribs.texture.envMode);
}

const GLubyte* glGetString(GLenum name) {
  const char* text = nullptr;
  switch (name) {
    case GL_VENDOR: text = Vendor; break;
    case GL_RENDERER: text = Renderer; break;
    case GL_VERSION: text = Version; break;
    case GL_EXTENSIONS: text = Extensions; break;
    default: SetError(GL_INVALID_ENUM); return nullptr;
  }
  // The text has static storage: the pointer stays valid for the whole run and the caller must not
  // free it.
  return reinterpret_cast<const GLubyte*>(text);
}

void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                  GLvoid* pixels) {
  // Format, type and size are checked before the GPU is asked for, so a bad call sets its error
  // even when there is nothing to read from.
  int components = 0;
  switch (format) {
    case GL_RGB:
    case GL_BGR: components = 3; break;
    case GL_RGBA:
    case GL_BGRA: components = 4; break;
    default: SetError(GL_INVALID_ENUM); return;
  }
  if (type != GL_UNSIGNED_BYTE) {
    SetError(GL_INVALID_ENUM);
    return;
  }
  if (width < 0 || height < 0) {
    SetError(GL_INVALID_VALUE);
    return;
  }
  // An empty rectangle is legal and raises no error. In these cases the caller's buffer keeps its
  // old contents.
  if (!GpuReady() || width == 0 || height == 0) return;
  const std::size_t a = std::size_t(S().packAlignment);
  // Rounds the row up to the pack alignment. Five RGB pixels take 15 bytes; with alignment 4, (15
  // + 3) / 4 * 4 = 16, so one padding byte ends the row.
  const std::size_t rowBytes = (std::size_t(width) * std::size_t(components) + a - 1) / a * a;
  auto* out = static_cast<std::uint8_t*>(pixels);
  // Four-byte pixels are tightly packed at alignments 1, 2 and 4. At 8 an odd width needs padding:
  // 3 pixels take 12 bytes but the row is 16, so that case goes through the copy below.
  if (components == 4 && rowBytes == std::size_t(width) * 4) {
    // Straight into the caller's rows; BGRA swaps in place.
    emscripten_glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
    if (format == GL_BGRA) {
      std::uint8_t* end = out + rowBytes * std::size_t(height);
      // Rows have no padding on this path, so the whole image can be walked as one run of pixels.
      // Green and alpha stay where they are.
      for (std::uint8_t* p = out; p < end; p += 4) {
        const std::uint8_t red = p[0];
        p[0] = p[2];
        p[2] = red;
      }
    }
    return;
  }
  // Kept between calls so that repeated reads reuse the memory. It stays as large as the biggest
  // read so far.
  static std::vector<std::uint8_t> rgba;
  rgba.resize(std::size_t(width) * std::size_t(height) * 4);
  emscripten_glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  const bool bgr = format == GL_BGR || format == GL_BGRA;
  for (GLsizei row = 0; row < height; ++row) {
    // The source rows are tight while the target rows are rowBytes apart, so both starts are
    // worked out anew for each row. Padding bytes in the caller's buffer are not written.
    const std::uint8_t* from = rgba.data() + std::size_t(row) * std::size_t(width) * 4;
    std::uint8_t* to = out + std::size_t(row) * rowBytes;
    for (GLsizei i = 0; i < width; ++i, from += 4, to += components) {
      to[0] = bgr ? from[2] : from[0];
      to[1] = from[1];
      to[2] = bgr ? from[0] : from[2];
      // With three components a fourth byte would land on the next pixel, or past the end of the
      // last row.
      if (components == 4) to[3] = from[3];
    }
  }
}

}  // extern "C"
