// The WebGL side: one program for every primitive, set up in the current
// context on first use, and the draw of a finished vertex array.
//
// The fragment stage is GL 1.1's (3.8, 3.9): the interpolated colour, then the
// texture environment (MODULATE: C = Cf Ct, A = Af At; DECAL: C = Cf (1 - At)
// + Ct At, A = Af, which is C = Ct for an RGB texture), then fog:
//   LINEAR f = (end - z) / (end - start), EXP f = e^(-d z), EXP2 f = e^(-(d z)^2)
//   C = f C + (1 - f) C_fog, with z the eye-plane distance interpolated over the
//   primitive and f clamped to 0..1.
// WebGL has no GL_CLAMP (edge texels blended with the border colour under
// linear filtering); the shader gets it back by scaling the edge-clamped
// sample by the share of the filter's footprint inside the texture, the border
// colour being GL's default transparent black.

#include <emscripten/html5_webgl.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/gl_web_internal.h"

namespace gl_web {
namespace {

const char* const VertexShader = R"(
attribute vec4 aClip;
attribute vec4 aColour;
attribute vec2 aTexCoord;
attribute float aFogDistance;
attribute vec4 aLine;
varying vec4 vColour;
varying vec2 vTexCoord;
varying float vFogDistance;
varying vec4 vLine;
void main() {
  gl_Position = aClip;
  vColour = aColour;
  vTexCoord = aTexCoord;
  vFogDistance = aFogDistance;
  vLine = aLine;
}
)";

const char* const FragmentShader = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D uTexture;
uniform int uTextureMode;   // 0 off, 1 modulate, 2 decal, 3 replace
uniform vec3 uBorder;       // GL_CLAMP with linear filtering: texels across, down; alpha kept
uniform int uFogMode;       // 0 off, 1 linear, 2 exp, 3 exp2
uniform vec3 uFog;          // density, start, end
uniform vec3 uFogColour;
uniform int uCover;         // 1: a line's or point's cover quad, multisampled
varying vec4 vColour;
varying vec2 vTexCoord;
varying float vFogDistance;
varying vec4 vLine;         // major, minor distance; length, half width (pixels)

float Inside(float s, float size) {
  float u = clamp(s, 0.0, 1.0) * size;
  return clamp(min(u, size - u) + 0.5, 0.0, 1.0);
}

void main() {
  if (uCover != 0 && (vLine.x < 0.0 || vLine.x >= vLine.z || vLine.y < -vLine.w || vLine.y >= vLine.w))
    discard;
  vec4 c = vColour;
  if (uTextureMode != 0) {
    vec4 t = texture2D(uTexture, vTexCoord);
    if (uBorder.x > 0.0) {
      float inside = Inside(vTexCoord.x, uBorder.x) * Inside(vTexCoord.y, uBorder.y);
      t = vec4(t.rgb * inside, uBorder.z > 0.0 ? t.a : t.a * inside);
    }
    if (uTextureMode == 1) c *= t;
    else if (uTextureMode == 2) c.rgb = mix(c.rgb, t.rgb, t.a);
    else c = t;
  }
  if (uFogMode != 0) {
    float z = vFogDistance;
    float f;
    if (uFogMode == 1) f = (uFog.z - z) / (uFog.z - uFog.y);
    else if (uFogMode == 2) f = exp(-uFog.x * z);
    else f = exp(-(uFog.x * z) * (uFog.x * z));
    c.rgb = mix(uFogColour, c.rgb, clamp(f, 0.0, 1.0));
  }
  gl_FragColor = c;
}
)";

enum Attribute : GLuint { AttribClip = 0, AttribColour, AttribTexCoord, AttribFogDistance, AttribLine };

struct Gpu {
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
  bool failed = false;
  GLuint program = 0;
  GLuint buffer = 0;
  GLint textureMode = -1, border = -1, fogMode = -1, fog = -1, fogColour = -1, sampler = -1;
  GLint cover = -1;
  bool multisampled = false;
  unsigned long drawCalls = 0;
};

Gpu& G() {
  static Gpu gpu;
  return gpu;
}

GLuint Compile(GLenum type, const char* source) {
  const GLuint shader = emscripten_glCreateShader(type);
  emscripten_glShaderSource(shader, 1, &source, nullptr);
  emscripten_glCompileShader(shader);
  GLint compiled = 0;
  emscripten_glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  return compiled ? shader : 0;
}

bool SetUp(Gpu& g) {
  const GLuint vertex = Compile(GL_VERTEX_SHADER, VertexShader);
  const GLuint fragment = Compile(GL_FRAGMENT_SHADER, FragmentShader);
  if (vertex == 0 || fragment == 0) return false;
  g.program = emscripten_glCreateProgram();
  emscripten_glAttachShader(g.program, vertex);
  emscripten_glAttachShader(g.program, fragment);
  emscripten_glBindAttribLocation(g.program, AttribClip, "aClip");
  emscripten_glBindAttribLocation(g.program, AttribColour, "aColour");
  emscripten_glBindAttribLocation(g.program, AttribTexCoord, "aTexCoord");
  emscripten_glBindAttribLocation(g.program, AttribFogDistance, "aFogDistance");
  emscripten_glBindAttribLocation(g.program, AttribLine, "aLine");
  emscripten_glLinkProgram(g.program);
  GLint linked = 0;
  emscripten_glGetProgramiv(g.program, GL_LINK_STATUS, &linked);
  if (!linked) return false;
  emscripten_glUseProgram(g.program);
  g.textureMode = emscripten_glGetUniformLocation(g.program, "uTextureMode");
  g.border = emscripten_glGetUniformLocation(g.program, "uBorder");
  g.fogMode = emscripten_glGetUniformLocation(g.program, "uFogMode");
  g.fog = emscripten_glGetUniformLocation(g.program, "uFog");
  g.fogColour = emscripten_glGetUniformLocation(g.program, "uFogColour");
  g.sampler = emscripten_glGetUniformLocation(g.program, "uTexture");
  g.cover = emscripten_glGetUniformLocation(g.program, "uCover");
  emscripten_glUniform1i(g.sampler, 0);
  emscripten_glGenBuffers(1, &g.buffer);
  emscripten_glBindBuffer(GL_ARRAY_BUFFER, g.buffer);
  for (GLuint a = AttribClip; a <= AttribLine; ++a) emscripten_glEnableVertexAttribArray(a);
  const GLsizei stride = sizeof(ClipVertex);
  emscripten_glVertexAttribPointer(AttribClip, 4, GL_FLOAT, GL_FALSE, stride,
                                   reinterpret_cast<const void*>(offsetof(ClipVertex, clip)));
  emscripten_glVertexAttribPointer(AttribColour, 4, GL_FLOAT, GL_FALSE, stride,
                                   reinterpret_cast<const void*>(offsetof(ClipVertex, colour)));
  emscripten_glVertexAttribPointer(AttribTexCoord, 2, GL_FLOAT, GL_FALSE, stride,
                                   reinterpret_cast<const void*>(offsetof(ClipVertex, texCoord)));
  emscripten_glVertexAttribPointer(
      AttribFogDistance, 1, GL_FLOAT, GL_FALSE, stride,
      reinterpret_cast<const void*>(offsetof(ClipVertex, fogDistance)));
  emscripten_glVertexAttribPointer(AttribLine, 4, GL_FLOAT, GL_FALSE, stride,
                                   reinterpret_cast<const void*>(offsetof(ClipVertex, line)));
  // GL's first viewport and scissor box are the drawable's size, as WebGL's are.
  AttribGroups& a = S().attribs;
  const GLint unset[4] = {0, 0, 0, 0};
  if (std::memcmp(a.viewport.box, unset, sizeof unset) == 0)
    emscripten_glGetIntegerv(GL_VIEWPORT, a.viewport.box);
  if (std::memcmp(a.scissor.box, unset, sizeof unset) == 0)
    emscripten_glGetIntegerv(GL_SCISSOR_BOX, a.scissor.box);
  GLint samples = 0;
  emscripten_glGetIntegerv(GL_SAMPLES, &samples);
  g.multisampled = samples > 1;
  emscripten_glActiveTexture(GL_TEXTURE0);
  emscripten_glPixelStorei(GL_PACK_ALIGNMENT, 1);
  return true;
}

}  // namespace

bool GpuReady() {
  Gpu& g = G();
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE current = emscripten_webgl_get_current_context();
  if (current == 0) return false;
  if (current == g.context) return !g.failed;
  g = Gpu();
  g.context = current;
  g.failed = !SetUp(g);
  if (g.failed) {
    std::fprintf(stderr, "The GL layer could not build its WebGL shaders.\n");
    return false;
  }
  ApplyServerState();
  return true;
}

void Draw(const std::vector<ClipVertex>& vertices, bool covers) {
  if (!GpuReady()) return;
  Gpu& g = G();
  const AttribGroups& a = S().attribs;
  GLint textureMode = 0;
  float border[3] = {0, 0, 0};
  if (a.texture.enabled) {
    const Texture* texture = BoundTexture();
    if (texture != nullptr && TextureComplete(*texture)) {
      textureMode = a.texture.envMode == GL_DECAL ? 2 : a.texture.envMode == GL_REPLACE ? 3 : 1;
      emscripten_glBindTexture(GL_TEXTURE_2D, texture->webgl);
      if (texture->magFilter == GL_LINEAR) {
        if (texture->wrapS == GL_CLAMP) border[0] = float(texture->width[0]);
        if (texture->wrapT == GL_CLAMP) border[1] = float(texture->height[0]);
        if (border[0] > 0.0f || border[1] > 0.0f) {
          if (border[0] == 0.0f) border[0] = 1e9f;  // that axis repeats or clamps to the edge
          if (border[1] == 0.0f) border[1] = 1e9f;
          border[2] = texture->internalFormat == GL_RGB || texture->internalFormat == 3 ||
                              texture->internalFormat == GL_RGB8
                          ? 1.0f
                          : 0.0f;
        }
      }
    }
  }
  emscripten_glUniform1i(g.textureMode, textureMode);
  emscripten_glUniform3f(g.border, border[0], border[1], border[2]);
  GLint fogMode = 0;
  if (a.fog.enabled) fogMode = a.fog.mode == GL_LINEAR ? 1 : a.fog.mode == GL_EXP ? 2 : 3;
  emscripten_glUniform1i(g.fogMode, fogMode);
  if (fogMode != 0) {
    emscripten_glUniform3f(g.fog, a.fog.density, a.fog.start, a.fog.end);
    emscripten_glUniform3f(g.fogColour, a.fog.colour.x, a.fog.colour.y, a.fog.colour.z);
  }
  emscripten_glBufferData(GL_ARRAY_BUFFER, long(vertices.size() * sizeof(ClipVertex)),
                          vertices.data(), GL_STREAM_DRAW);
  // Multisampled, a line's or point's quad covers more than its pixels: the
  // fragment stage tests each.
  emscripten_glUniform1i(g.cover, covers && g.multisampled ? 1 : 0);
  // GL culls polygons only; a line's cover quad faces either way.
  const bool uncull = covers && a.polygon.cull;
  if (uncull) emscripten_glDisable(GL_CULL_FACE);
  emscripten_glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size()));
  if (uncull) emscripten_glEnable(GL_CULL_FACE);
  ++g.drawCalls;
}

unsigned long DrawCalls() { return G().drawCalls; }

bool Multisampled() { return GpuReady() && G().multisampled; }

}  // namespace gl_web
