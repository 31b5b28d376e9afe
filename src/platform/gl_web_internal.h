#pragma once
// The state of the GL 1.1 layer over WebGL, shared by its files.
//
// Design: everything fixed-function happens on the CPU, as a GL 1.1 driver's
// vertex stage does, and WebGL only rasterises. glVertex stores the vertex with
// the current normal, colour and texture coordinate; glEnd transforms each
// vertex to eye and clip coordinates, lights it (OpenGL 1.1, 2.13: positional
// lights with attenuation, local viewer, specular with shininess), cuts the
// primitive into triangles (quads and quad strips keep their last vertex as
// the last of each triangle, so flat shading takes that vertex's colour, as GL
// does), turns wide lines and points into triangles, and hands one vertex array
// to a single shader pair that textures (modulate, decal) and fogs (EXP2 of the
// eye-plane distance, per fragment).
//
// Files: gl_web_state.cpp (enables, matrices, attribute stack, errors),
// gl_web_immediate.cpp (glBegin/glEnd and display lists), gl_web_lighting.cpp
// (the per-vertex lighting), gl_web_draw.cpp (shaders and the WebGL draw),
// gl_web_texture.cpp, gl_web_query.cpp (glGet*, glReadPixels), gl_web_glu.cpp.

#include <cstdint>
#include <map>
#include <vector>

#include "platform/gl_web.h"

// emscripten's WebGL bindings under their second names (library_webgl.js
// gives every gl* function an emscripten_gl* twin).
extern "C" {
void emscripten_glActiveTexture(GLenum texture);
void emscripten_glAttachShader(GLuint program, GLuint shader);
void emscripten_glBindAttribLocation(GLuint program, GLuint index, const char* name);
void emscripten_glBindBuffer(GLenum target, GLuint buffer);
void emscripten_glBindTexture(GLenum target, GLuint texture);
void emscripten_glBlendFunc(GLenum sfactor, GLenum dfactor);
void emscripten_glBufferData(GLenum target, long size, const void* data, GLenum usage);
void emscripten_glClear(GLbitfield mask);
void emscripten_glClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void emscripten_glClearDepthf(GLfloat depth);
void emscripten_glColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a);
void emscripten_glCompileShader(GLuint shader);
GLuint emscripten_glCreateProgram(void);
GLuint emscripten_glCreateShader(GLenum type);
void emscripten_glCullFace(GLenum mode);
void emscripten_glDeleteTextures(GLsizei n, const GLuint* textures);
void emscripten_glDepthFunc(GLenum func);
void emscripten_glDepthMask(GLboolean flag);
void emscripten_glDisable(GLenum cap);
void emscripten_glDisableVertexAttribArray(GLuint index);
void emscripten_glDrawArrays(GLenum mode, GLint first, GLsizei count);
void emscripten_glEnable(GLenum cap);
void emscripten_glEnableVertexAttribArray(GLuint index);
void emscripten_glFinish(void);
void emscripten_glFrontFace(GLenum mode);
void emscripten_glGenBuffers(GLsizei n, GLuint* buffers);
void emscripten_glGenTextures(GLsizei n, GLuint* textures);
GLenum emscripten_glGetError(void);
void emscripten_glGetIntegerv(GLenum pname, GLint* data);
void emscripten_glGetProgramiv(GLuint program, GLenum pname, GLint* params);
void emscripten_glGetShaderiv(GLuint shader, GLenum pname, GLint* params);
GLint emscripten_glGetUniformLocation(GLuint program, const char* name);
void emscripten_glHint(GLenum target, GLenum mode);
void emscripten_glLinkProgram(GLuint program);
void emscripten_glPixelStorei(GLenum pname, GLint param);
void emscripten_glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                             GLenum type, void* pixels);
void emscripten_glScissor(GLint x, GLint y, GLsizei width, GLsizei height);
void emscripten_glShaderSource(GLuint shader, GLsizei count, const char* const* string,
                               const GLint* length);
void emscripten_glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                             GLsizei height, GLint border, GLenum format, GLenum type,
                             const void* pixels);
void emscripten_glTexParameteri(GLenum target, GLenum pname, GLint param);
void emscripten_glUniform1f(GLint location, GLfloat v0);
void emscripten_glUniform1i(GLint location, GLint v0);
void emscripten_glUniform2f(GLint location, GLfloat v0, GLfloat v1);
void emscripten_glUniform3f(GLint location, GLfloat v0, GLfloat v1, GLfloat v2);
void emscripten_glUseProgram(GLuint program);
void emscripten_glVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized,
                                      GLsizei stride, const void* pointer);
void emscripten_glViewport(GLint x, GLint y, GLsizei width, GLsizei height);
}

namespace gl_web {

struct Vec4 {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

// A 4x4 matrix in GL's column-major order: m[column * 4 + row].
struct Matrix {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

Matrix Multiply(const Matrix& a, const Matrix& b);  // a * b
Vec4 Transform(const Matrix& a, const Vec4& v);

constexpr int MaxLights = 8;
constexpr int ModelviewDepth = 32;
constexpr int ProjectionDepth = 4;
constexpr int TextureMatrixDepth = 4;
constexpr int AttribDepth = 16;

struct Light {
  Vec4 ambient{0, 0, 0, 1};
  Vec4 diffuse{0, 0, 0, 1};   // LIGHT0: white, set in the State's constructor
  Vec4 specular{0, 0, 0, 1};
  Vec4 position{0, 0, 1, 0};  // eye coordinates: glLightfv transforms it
  float constantAttenuation = 1.0f;
  float linearAttenuation = 0.0f;
  float quadraticAttenuation = 0.0f;
};

struct Material {
  Vec4 ambient{0.2f, 0.2f, 0.2f, 1};
  Vec4 diffuse{0.8f, 0.8f, 0.8f, 1};
  Vec4 specular{0, 0, 0, 1};
  Vec4 emission{0, 0, 0, 1};
  float shininess = 0.0f;
};

// The attribute groups, as glPushAttrib saves and restores them.
struct CurrentGroup {  // GL_CURRENT_BIT
  Vec4 colour{1, 1, 1, 1};
  float normal[3] = {0, 0, 1};
  float texCoord[2] = {0, 0};
};
struct LightingGroup {  // GL_LIGHTING_BIT
  bool lighting = false;
  bool lightEnabled[MaxLights] = {};
  Light lights[MaxLights];
  Material material;  // front and back are the same: the show sets FRONT_AND_BACK
  Vec4 modelAmbient{0.2f, 0.2f, 0.2f, 1};
  bool localViewer = false;
  GLenum shadeModel = GL_SMOOTH;
};
struct FogGroup {  // GL_FOG_BIT
  bool enabled = false;
  GLenum mode = GL_EXP;
  float density = 1.0f;
  float start = 0.0f, end = 1.0f;
  Vec4 colour{0, 0, 0, 0};
};
struct ColourBufferGroup {  // GL_COLOR_BUFFER_BIT
  bool blend = false;
  GLenum blendSource = GL_ONE, blendDestination = GL_ZERO;
  bool dither = true;
  Vec4 clearColour{0, 0, 0, 0};
};
struct DepthGroup {  // GL_DEPTH_BUFFER_BIT
  bool test = false;
  bool mask = true;
  GLenum func = GL_LESS;
  float clearDepth = 1.0f;
};
struct PolygonGroup {  // GL_POLYGON_BIT
  bool cull = false;
  GLenum cullFace = GL_BACK;
  GLenum frontFace = GL_CCW;
};
struct ScissorGroup {  // GL_SCISSOR_BIT
  bool enabled = false;
  GLint box[4] = {0, 0, 0, 0};
};
struct ViewportGroup {  // GL_VIEWPORT_BIT
  GLint box[4] = {0, 0, 0, 0};
  float depthRange[2] = {0, 1};
};
struct TextureGroup {  // GL_TEXTURE_BIT
  bool enabled = false;
  GLuint binding = 0;
  GLenum envMode = GL_MODULATE;
};
struct TransformGroup {  // GL_TRANSFORM_BIT
  GLenum matrixMode = GL_MODELVIEW;
  bool normalize = false;
};
struct HintGroup {  // GL_HINT_BIT
  GLenum perspectiveCorrection = GL_DONT_CARE;
  GLenum fog = GL_DONT_CARE;
};

struct AttribGroups {
  CurrentGroup current;
  LightingGroup lighting;
  FogGroup fog;
  ColourBufferGroup colour;
  DepthGroup depth;
  PolygonGroup polygon;
  ScissorGroup scissor;
  ViewportGroup viewport;
  TextureGroup texture;
  TransformGroup transform;
  HintGroup hint;
  float lineWidth = 1.0f;  // GL_LINE_BIT
  float pointSize = 1.0f;  // GL_POINT_BIT
};

// A texture object as the show made it: the levels' sizes (for the
// completeness GL 1.1 asks before it textures) and level 0's texels as RGBA
// (for glGetTexImage, which WebGL lacks).
struct Texture {
  GLuint webgl = 0;
  GLenum minFilter = GL_NEAREST_MIPMAP_LINEAR;
  GLenum magFilter = GL_LINEAR;
  GLenum wrapS = GL_REPEAT, wrapT = GL_REPEAT;  // as the show asked: GL_CLAMP stays GL_CLAMP
  GLint internalFormat = 1;
  int width[16] = {};
  int height[16] = {};
  std::vector<std::uint8_t> level0;  // RGBA, rows bottom-up as GL keeps them
};

// One vertex as glVertex saw it.
struct ObjectVertex {
  Vec4 position;
  float normal[3];
  Vec4 colour;
  float texCoord[2];
};

// One vertex as the shaders take it: clip coordinates, colour, texture
// coordinate, the fog distance, and for the cover quads of lines and points
// the fragment test's coordinates (major and minor distance in pixels, the
// length and the half width).
struct ClipVertex {
  float clip[4];
  float colour[4];
  float texCoord[2];
  float fogDistance;
  float line[4];
};

// A recorded display-list command: the entry point and its arguments.
struct ListCommand {
  std::uint16_t op;
  GLenum e0, e1;
  float f[4];
};

struct State {
  State();

  AttribGroups attribs;
  std::vector<std::pair<GLbitfield, AttribGroups>> attribStack;

  Matrix modelview[ModelviewDepth];
  Matrix projection[ProjectionDepth];
  Matrix textureMatrix[TextureMatrixDepth];
  int modelviewTop = 0, projectionTop = 0, textureTop = 0;

  GLenum error = GL_NO_ERROR;
  GLint packAlignment = 4, unpackAlignment = 4;

  // Immediate mode.
  bool inBegin = false;
  GLenum primitive = GL_TRIANGLES;
  std::vector<ObjectVertex> vertices;

  // Display lists.
  std::map<GLuint, std::vector<ListCommand>> lists;
  GLuint nextList = 1;
  GLuint compiling = 0;  // the list being made, 0 when none
  GLenum listMode = GL_COMPILE;
  int callDepth = 0;

  // Textures by the show's names.
  std::map<GLuint, Texture> textures;
  GLuint nextTexture = 1;
};

State& S();
void SetError(GLenum error);  // keeps the first error until glGetError

Matrix& CurrentMatrix();
Matrix& Modelview();
Matrix& Projection();
Matrix& TextureMatrix();

// True when the call was recorded into the list being compiled and is not to
// be run now (GL_COMPILE); each entry point that a list can hold asks first.
bool Record(std::uint16_t op, GLenum e0 = 0, GLenum e1 = 0, float f0 = 0, float f1 = 0,
            float f2 = 0, float f3 = 0);

// The display-list opcodes.
enum ListOp : std::uint16_t {
  OpEnable = 1, OpDisable, OpBegin, OpEnd, OpVertex, OpNormal, OpColour, OpTexCoord,
  OpMaterial, OpMaterialf, OpTranslate, OpRotate, OpScale, OpPushMatrix, OpPopMatrix,
  OpBindTexture, OpShadeModel, OpTexEnv, OpBlendFunc, OpLineWidth, OpDepthMask, OpCallList,
};

// Lighting (gl_web_lighting.cpp): the colour of a vertex at eye position
// `eye` with eye-space normal `normal`, clamped to 0..1.
Vec4 LightVertex(const Vec4& eye, const float normal[3]);

// WebGL (gl_web_draw.cpp).
bool GpuReady();  // sets the layer up in the current context; false without one
// Triangles; `covers` when they are the quads of lines or points.
void Draw(const std::vector<ClipVertex>& triangles, bool covers);
bool Multisampled();  // the current framebuffer has samples
void ApplyServerState();  // pushes the tracked pass-through state to WebGL
const Texture* BoundTexture();  // the bound texture object, or null
bool TextureComplete(const Texture& texture);

}  // namespace gl_web
