// The layer's GL state: enables, matrices and their stacks, lights, material
// and fog parameters, the attribute stack, and the error flag. The state that
// WebGL keeps as well (blending, depth, culling, scissor, viewport, clears) is
// passed on as it changes and again after glPopAttrib.

#include <cmath>
#include <cstring>

#include "platform/gl_web_internal.h"

namespace gl_web {

// Keeps the GL state in the one State behind S() and forwards to WebGL the part it shares, once
// GpuReady() says so. Calls made earlier still update the state, and ApplyServerState sends the
// shared part in one go. Several entry points offer themselves to Record first and stop there if
// it returns true, leaving the state as it was. Matrix calls build a matrix and multiply it onto
// the stack picked by the matrix mode; glPushAttrib and glPopAttrib copy the attribute groups,
// which do not include the matrices. Light 0 starts with white diffuse and specular, as GL
// requires of that light alone.
State::State() {
  attribs.lighting.lights[0].diffuse = Vec4{1, 1, 1, 1};
  attribs.lighting.lights[0].specular = Vec4{1, 1, 1, 1};
  vertices.reserve(1024);
}

// Built on the first call, so code that runs during static initialisation can use it too. Callers
// get a reference to the one shared object.
State& S() {
  static State state;
  return state;
}

void SetError(GLenum error) {
  // The first error sticks until glGetError reads it; later ones are dropped, so the caller sees
  // the cause and not its consequences.
  if (S().error == GL_NO_ERROR) S().error = error;
}

// Matrices are column-major: the element at a row and column sits at column * 4 + row. The result
// is a * b, which applies b to a vertex first and a second. It is built in a separate matrix, so
// an input may also be the target of the assignment.
Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix r;
  for (int column = 0; column < 4; ++column)
    for (int row = 0; row < 4; ++row) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a.m[k * 4 + row] * b.m[column * 4 + k];
      r.m[column * 4 + row] = sum;
    }
  return r;
}

Vec4 Transform(const Matrix& a, const Vec4& v) {
  const float* m = a.m;
  // The translation in m[12] to m[14] is scaled by v.w, so a vector with w = 0, such as a
  // directional light, is rotated and scaled but not moved.
  return Vec4{m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w,
              m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
              m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w,
              m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w};
}

// These three return the live top of a stack, so writing through the reference changes the state.
// A push or pop moves the top, and a reference taken earlier then names a different level.
Matrix& Modelview() { return S().modelview[S().modelviewTop]; }
Matrix& Projection() { return S().projection[S().projectionTop]; }
Matrix& TextureMatrix() { return S().textureMatrix[S().textureTop]; }

Matrix& CurrentMatrix() {
  switch (S().attribs.transform.matrixMode) {
    case GL_PROJECTION:
      return Projection();
    case GL_TEXTURE:
      return TextureMatrix();
    default:
      return Modelview();
  }
}

namespace {

// Enables WebGL shares; DITHER stays off in WebGL whatever the show asks,
// as the reference rasteriser does not dither at 8 bits per channel.
bool* ServerEnable(GLenum cap) {
  // Returns a pointer to the flag, so SetCapability can write and glIsEnabled can read through the
  // same table. Null means the name is not in this group, and callers then try LayerEnable.
  AttribGroups& a = S().attribs;
  switch (cap) {
    case GL_BLEND: return &a.colour.blend;
    case GL_CULL_FACE: return &a.polygon.cull;
    case GL_DEPTH_TEST: return &a.depth.test;
    case GL_SCISSOR_TEST: return &a.scissor.enabled;
    default: return nullptr;
  }
}

bool* LayerEnable(GLenum cap) {
  AttribGroups& a = S().attribs;
  // Lights are a range of names and are checked before the switch: GL_LIGHT0 + 2 gives
  // lightEnabled[2]. The upper bound keeps the index inside the array.
  if (cap >= GL_LIGHT0 && cap < GL_LIGHT0 + MaxLights) return &a.lighting.lightEnabled[cap - GL_LIGHT0];
  switch (cap) {
    case GL_LIGHTING: return &a.lighting.lighting;
    case GL_FOG: return &a.fog.enabled;
    case GL_NORMALIZE: return &a.transform.normalize;
    case GL_TEXTURE_2D: return &a.texture.enabled;
    // The flag is remembered so that glIsEnabled and glPopAttrib treat it like the others, though
    // its value is not sent to WebGL.
    case GL_DITHER: return &a.colour.dither;
    default: return nullptr;
  }
}

void SetCapability(GLenum cap, bool on) {
  // The order matters: a name in the first table is both stored and sent to WebGL, one in the
  // second is just stored. The three names in the last test are accepted without an error and have
  // no effect.
  if (bool* server = ServerEnable(cap)) {
    *server = on;
    if (GpuReady()) (on ? emscripten_glEnable : emscripten_glDisable)(cap);
  } else if (bool* layer = LayerEnable(cap)) {
    *layer = on;
  } else if (cap != GL_COLOR_MATERIAL && cap != GL_LINE_SMOOTH && cap != GL_POINT_SMOOTH) {
    SetError(GL_INVALID_ENUM);
  }
}

Vec4 FromArray(const GLfloat* p) { return Vec4{p[0], p[1], p[2], p[3]}; }

void ApplyMatrix(const Matrix& m) {
  // The new matrix goes on the right, so the transform issued last is the first to act on a
  // vertex. Translate then scale therefore scales about the translated origin.
  Matrix& current = CurrentMatrix();
  current = Multiply(current, m);
}

}  // namespace

void ApplyServerState() {
  // Until the GPU is ready there is nowhere to send the state; it stays in S() and a later call
  // sends it whole.
  if (!GpuReady()) return;
  const AttribGroups& a = S().attribs;
  (a.colour.blend ? emscripten_glEnable : emscripten_glDisable)(GL_BLEND);
  (a.polygon.cull ? emscripten_glEnable : emscripten_glDisable)(GL_CULL_FACE);
  (a.depth.test ? emscripten_glEnable : emscripten_glDisable)(GL_DEPTH_TEST);
  (a.scissor.enabled ? emscripten_glEnable : emscripten_glDisable)(GL_SCISSOR_TEST);
  emscripten_glDisable(GL_DITHER);
  emscripten_glBlendFunc(a.colour.blendSource, a.colour.blendDestination);
  emscripten_glClearColor(a.colour.clearColour.x, a.colour.clearColour.y, a.colour.clearColour.z,
                          a.colour.clearColour.w);
  emscripten_glDepthMask(a.depth.mask);
  emscripten_glDepthFunc(a.depth.func);
  emscripten_glClearDepthf(a.depth.clearDepth);
  emscripten_glCullFace(a.polygon.cullFace);
  emscripten_glFrontFace(a.polygon.frontFace);
  emscripten_glScissor(a.scissor.box[0], a.scissor.box[1], a.scissor.box[2], a.scissor.box[3]);
  // A viewport with no area is not sent, so WebGL keeps the one it has. A state whose viewport was
  // not yet set may therefore pass through here.
  if (a.viewport.box[2] > 0 && a.viewport.box[3] > 0)
    emscripten_glViewport(a.viewport.box[0], a.viewport.box[1], a.viewport.box[2],
                          a.viewport.box[3]);
}

}  // namespace gl_web

using namespace gl_web;

extern "C" {

void glEnable(GLenum cap) {
  // When Record returns true the call is finished and the flag is not touched. glDisable follows
  // the same pattern.
  if (Record(OpEnable, cap)) return;
  SetCapability(cap, true);
}

void glDisable(GLenum cap) {
  if (Record(OpDisable, cap)) return;
  SetCapability(cap, false);
}

GLboolean glIsEnabled(GLenum cap) {
  // Queries are not offered to Record; they answer from the state as it is now.
  if (const bool* server = ServerEnable(cap)) return *server ? GL_TRUE : GL_FALSE;
  if (const bool* layer = LayerEnable(cap)) return *layer ? GL_TRUE : GL_FALSE;
  SetError(GL_INVALID_ENUM);
  return GL_FALSE;
}

GLenum glGetError(void) {
  // The layer's own error is reported and cleared first, and WebGL is asked when there was none.
  // If both hold an error, it takes two calls to read them.
  GLenum error = S().error;
  S().error = GL_NO_ERROR;
  if (error == GL_NO_ERROR && GpuReady()) error = emscripten_glGetError();
  return error;
}

// Matrices.

void glMatrixMode(GLenum mode) {
  if (mode != GL_MODELVIEW && mode != GL_PROJECTION && mode != GL_TEXTURE) {
    SetError(GL_INVALID_ENUM);
    return;
  }
  S().attribs.transform.matrixMode = mode;
}

// Relies on a default-built Matrix being the identity, as do glTranslatef and glScalef, which set
// just three elements of one.
void glLoadIdentity(void) { CurrentMatrix() = Matrix(); }

void glLoadMatrixf(const GLfloat* m) { std::memcpy(CurrentMatrix().m, m, sizeof(Matrix::m)); }

void glMultMatrixf(const GLfloat* m) {
  Matrix b;
  std::memcpy(b.m, m, sizeof(b.m));
  ApplyMatrix(b);
}

void glMultMatrixd(const GLdouble* m) {
  Matrix b;
  for (int i = 0; i < 16; ++i) b.m[i] = static_cast<float>(m[i]);
  ApplyMatrix(b);
}

void glPushMatrix(void) {
  if (Record(OpPushMatrix)) return;
  State& s = S();
  // Starts from the modelview stack and switches for the other two modes, so top, stack and depth
  // have to be changed together.
  int* top = &s.modelviewTop;
  Matrix* stack = s.modelview;
  int depth = ModelviewDepth;
  if (s.attribs.transform.matrixMode == GL_PROJECTION) {
    top = &s.projectionTop, stack = s.projection, depth = ProjectionDepth;
  } else if (s.attribs.transform.matrixMode == GL_TEXTURE) {
    top = &s.textureTop, stack = s.textureMatrix, depth = TextureMatrixDepth;
  }
  // top is an index, so a depth of 2 allows indices 0 and 1: at top 0 the push passes, at top 1
  // the test 2 >= 2 stops it and the stack is left unchanged.
  if (*top + 1 >= depth) {
    SetError(GL_STACK_OVERFLOW);
    return;
  }
  // The copy leaves the current matrix as it was after the push; further transforms change the new
  // level, and glPopMatrix goes back to the old one.
  stack[*top + 1] = stack[*top];
  ++*top;
}

void glPopMatrix(void) {
  if (Record(OpPopMatrix)) return;
  State& s = S();
  int* top = &s.modelviewTop;
  if (s.attribs.transform.matrixMode == GL_PROJECTION) top = &s.projectionTop;
  if (s.attribs.transform.matrixMode == GL_TEXTURE) top = &s.textureTop;
  // The bottom matrix cannot be popped, so there is a current matrix at any time.
  if (*top == 0) {
    SetError(GL_STACK_UNDERFLOW);
    return;
  }
  --*top;
}

void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
  if (Record(OpTranslate, 0, 0, x, y, z)) return;
  Matrix t;
  t.m[12] = x, t.m[13] = y, t.m[14] = z;
  ApplyMatrix(t);
}

void glTranslated(GLdouble x, GLdouble y, GLdouble z) {
  // Goes through the float version, which also does the recording, so the call is recorded once.
  glTranslatef(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

void glScalef(GLfloat x, GLfloat y, GLfloat z) {
  if (Record(OpScale, 0, 0, x, y, z)) return;
  Matrix t;
  t.m[0] = x, t.m[5] = y, t.m[10] = z;
  ApplyMatrix(t);
}

// The rotation by `angle` degrees about (x, y, z) (OpenGL 1.1, 2.10.2).
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
  if (Record(OpRotate, 0, 0, angle, x, y, z)) return;
  const double length = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
  // An axis of length zero has no direction and would divide by zero below; the current matrix
  // stays as it is and no error is set.
  if (length == 0.0) return;
  const double ux = x / length, uy = y / length, uz = z / length;
  const double radians = angle * 3.14159265358979323846 / 180.0;
  const double c = std::cos(radians), s = std::sin(radians), t = 1.0 - c;
  Matrix r;
  // With angle 90 about (0, 0, 1), c = 0, s = 1 and t = 1 give m[0] = 0, m[1] = 1, m[4] = -1 and
  // m[10] = 1, so the x axis turns onto the y axis. The elements left out keep their identity
  // values.
  r.m[0] = float(ux * ux * t + c);
  r.m[1] = float(uy * ux * t + uz * s);
  r.m[2] = float(ux * uz * t - uy * s);
  r.m[4] = float(ux * uy * t - uz * s);
  r.m[5] = float(uy * uy * t + c);
  r.m[6] = float(uy * uz * t + ux * s);
  r.m[8] = float(ux * uz * t + uy * s);
  r.m[9] = float(uy * uz * t - ux * s);
  r.m[10] = float(uz * uz * t + c);
  ApplyMatrix(r);
}

void glFrustum(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
  // Both distances must be positive, and the three equalities would each make a divisor below
  // zero. On an error the current matrix is unchanged.
  if (n <= 0.0 || f <= 0.0 || l == r || b == t || n == f) {
    SetError(GL_INVALID_VALUE);
    return;
  }
  GLdouble m[16] = {};
  m[0] = 2.0 * n / (r - l);
  m[5] = 2.0 * n / (t - b);
  m[8] = (r + l) / (r - l);
  m[9] = (t + b) / (t - b);
  m[10] = -(f + n) / (f - n);
  // Makes the clip w equal to -z, which gives the perspective divide; m[15] stays 0 for that
  // reason. With n = 1 and f = 3, m[10] = -2 and m[14] = -3: a point at z = -1 gives -1 / 1 = -1,
  // and one at z = -3 gives 3 / 3 = 1.
  m[11] = -1.0;
  m[14] = -2.0 * f * n / (f - n);
  glMultMatrixd(m);
}

void glOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
  if (l == r || b == t || n == f) {
    SetError(GL_INVALID_VALUE);
    return;
  }
  GLdouble m[16] = {};
  m[0] = 2.0 / (r - l);
  m[5] = 2.0 / (t - b);
  m[10] = -2.0 / (f - n);
  // Moves the middle of the box to 0 after the scaling. With l = 0 and r = 640, m[0] = 2 / 640 and
  // m[12] = -1, so x = 0 maps to -1 and x = 640 to 1.
  m[12] = -(r + l) / (r - l);
  m[13] = -(t + b) / (t - b);
  m[14] = -(f + n) / (f - n);
  m[15] = 1.0;
  glMultMatrixd(m);
}

// Lights, material, light model, shading.

void glLightfv(GLenum light, GLenum pname, const GLfloat* params) {
  if (light < GL_LIGHT0 || light >= GL_LIGHT0 + MaxLights) {
    SetError(GL_INVALID_ENUM);
    return;
  }
  Light& l = S().attribs.lighting.lights[light - GL_LIGHT0];
  switch (pname) {
    case GL_AMBIENT: l.ambient = FromArray(params); break;
    case GL_DIFFUSE: l.diffuse = FromArray(params); break;
    case GL_SPECULAR: l.specular = FromArray(params); break;
    // The position is taken to eye space with the modelview matrix of this moment, which is the
    // space LightVertex works in. Later matrix changes do not move the light, so it must be set
    // again after the camera moves.
    case GL_POSITION: l.position = Transform(Modelview(), FromArray(params)); break;
    case GL_CONSTANT_ATTENUATION: l.constantAttenuation = params[0]; break;
    case GL_LINEAR_ATTENUATION: l.linearAttenuation = params[0]; break;
    case GL_QUADRATIC_ATTENUATION: l.quadraticAttenuation = params[0]; break;
    default: SetError(GL_INVALID_ENUM);
  }
}

void glLightf(GLenum light, GLenum pname, GLfloat param) {
  // The other names read four floats, and param is just one; they are turned away here so that
  // glLightfv does not read past it.
  if (pname == GL_CONSTANT_ATTENUATION || pname == GL_LINEAR_ATTENUATION ||
      pname == GL_QUADRATIC_ATTENUATION) {
    glLightfv(light, pname, &param);
    return;
  }
  SetError(GL_INVALID_ENUM);
}

void glLightModelfv(GLenum pname, const GLfloat* params) {
  LightingGroup& l = S().attribs.lighting;
  switch (pname) {
    case GL_LIGHT_MODEL_AMBIENT: l.modelAmbient = FromArray(params); break;
    case GL_LIGHT_MODEL_LOCAL_VIEWER: l.localViewer = params[0] != 0.0f; break;
    case GL_LIGHT_MODEL_TWO_SIDE:
      if (params[0] != 0.0f) SetError(GL_INVALID_VALUE);  // one-sided lighting only
      break;
    default: SetError(GL_INVALID_ENUM);
  }
}

void glLightModeli(GLenum pname, GLint param) {
  const GLfloat value = static_cast<GLfloat>(param);
  // An ambient colour needs four values, and glLightModelfv would read beyond the single one held
  // here.
  if (pname == GL_LIGHT_MODEL_AMBIENT) {
    SetError(GL_INVALID_ENUM);
    return;
  }
  glLightModelfv(pname, &value);
}

void glMaterialfv(GLenum face, GLenum pname, const GLfloat* params) {
  if (face != GL_FRONT_AND_BACK && face != GL_FRONT && face != GL_BACK) {
    SetError(GL_INVALID_ENUM);
    return;
  }
  // The arguments are read before Record can decline them, so the number of values has to be
  // settled first. Shininess comes with one float, and reading params[1] for it could run past the
  // caller's data. If Record returns false, the call goes on and takes effect below.
  const bool record = S().compiling != 0;
  if (record && pname == GL_SHININESS) {
    if (Record(OpMaterialf, face, pname, params[0])) return;
  } else if (record) {
    if (Record(OpMaterial, face, pname, params[0], params[1], params[2], params[3])) return;
  }
  // One-sided lighting lights back faces with the front material.
  if (face == GL_BACK) return;
  Material& m = S().attribs.lighting.material;
  switch (pname) {
    case GL_AMBIENT: m.ambient = FromArray(params); break;
    case GL_DIFFUSE: m.diffuse = FromArray(params); break;
    case GL_SPECULAR: m.specular = FromArray(params); break;
    case GL_EMISSION: m.emission = FromArray(params); break;
    case GL_AMBIENT_AND_DIFFUSE: m.ambient = m.diffuse = FromArray(params); break;
    case GL_SHININESS:
      // LightVertex uses this value as the exponent of the highlight; 0 and 128 are both accepted.
      // A value outside the range leaves the old one in place.
      if (params[0] < 0.0f || params[0] > 128.0f) {
        SetError(GL_INVALID_VALUE);
        return;
      }
      m.shininess = params[0];
      break;
    default: SetError(GL_INVALID_ENUM);
  }
}

void glMaterialf(GLenum face, GLenum pname, GLfloat param) {
  // The other material names take four values, which one float cannot supply.
  if (pname != GL_SHININESS) {
    SetError(GL_INVALID_ENUM);
    return;
  }
  glMaterialfv(face, pname, &param);
}

void glShadeModel(GLenum mode) {
  if (Record(OpShadeModel, mode)) return;
  if (mode != GL_FLAT && mode != GL_SMOOTH) {
    SetError(GL_INVALID_ENUM);
    return;
  }
  S().attribs.lighting.shadeModel = mode;
}

// Fog.

void glFogfv(GLenum pname, const GLfloat* params) {
  FogGroup& f = S().attribs.fog;
  switch (pname) {
    case GL_FOG_MODE: {
      // The mode arrives as a float even from glFogi; these enum values are small enough to
      // survive the trip exactly. A wrong mode leaves the current one unchanged.
      const GLenum mode = static_cast<GLenum>(params[0]);
      if (mode != GL_LINEAR && mode != GL_EXP && mode != GL_EXP2) {
        SetError(GL_INVALID_ENUM);
        return;
      }
      f.mode = mode;
      break;
    }
    case GL_FOG_DENSITY:
      if (params[0] < 0.0f) {
        SetError(GL_INVALID_VALUE);
        return;
      }
      f.density = params[0];
      break;
    case GL_FOG_START: f.start = params[0]; break;
    case GL_FOG_END: f.end = params[0]; break;
    case GL_FOG_COLOR: f.colour = FromArray(params); break;
    default: SetError(GL_INVALID_ENUM);
  }
}

void glFogf(GLenum pname, GLfloat param) {
  // A fog colour needs four floats, so it can be set through glFogfv but not from a single value.
  // glFogi passes through here and gets the same check.
  if (pname == GL_FOG_COLOR) {
    SetError(GL_INVALID_ENUM);
    return;
  }
  glFogfv(pname, &param);
}

void glFogi(GLenum pname, GLint param) { glFogf(pname, static_cast<GLfloat>(param)); }

// Fragment and framebuffer state WebGL keeps too.

void glBlendFunc(GLenum sfactor, GLenum dfactor) {
  if (Record(OpBlendFunc, sfactor, dfactor)) return;
  // The factors are stored even without a GPU, both for queries and for ApplyServerState.
  S().attribs.colour.blendSource = sfactor;
  S().attribs.colour.blendDestination = dfactor;
  if (GpuReady()) emscripten_glBlendFunc(sfactor, dfactor);
}

void glDepthMask(GLboolean flag) {
  if (Record(OpDepthMask, flag)) return;
  S().attribs.depth.mask = flag != GL_FALSE;
  if (GpuReady()) emscripten_glDepthMask(flag);
}

void glDepthFunc(GLenum func) {
  S().attribs.depth.func = func;
  if (GpuReady()) emscripten_glDepthFunc(func);
}

void glCullFace(GLenum mode) {
  S().attribs.polygon.cullFace = mode;
  if (GpuReady()) emscripten_glCullFace(mode);
}

void glFrontFace(GLenum mode) {
  S().attribs.polygon.frontFace = mode;
  if (GpuReady()) emscripten_glFrontFace(mode);
}

void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
  auto clamp = [](float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; };
  // The clamped colour is what gets stored, so queries return it clamped and the scaling in
  // glGetIntegerv stays within range for it.
  S().attribs.colour.clearColour = Vec4{clamp(r), clamp(g), clamp(b), clamp(a)};
  if (GpuReady()) emscripten_glClearColor(clamp(r), clamp(g), clamp(b), clamp(a));
}

void glClearDepth(GLclampd depth) {
  // Clamped in double and then narrowed, as the WebGL call takes a float.
  const float d = depth < 0.0 ? 0.0f : depth > 1.0 ? 1.0f : static_cast<float>(depth);
  S().attribs.depth.clearDepth = d;
  if (GpuReady()) emscripten_glClearDepthf(d);
}

void glClear(GLbitfield mask) {
  // Clearing between glBegin and glEnd is an error in GL, and nothing is cleared then.
  if (S().inBegin) {
    SetError(GL_INVALID_OPERATION);
    return;
  }
  // Bits other than colour and depth are dropped without an error, so WebGL does not see masks
  // such as the accumulation buffer's, which it has no name for.
  if (GpuReady()) emscripten_glClear(mask & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  if (width < 0 || height < 0) {
    SetError(GL_INVALID_VALUE);
    return;
  }
  GLint* box = S().attribs.viewport.box;
  box[0] = x, box[1] = y, box[2] = width, box[3] = height;
  if (GpuReady()) emscripten_glViewport(x, y, width, height);
}

void glScissor(GLint x, GLint y, GLsizei width, GLsizei height) {
  if (width < 0 || height < 0) {
    SetError(GL_INVALID_VALUE);
    return;
  }
  GLint* box = S().attribs.scissor.box;
  // The box is kept and sent whether or not the scissor test is on, so enabling the test later
  // uses it at once.
  box[0] = x, box[1] = y, box[2] = width, box[3] = height;
  if (GpuReady()) emscripten_glScissor(x, y, width, height);
}

void glLineWidth(GLfloat width) {
  if (Record(OpLineWidth, 0, 0, width)) return;
  if (width <= 0.0f) {
    SetError(GL_INVALID_VALUE);
    return;
  }
  // The width stays in the layer's state; no WebGL call is made for it here. The same goes for the
  // point size below.
  S().attribs.lineWidth = width;
}

void glPointSize(GLfloat size) {
  if (size <= 0.0f) {
    SetError(GL_INVALID_VALUE);
    return;
  }
  S().attribs.pointSize = size;
}

void glHint(GLenum target, GLenum mode) {
  if (target == GL_PERSPECTIVE_CORRECTION_HINT)
    S().attribs.hint.perspectiveCorrection = mode;
  else if (target == GL_FOG_HINT)
    S().attribs.hint.fog = mode;
  else if (target != GL_LINE_SMOOTH_HINT && target != GL_POINT_SMOOTH_HINT &&
           target != GL_POLYGON_SMOOTH_HINT)
    SetError(GL_INVALID_ENUM);
}

void glPixelStorei(GLenum pname, GLint param) {
  // The value is checked before the name, so a bad value gives GL_INVALID_VALUE even with an
  // unknown name. glReadPixels divides by the pack alignment, and this check keeps 0 out of it.
  if (param != 1 && param != 2 && param != 4 && param != 8) {
    SetError(GL_INVALID_VALUE);
    return;
  }
  if (pname == GL_PACK_ALIGNMENT)
    S().packAlignment = param;
  else if (pname == GL_UNPACK_ALIGNMENT)
    S().unpackAlignment = param;
  else
    SetError(GL_INVALID_ENUM);
}

void glFinish(void) {
  if (GpuReady()) emscripten_glFinish();
}

void glFlush(void) {}

// The attribute stack: each group the mask names is saved whole and put
// back whole.

void glPushAttrib(GLbitfield mask) {
  State& s = S();
  // The entries are counted before the new one goes on, so up to AttribDepth of them fit.
  if (static_cast<int>(s.attribStack.size()) >= AttribDepth) {
    SetError(GL_STACK_OVERFLOW);
    return;
  }
  // The whole set of groups is copied whatever the mask says. The mask is stored beside it and
  // decides at glPopAttrib which groups come back.
  s.attribStack.emplace_back(mask, s.attribs);
}

void glPopAttrib(void) {
  State& s = S();
  if (s.attribStack.empty()) {
    SetError(GL_STACK_UNDERFLOW);
    return;
  }
  const GLbitfield mask = s.attribStack.back().first;
  // A reference into the stack entry, not a copy, so the entry must stay until the last group has
  // been restored.
  const AttribGroups& saved = s.attribStack.back().second;
  AttribGroups& a = s.attribs;
  if (mask & GL_CURRENT_BIT) a.current = saved.current;
  if (mask & GL_LIGHTING_BIT) a.lighting = saved.lighting;
  if (mask & GL_FOG_BIT) a.fog = saved.fog;
  if (mask & GL_COLOR_BUFFER_BIT) a.colour = saved.colour;
  if (mask & GL_DEPTH_BUFFER_BIT) a.depth = saved.depth;
  if (mask & GL_POLYGON_BIT) a.polygon = saved.polygon;
  if (mask & GL_SCISSOR_BIT) a.scissor = saved.scissor;
  if (mask & GL_VIEWPORT_BIT) a.viewport = saved.viewport;
  if (mask & GL_TEXTURE_BIT) a.texture = saved.texture;
  // Brings back the matrix mode and the normalise flag. The matrices live outside the attribute
  // groups and keep their present values.
  if (mask & GL_TRANSFORM_BIT) a.transform = saved.transform;
  if (mask & GL_HINT_BIT) a.hint = saved.hint;
  if (mask & GL_LINE_BIT) a.lineWidth = saved.lineWidth;
  if (mask & GL_POINT_BIT) a.pointSize = saved.pointSize;
  // Restores the on/off flags and leaves the parameters beside them alone: the fog flag returns,
  // the fog colour does not unless GL_FOG_BIT is set too. Overlap with the groups above does no
  // harm, since both read the same saved entry. A new enable flag needs a line here as well.
  if (mask & GL_ENABLE_BIT) {
    a.lighting.lighting = saved.lighting.lighting;
    std::memcpy(a.lighting.lightEnabled, saved.lighting.lightEnabled,
                sizeof(a.lighting.lightEnabled));
    a.fog.enabled = saved.fog.enabled;
    a.colour.blend = saved.colour.blend;
    a.colour.dither = saved.colour.dither;
    a.depth.test = saved.depth.test;
    a.polygon.cull = saved.polygon.cull;
    a.scissor.enabled = saved.scissor.enabled;
    a.texture.enabled = saved.texture.enabled;
    a.transform.normalize = saved.transform.normalize;
  }
  s.attribStack.pop_back();
  // The assignments above changed the state without telling WebGL, so the shared part is sent
  // again whole, whichever groups were restored.
  ApplyServerState();
}

}  // extern "C"
