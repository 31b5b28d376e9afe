// Immediate mode and display lists.
//
// glBegin..glEnd collects object-space vertices with the current normal,
// colour and texture coordinate. glEnd runs the vertex stage (eye and clip
// coordinates, lighting, fog distance) and assembles triangles:
//   TRIANGLES (0 1 2); QUADS as (0 1 3) (1 2 3); QUAD_STRIP's quad i as
//   (2i+2 2i 2i+3) (2i 2i+1 2i+3), the diagonals the reference rasteriser
//   cuts along (it matters where a quad is not a parallelogram: colours and
//   texture coordinates interpolate over each triangle); TRIANGLE_STRIP,
//   TRIANGLE_FAN and POLYGON as GL orders them. The provoking vertex (flat
//   shading) is the last vertex of each triangle, quad and line segment, the
//   first of a polygon.
// Lines and points are drawn as the reference rasteriser draws them: in
// whole pixels, with or without multisampling (WebGL's own lines are one
// pixel). Without multisampling a line of width w (rounded to whole pixels,
// at least 1) is the parallelogram that covers the pixels whose centres lie
// within w/2 of it across its minor axis (OpenGL 1.1, 3.4.2), from one end
// to the other along its major axis, so that the segments of a strip meet
// without drawing their shared pixel twice. Multisampled, it covers the
// pixels whose first sample point lies in the w-wide rectangle around the
// segment (w not rounded): a cover quad larger all round than those pixels,
// whose fragments the fragment stage keeps or drops by that test. A point of
// size s covers s x s pixels the same ways.
//
// A display list records the entry points it can hold as commands and replays
// them through the same functions.

#include <cmath>
#include <cstring>

#include "platform/gl_web_internal.h"

namespace gl_web {
namespace {

bool IsLineMode(GLenum mode) {
  return mode == GL_LINES || mode == GL_LINE_STRIP || mode == GL_LINE_LOOP;
}

bool ValidMode(GLenum mode) {
  return mode == GL_POINTS || IsLineMode(mode) || mode == GL_TRIANGLES ||
         mode == GL_TRIANGLE_STRIP || mode == GL_TRIANGLE_FAN || mode == GL_QUADS ||
         mode == GL_QUAD_STRIP || mode == GL_POLYGON;
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

// The inverse transpose of the modelview's upper 3x3, for normals.
void NormalMatrix(const Matrix& mv, float n[9]) {
  const float* m = mv.m;
  const float a = m[0], b = m[4], c = m[8];
  const float d = m[1], e = m[5], f = m[9];
  const float g = m[2], h = m[6], i = m[10];
  const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const float det = a * A + b * B + c * C;
  const float inv = det != 0.0f ? 1.0f / det : 0.0f;
  // (M^-1)^T = cofactor matrix / det; rows of n are the output components.
  n[0] = A * inv, n[1] = B * inv, n[2] = C * inv;
  n[3] = -(b * i - c * h) * inv, n[4] = (a * i - c * g) * inv, n[5] = -(a * h - b * g) * inv;
  n[6] = (b * f - c * e) * inv, n[7] = -(a * f - c * d) * inv, n[8] = (a * e - b * d) * inv;
}

std::vector<ClipVertex>& Processed() {
  static std::vector<ClipVertex> processed;
  return processed;
}

std::vector<ClipVertex>& Output() {
  static std::vector<ClipVertex> output;
  return output;
}

// The vertex stage for everything collected since glBegin.
void ProcessVertices() {
  State& s = S();
  const AttribGroups& a = s.attribs;
  const Matrix& mv = Modelview();
  const Matrix& p = Projection();
  const Matrix& tm = TextureMatrix();
  const Matrix identity;
  const bool textureMatrix = std::memcmp(tm.m, identity.m, sizeof(identity.m)) != 0;
  float nm[9];
  if (a.lighting.lighting) NormalMatrix(mv, nm);
  std::vector<ClipVertex>& out = Processed();
  out.resize(s.vertices.size());
  for (std::size_t k = 0; k < s.vertices.size(); ++k) {
    const ObjectVertex& v = s.vertices[k];
    ClipVertex& o = out[k];
    o.line[0] = o.line[1] = o.line[2] = o.line[3] = 0.0f;
    const Vec4 eye = Transform(mv, v.position);
    const Vec4 clip = Transform(p, eye);
    o.clip[0] = clip.x, o.clip[1] = clip.y, o.clip[2] = clip.z, o.clip[3] = clip.w;
    Vec4 colour;
    if (a.lighting.lighting) {
      float n[3] = {nm[0] * v.normal[0] + nm[1] * v.normal[1] + nm[2] * v.normal[2],
                    nm[3] * v.normal[0] + nm[4] * v.normal[1] + nm[5] * v.normal[2],
                    nm[6] * v.normal[0] + nm[7] * v.normal[1] + nm[8] * v.normal[2]};
      if (a.transform.normalize) {
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (length > 0.0f) n[0] /= length, n[1] /= length, n[2] /= length;
      }
      colour = LightVertex(eye, n);
    } else {
      colour = Vec4{Clamp01(v.colour.x), Clamp01(v.colour.y), Clamp01(v.colour.z),
                    Clamp01(v.colour.w)};
    }
    o.colour[0] = colour.x, o.colour[1] = colour.y, o.colour[2] = colour.z, o.colour[3] = colour.w;
    if (textureMatrix) {
      const Vec4 t = Transform(tm, Vec4{v.texCoord[0], v.texCoord[1], 0, 1});
      const float q = t.w != 0.0f ? t.w : 1.0f;
      o.texCoord[0] = t.x / q, o.texCoord[1] = t.y / q;
    } else {
      o.texCoord[0] = v.texCoord[0], o.texCoord[1] = v.texCoord[1];
    }
    o.fogDistance = std::fabs(eye.z);
  }
}

void Emit(std::vector<ClipVertex>& out, const ClipVertex& v, const ClipVertex* provoking) {
  out.push_back(v);
  if (provoking != nullptr)
    for (int c = 0; c < 4; ++c) out.back().colour[c] = provoking->colour[c];
}

void Triangle(const std::vector<ClipVertex>& in, std::size_t i0, std::size_t i1, std::size_t i2,
              std::size_t provoking, bool flat, std::vector<ClipVertex>& out) {
  const ClipVertex* pv = flat ? &in[provoking] : nullptr;
  Emit(out, in[i0], pv);
  Emit(out, in[i1], pv);
  Emit(out, in[i2], pv);
}

void AssembleTriangles(GLenum mode, const std::vector<ClipVertex>& in, bool flat,
                       std::vector<ClipVertex>& out) {
  const std::size_t n = in.size();
  switch (mode) {
    case GL_TRIANGLES:
      for (std::size_t i = 0; i + 2 < n; i += 3) Triangle(in, i, i + 1, i + 2, i + 2, flat, out);
      break;
    case GL_TRIANGLE_STRIP:
      for (std::size_t i = 0; i + 2 < n; ++i) {
        if (i % 2 == 0)
          Triangle(in, i, i + 1, i + 2, i + 2, flat, out);
        else
          Triangle(in, i + 1, i, i + 2, i + 2, flat, out);
      }
      break;
    case GL_TRIANGLE_FAN:
      for (std::size_t i = 1; i + 1 < n; ++i) Triangle(in, 0, i, i + 1, i + 1, flat, out);
      break;
    case GL_POLYGON:
      for (std::size_t i = 1; i + 1 < n; ++i) Triangle(in, 0, i, i + 1, 0, flat, out);
      break;
    case GL_QUADS:
      for (std::size_t i = 0; i + 3 < n; i += 4) {
        Triangle(in, i, i + 1, i + 3, i + 3, flat, out);
        Triangle(in, i + 1, i + 2, i + 3, i + 3, flat, out);
      }
      break;
    case GL_QUAD_STRIP:
      for (std::size_t i = 0; i + 3 < n; i += 2) {
        Triangle(in, i + 2, i, i + 3, i + 3, flat, out);
        Triangle(in, i, i + 1, i + 3, i + 3, flat, out);
      }
      break;
    default:
      break;
  }
}

// A width or size as non-antialiased lines and points take it: the nearest
// whole number of pixels, at least one.
float Rounded(float width) {
  const float whole = std::floor(width + 0.5f);
  return whole < 1.0f ? 1.0f : whole;
}

ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, float t) {
  ClipVertex o{};
  for (int c = 0; c < 4; ++c) o.clip[c] = a.clip[c] + (b.clip[c] - a.clip[c]) * t;
  for (int c = 0; c < 4; ++c) o.colour[c] = a.colour[c] + (b.colour[c] - a.colour[c]) * t;
  for (int c = 0; c < 2; ++c) o.texCoord[c] = a.texCoord[c] + (b.texCoord[c] - a.texCoord[c]) * t;
  o.fogDistance = a.fogDistance + (b.fogDistance - a.fogDistance) * t;
  return o;
}

// Multisampled, the reference rasteriser keeps or drops a line's pixel whole,
// by its first sample point: (0.375, 0.125) from the pixel's top left corner,
// which is (-0.125, +0.375) from its centre in GL's window coordinates (y up).
constexpr float FirstSample[2] = {-0.125f, 0.375f};
// How far a cover quad reaches beyond its line or point: every pixel whose
// first sample point is inside must lie wholly in the quad, and a pixel's
// farthest corner is 1.08 pixels from that point.
constexpr float CoverMargin = 1.1f;

struct Window {
  float x, y, z;  // pixels from the framebuffer's corner; normalised depth
};

Window ToWindow(const ClipVertex& v) {
  const GLint* viewport = S().attribs.viewport.box;
  return Window{float(viewport[0]) + (v.clip[0] / v.clip[3] + 1.0f) * 0.5f * float(viewport[2]),
                float(viewport[1]) + (v.clip[1] / v.clip[3] + 1.0f) * 0.5f * float(viewport[3]),
                v.clip[2] / v.clip[3]};
}

// A corner of a cover quad: window position (x, y) at depth z, with the
// attributes of `attributes` and the coordinates the fragment test takes.
ClipVertex Corner(const ClipVertex& attributes, float x, float y, float z, float u, float v,
                  float length, float half) {
  const GLint* viewport = S().attribs.viewport.box;
  ClipVertex o = attributes;
  // w = 1: the quad's attributes interpolate linearly in window space.
  o.clip[0] = (x - float(viewport[0])) / float(viewport[2] > 0 ? viewport[2] : 1) * 2.0f - 1.0f;
  o.clip[1] = (y - float(viewport[1])) / float(viewport[3] > 0 ? viewport[3] : 1) * 2.0f - 1.0f;
  o.clip[2] = z;
  o.clip[3] = 1.0f;
  o.line[0] = u, o.line[1] = v, o.line[2] = length, o.line[3] = half;
  return o;
}

void Quad(const ClipVertex& c0, const ClipVertex& c1, const ClipVertex& c2, const ClipVertex& c3,
          std::vector<ClipVertex>& out) {
  out.push_back(c0), out.push_back(c1), out.push_back(c2);
  out.push_back(c0), out.push_back(c2), out.push_back(c3);
}

// A line segment, cut first at the near plane so that its ends have a window
// position, as two triangles.
void WideLine(ClipVertex a, ClipVertex b, bool flat, std::vector<ClipVertex>& out) {
  if (flat)
    for (int c = 0; c < 4; ++c) a.colour[c] = b.colour[c];
  const float da = a.clip[2] + a.clip[3], db = b.clip[2] + b.clip[3];  // z >= -w inside
  if (da < 0.0f && db < 0.0f) return;
  if (da < 0.0f) a = Lerp(a, b, da / (da - db));
  if (db < 0.0f) b = Lerp(b, a, db / (db - da));
  if (a.clip[3] <= 0.0f || b.clip[3] <= 0.0f) return;
  Window wa = ToWindow(a), wb = ToWindow(b);
  const float dx = wb.x - wa.x, dy = wb.y - wa.y;
  if (Multisampled()) {
    // The w-wide rectangle around the segment, w as given (3.4.4); a pixel is
    // kept whole when its first sample point is inside.
    wa.x -= FirstSample[0], wb.x -= FirstSample[0];
    wa.y -= FirstSample[1], wb.y -= FirstSample[1];
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.0f)) return;
    const float ux = dx / length, uy = dy / length;  // along the segment; across it: (-uy, ux)
    const float half = S().attribs.lineWidth * 0.5f;
    auto corner = [&](float m, float n) {
      const float t = m / length;
      return Corner(Lerp(a, b, t), wa.x + ux * m - uy * n, wa.y + uy * m + ux * n,
                    wa.z + (wb.z - wa.z) * t, m, n, length, half);
    };
    const float edge = half + CoverMargin;
    Quad(corner(-CoverMargin, -edge), corner(length + CoverMargin, -edge),
         corner(length + CoverMargin, edge), corner(-CoverMargin, edge), out);
    return;
  }
  const bool xMajor = std::fabs(dx) >= std::fabs(dy);
  const float major = xMajor ? dx : dy;
  const float length = std::fabs(major);
  if (!(length > 0.0f)) return;  // no pixel's diamond is left
  const float direction = major > 0.0f ? 1.0f : -1.0f;
  const float slope = (xMajor ? dy : dx) / major;
  const float half = Rounded(S().attribs.lineWidth) * 0.5f;
  auto corner = [&](float m, float n) {
    const float t = m / length;
    const float alongMajor = (xMajor ? wa.x : wa.y) + direction * m;
    const float alongMinor = (xMajor ? wa.y : wa.x) + slope * direction * m + n;
    const ClipVertex attributes = Lerp(a, b, t);
    return Corner(attributes, xMajor ? alongMajor : alongMinor, xMajor ? alongMinor : alongMajor,
                  wa.z + (wb.z - wa.z) * t, m, n, length, half);
  };
  Quad(corner(0.0f, -half), corner(length, -half), corner(length, half), corner(0.0f, half), out);
}

// A point of size s: the s x s pixels around it.
void Point(const ClipVertex& v, std::vector<ClipVertex>& out) {
  if (v.clip[2] + v.clip[3] < 0.0f || v.clip[3] <= 0.0f) return;
  Window w = ToWindow(v);
  const bool multisampled = Multisampled();
  if (multisampled) w.x -= FirstSample[0], w.y -= FirstSample[1];
  const float half = (multisampled ? S().attribs.pointSize : Rounded(S().attribs.pointSize)) * 0.5f;
  const float edge = multisampled ? half + CoverMargin : half;
  auto corner = [&](float dx, float dy) {
    return Corner(v, w.x + dx, w.y + dy, w.z, dx + half, dy, 2.0f * half, half);
  };
  Quad(corner(-edge, -edge), corner(edge, -edge), corner(edge, edge), corner(-edge, edge), out);
}

void AssembleLines(GLenum mode, const std::vector<ClipVertex>& in, bool flat,
                   std::vector<ClipVertex>& out) {
  const std::size_t n = in.size();
  if (mode == GL_LINES) {
    for (std::size_t i = 0; i + 1 < n; i += 2) WideLine(in[i], in[i + 1], flat, out);
    return;
  }
  for (std::size_t i = 0; i + 1 < n; ++i) WideLine(in[i], in[i + 1], flat, out);
  if (mode == GL_LINE_LOOP && n > 2) WideLine(in[n - 1], in[0], flat, out);
}

void Vertex(float x, float y, float z, float w) {
  State& s = S();
  if (Record(OpVertex, 0, 0, x, y, z, w)) return;
  if (!s.inBegin) return;  // outside glBegin/glEnd a vertex does nothing (GL: undefined)
  ObjectVertex v;
  v.position = Vec4{x, y, z, w};
  const CurrentGroup& c = s.attribs.current;
  v.normal[0] = c.normal[0], v.normal[1] = c.normal[1], v.normal[2] = c.normal[2];
  v.colour = c.colour;
  v.texCoord[0] = c.texCoord[0], v.texCoord[1] = c.texCoord[1];
  s.vertices.push_back(v);
}

void Replay(const std::vector<ListCommand>& commands);

}  // namespace

bool Record(std::uint16_t op, GLenum e0, GLenum e1, float f0, float f1, float f2, float f3) {
  State& s = S();
  if (s.compiling == 0) return false;
  s.lists[s.compiling].push_back(ListCommand{op, e0, e1, {f0, f1, f2, f3}});
  return s.listMode == GL_COMPILE;
}

namespace {

void Replay(const std::vector<ListCommand>& commands) {
  for (const ListCommand& c : commands) {
    const float* f = c.f;
    switch (c.op) {
      case OpEnable: glEnable(c.e0); break;
      case OpDisable: glDisable(c.e0); break;
      case OpBegin: glBegin(c.e0); break;
      case OpEnd: glEnd(); break;
      case OpVertex: Vertex(f[0], f[1], f[2], f[3]); break;
      case OpNormal: glNormal3f(f[0], f[1], f[2]); break;
      case OpColour: glColor4f(f[0], f[1], f[2], f[3]); break;
      case OpTexCoord: glTexCoord2f(f[0], f[1]); break;
      case OpMaterial: glMaterialfv(c.e0, c.e1, f); break;
      case OpMaterialf: glMaterialf(c.e0, c.e1, f[0]); break;
      case OpTranslate: glTranslatef(f[0], f[1], f[2]); break;
      case OpRotate: glRotatef(f[0], f[1], f[2], f[3]); break;
      case OpScale: glScalef(f[0], f[1], f[2]); break;
      case OpPushMatrix: glPushMatrix(); break;
      case OpPopMatrix: glPopMatrix(); break;
      case OpBindTexture: glBindTexture(c.e0, c.e1); break;
      case OpShadeModel: glShadeModel(c.e0); break;
      case OpTexEnv: glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLint>(c.e0)); break;
      case OpBlendFunc: glBlendFunc(c.e0, c.e1); break;
      case OpLineWidth: glLineWidth(f[0]); break;
      case OpDepthMask: glDepthMask(static_cast<GLboolean>(c.e0)); break;
      case OpCallList: glCallList(c.e0); break;
      default: break;
    }
  }
}

}  // namespace
}  // namespace gl_web

using namespace gl_web;

extern "C" {

void glBegin(GLenum mode) {
  if (Record(OpBegin, mode)) return;
  State& s = S();
  if (s.inBegin) {
    SetError(GL_INVALID_OPERATION);
    return;
  }
  if (!ValidMode(mode)) {
    SetError(GL_INVALID_ENUM);
    return;
  }
  s.inBegin = true;
  s.primitive = mode;
  s.vertices.clear();
}

void glEnd(void) {
  if (Record(OpEnd)) return;
  State& s = S();
  if (!s.inBegin) {
    SetError(GL_INVALID_OPERATION);
    return;
  }
  s.inBegin = false;
  if (s.vertices.empty()) return;
  ProcessVertices();
  const bool flat = s.attribs.lighting.shadeModel == GL_FLAT;
  std::vector<ClipVertex>& out = Output();
  out.clear();
  const GLenum mode = s.primitive;
  if (IsLineMode(mode)) {
    AssembleLines(mode, Processed(), flat, out);
  } else if (mode == GL_POINTS) {
    for (const ClipVertex& v : Processed()) Point(v, out);
  } else {
    AssembleTriangles(mode, Processed(), flat, out);
  }
  if (!out.empty()) Draw(out, IsLineMode(mode) || mode == GL_POINTS);
}

void glVertex2f(GLfloat x, GLfloat y) { Vertex(x, y, 0.0f, 1.0f); }
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) { Vertex(x, y, z, 1.0f); }
void glVertex3fv(const GLfloat* v) { Vertex(v[0], v[1], v[2], 1.0f); }
void glVertex2i(GLint x, GLint y) { Vertex(float(x), float(y), 0.0f, 1.0f); }

void glNormal3f(GLfloat x, GLfloat y, GLfloat z) {
  if (Record(OpNormal, 0, 0, x, y, z)) return;
  float* n = S().attribs.current.normal;
  n[0] = x, n[1] = y, n[2] = z;
}

void glNormal3fv(const GLfloat* v) { glNormal3f(v[0], v[1], v[2]); }

void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
  if (Record(OpColour, 0, 0, r, g, b, a)) return;
  S().attribs.current.colour = Vec4{r, g, b, a};
}

void glColor3f(GLfloat r, GLfloat g, GLfloat b) { glColor4f(r, g, b, 1.0f); }
void glColor3fv(const GLfloat* v) { glColor4f(v[0], v[1], v[2], 1.0f); }
void glColor4fv(const GLfloat* v) { glColor4f(v[0], v[1], v[2], v[3]); }

void glTexCoord2f(GLfloat s, GLfloat t) {
  if (Record(OpTexCoord, 0, 0, s, t)) return;
  float* c = S().attribs.current.texCoord;
  c[0] = s, c[1] = t;
}

// Display lists.

GLuint glGenLists(GLsizei range) {
  State& s = S();
  if (range < 0) {
    SetError(GL_INVALID_VALUE);
    return 0;
  }
  if (range == 0) return 0;
  const GLuint first = s.nextList;
  for (GLsizei i = 0; i < range; ++i) s.lists[first + GLuint(i)];
  s.nextList += GLuint(range);
  return first;
}

void glNewList(GLuint list, GLenum mode) {
  State& s = S();
  if (list == 0) {
    SetError(GL_INVALID_VALUE);
    return;
  }
  if (mode != GL_COMPILE && mode != GL_COMPILE_AND_EXECUTE) {
    SetError(GL_INVALID_ENUM);
    return;
  }
  if (s.compiling != 0 || s.inBegin) {
    SetError(GL_INVALID_OPERATION);
    return;
  }
  s.lists[list].clear();
  s.compiling = list;
  s.listMode = mode;
}

void glEndList(void) {
  State& s = S();
  if (s.compiling == 0) {
    SetError(GL_INVALID_OPERATION);
    return;
  }
  s.compiling = 0;
}

void glCallList(GLuint list) {
  if (Record(OpCallList, list)) return;
  State& s = S();
  const auto found = s.lists.find(list);
  if (found == s.lists.end() || s.callDepth >= 64) return;
  ++s.callDepth;
  const std::vector<ListCommand> commands = found->second;  // a list may redefine itself
  Replay(commands);
  --s.callDepth;
}

void glDeleteLists(GLuint list, GLsizei range) {
  if (range < 0) {
    SetError(GL_INVALID_VALUE);
    return;
  }
  for (GLsizei i = 0; i < range; ++i) S().lists.erase(list + GLuint(i));
}

GLboolean glIsList(GLuint list) { return S().lists.count(list) != 0 ? GL_TRUE : GL_FALSE; }

}  // extern "C"
