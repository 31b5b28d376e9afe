// Small GL 1.1 scenes, one per feature the show draws with, drawn the same way
// by the native build (Mesa) and by the web build (the GL layer over WebGL);
// compare.mjs compares the two pictures of each scene. The scenes use the
// show's own settings where it has them: a positional light at (10, 10, 30) in
// eye coordinates with the local viewer, EXP2 fog of density 0.3, a 45 degree
// perspective at 4:3 from 0.1 to 100, the camera at (0, 0, 2).

#include "gl_scenes.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/gl_api.h"

namespace {

// Draws a fixed set of small pictures through immediate-mode GL and, apart from them, reports what
// GL answers to a series of queries. The caller walks the Scenes table and calls each draw
// function with a context current and the viewport set. A scene begins with Reset, which clears
// the picture and sets camera, light and fog, then changes the state it is about and builds its
// geometry with the helpers above it. GL state is shared by the scenes, so one that relies on
// something Reset does not set has to set it itself. Textures and display lists are deleted by the
// scene that made them.
constexpr float Pi = 3.14159265358979f;

// Brings the context to a known state, since scenes leave changes behind: TexturedDecal ends with
// the depth test and depth mask off. The scissor test has to be off and the depth mask on before
// glClear, because both limit what a clear touches. Blend function, texture environment, material
// and current colour are not reset.
void Reset() {
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_FOG);
  glDisable(GL_NORMALIZE);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
  glShadeModel(GL_SMOOTH);
  glLineWidth(1.0f);
  glPointSize(1.0f);
  glClearColor(0.1f, 0.1f, 0.2f, 0.0f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45.0, 4.0 / 3.0, 0.1, 100.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_LIGHTING);
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
  const GLfloat ambient[4] = {0.01f, 0.01f, 0.01f, 1.0f};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  const GLfloat lightPosition[4] = {10.0f, 10.0f, 30.0f, 1.0f};
  const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  // GL transforms a light position by the modelview matrix current at this call. Under the
  // identity it stays (10, 10, 30) in eye coordinates; after the gluLookAt below it would become
  // (10, 10, 28).
  glLightfv(GL_LIGHT0, GL_POSITION, lightPosition);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glLightfv(GL_LIGHT0, GL_SPECULAR, white);
  glEnable(GL_LIGHT0);
  glFogi(GL_FOG_MODE, GL_EXP2);
  glFogf(GL_FOG_DENSITY, 0.3f);
  const GLfloat fog[4] = {0.5f, 0.55f, 0.6f, 1.0f};
  glFogfv(GL_FOG_COLOR, fog);
  glLoadIdentity();
  gluLookAt(0.0, 0.0, 2.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
}

void Material(const GLfloat ambient[4], const GLfloat diffuse[4], const GLfloat specular[4],
              float shininess) {
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
}

// A latitude-longitude sphere of radius `r`, normals of length `normalLength`.
void Sphere(float r, int slices, int stacks, float normalLength, bool textured) {
  glBegin(GL_TRIANGLES);
  // i runs around the y axis, j from the pole at y = 1 down to the one at y = -1. At i = slices
  // the position is that of i = 0 again, but s is 2 instead of 0, so the texture goes round twice
  // without jumping back; this needs GL_REPEAT.
  auto vertex = [&](int i, int j) {
    const float theta = float(i) / float(slices) * 2.0f * Pi;
    const float phi = float(j) / float(stacks) * Pi;
    const float x = std::sin(phi) * std::cos(theta), y = std::cos(phi),
                z = std::sin(phi) * std::sin(theta);
    if (textured) glTexCoord2f(float(i) / float(slices) * 2.0f, float(j) / float(stacks));
    glNormal3f(x * normalLength, y * normalLength, z * normalLength);
    glVertex3f(r * x, r * y, r * z);
  };
  for (int j = 0; j < stacks; ++j)
    for (int i = 0; i < slices; ++i) {
      // Both triangles run counter-clockwise seen from outside, so back-face culling keeps the
      // near side. In the first and last rows one of the two has no area, as two of its corners
      // meet at the pole.
      vertex(i, j), vertex(i + 1, j), vertex(i + 1, j + 1);
      vertex(i, j), vertex(i + 1, j + 1), vertex(i, j + 1);
    }
  glEnd();
}

// A checker of `cells` squares with a colour ramp, RGB or RGBA.
std::vector<unsigned char> Checker(int size, int cells, int components, bool alphaRamp) {
  std::vector<unsigned char> texels(std::size_t(size) * std::size_t(size) * std::size_t(components));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      unsigned char* p = &texels[(std::size_t(y) * std::size_t(size) + std::size_t(x)) * std::size_t(components)];
      // Integer division gives the square's column and row: with size 64 and 8 cells, x = 8 is in
      // column 1. An even sum gets the plain colour, an odd one the ramp, whose red at x = 63 is
      // 40 + 196 = 236.
      const bool on = ((x * cells / size) + (y * cells / size)) % 2 == 0;
      p[0] = on ? 240 : static_cast<unsigned char>(40 + 200 * x / size);
      p[1] = on ? 220 : 60;
      p[2] = on ? 80 : static_cast<unsigned char>(40 + 200 * y / size);
      if (components == 4) p[3] = alphaRamp ? static_cast<unsigned char>(255 * x / (size - 1)) : 255;
    }
  return texels;
}

// Level 0 and each halved level, averaged, as the show's loader makes them.
GLuint MipmappedTexture(int size, int components, bool alphaRamp, GLint minFilter) {
  // The texture is left bound, and the caller has to delete it. The size must be a power of two so
  // that halving ends properly at 1 x 1 (64 gives levels 0 to 6); with a gap in the chain a
  // mipmapping filter would find the texture incomplete.
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  // RGB rows are packed tightly: a 2 x 2 level has rows of 6 bytes, which the default alignment of
  // 4 would read as 8.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  std::vector<unsigned char> level = Checker(size, 8, components, alphaRamp);
  const GLenum format = components == 4 ? GL_RGBA : GL_RGB;
  glTexImage2D(GL_TEXTURE_2D, 0, components, size, size, 0, format, GL_UNSIGNED_BYTE, level.data());
  for (int l = 1; size > 1; ++l) {
    const int half = size / 2;
    std::vector<unsigned char> next(std::size_t(half) * std::size_t(half) * std::size_t(components));
    for (int y = 0; y < half; ++y)
      for (int x = 0; x < half; ++x)
        for (int c = 0; c < components; ++c) {
          auto at = [&](int xx, int yy) {
            return int(level[(std::size_t(yy) * std::size_t(size) + std::size_t(xx)) * std::size_t(components) + std::size_t(c)]);
          };
          // Adding 2 before the division rounds to nearest: 1 + 2 + 2 + 2 = 7 gives 2, not 1.
          next[(std::size_t(y) * std::size_t(half) + std::size_t(x)) * std::size_t(components) + std::size_t(c)] = static_cast<unsigned char>(
              (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1) + 2) / 4);
        }
    // Changed after the loops, because at() indexes the old level by the old size.
    size = half;
    level.swap(next);
    glTexImage2D(GL_TEXTURE_2D, l, components, size, size, 0, format, GL_UNSIGNED_BYTE, level.data());
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  return name;
}

void TexturedQuad(float half) {
  glBegin(GL_QUADS);
  glNormal3f(0.0f, 0.0f, 1.0f);
  glTexCoord2f(0.0f, 0.0f), glVertex3f(-half, -half, 0.0f);
  glTexCoord2f(1.0f, 0.0f), glVertex3f(half, -half, 0.0f);
  glTexCoord2f(1.0f, 1.0f), glVertex3f(half, half, 0.0f);
  glTexCoord2f(0.0f, 1.0f), glVertex3f(-half, half, 0.0f);
  glEnd();
}

// Sends no normal, colour or texture coordinate, so the current ones apply. x0 < x1 and y0 < y1
// keep it counter-clockwise from the front; with one pair swapped, culling would drop it.
void FlatQuad(float x0, float y0, float x1, float y1, float z) {
  glBegin(GL_QUADS);
  glVertex3f(x0, y0, z), glVertex3f(x1, y0, z), glVertex3f(x1, y1, z), glVertex3f(x0, y1, z);
  glEnd();
}

const GLfloat kWhite[4] = {1, 1, 1, 1};
const GLfloat kGrey[4] = {0.2f, 0.2f, 0.2f, 1};
const GLfloat kGold[4] = {0.8f, 0.6f, 0.2f, 1};
const GLfloat kBlue[4] = {0.2f, 0.4f, 0.9f, 1};

// Sets normals that GL must rescale beside normals it can take as they are. The first sphere's are
// 3 long and the scale of 0.8 stretches them to 3.75, as normals go through the inverse matrix.
// The second sphere is turned and moved but not scaled, so its unit normals stay unit with
// GL_NORMALIZE off.
void LitSpheres() {
  Reset();
  glEnable(GL_NORMALIZE);
  Material(kGrey, kGold, kWhite, 60.0f);
  glPushMatrix();
  glTranslatef(-0.45f, 0.0f, 0.0f);
  glScalef(0.8f, 0.8f, 0.8f);
  Sphere(0.5f, 24, 16, 3.0f, false);  // long normals: NORMALIZE must shorten them
  glPopMatrix();
  glDisable(GL_NORMALIZE);
  Material(kGrey, kBlue, kWhite, 10.0f);
  glPushMatrix();
  glTranslatef(0.5f, 0.1f, -0.5f);
  glRotatef(30.0f, 1.0f, 1.0f, 0.0f);
  Sphere(0.45f, 24, 16, 1.0f, false);
  glPopMatrix();
}

void FlatDisplayList() {
  Reset();
  const GLuint list = glGenLists(1);
  // GL_COMPILE records the calls without running them, the enable and disable of GL_NORMALIZE
  // included. Matrix, material and shade model are not in the list, so those in force at
  // glCallList apply.
  glNewList(list, GL_COMPILE);
  glEnable(GL_NORMALIZE);
  glBegin(GL_TRIANGLES);
  // An octahedron, one normal per face.
  const float v[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  const int faces[8][3] = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4},
                           {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
  for (const auto& f : faces) {
    const float* a = v[f[0]];
    const float* b = v[f[1]];
    const float* c = v[f[2]];
    // The sum of the corners points out through the middle of the face: (1, 1, 1) for the first
    // one. That is not of unit length, and glScalef changes it further, hence GL_NORMALIZE in the
    // list.
    glNormal3f(a[0] + b[0] + c[0], a[1] + b[1] + c[1], a[2] + b[2] + c[2]);
    glVertex3fv(a), glVertex3fv(b), glVertex3fv(c);
  }
  glEnd();
  glDisable(GL_NORMALIZE);
  glEndList();
  Material(kGrey, kGold, kWhite, 60.0f);
  glShadeModel(GL_FLAT);
  for (int i = 0; i < 2; ++i) {
    glPushMatrix();
    glTranslatef(i == 0 ? -0.5f : 0.5f, 0.0f, 0.0f);
    glRotatef(i == 0 ? 20.0f : 65.0f, 0.3f, 1.0f, 0.2f);
    glScalef(0.4f, 0.4f, 0.4f);
    glCallList(list);
    glPopMatrix();
  }
  glShadeModel(GL_SMOOTH);
  // The same colours smooth: one vertex colour per corner.
  glDisable(GL_LIGHTING);
  glBegin(GL_TRIANGLES);
  glColor3f(1, 0, 0), glVertex3f(-0.3f, -0.7f, 0.0f);
  glColor3f(0, 1, 0), glVertex3f(0.3f, -0.7f, 0.0f);
  glColor3f(0, 0, 1), glVertex3f(0.0f, -0.35f, 0.0f);
  glEnd();
  // Flat shading takes the colour of a triangle's last vertex, so this one is blue throughout,
  // while the one before blends its three colours.
  glShadeModel(GL_FLAT);
  glBegin(GL_TRIANGLES);
  glColor3f(1, 0, 0), glVertex3f(-0.3f, 0.45f, 0.0f);
  glColor3f(0, 1, 0), glVertex3f(0.3f, 0.45f, 0.0f);
  glColor3f(0, 0, 1), glVertex3f(0.0f, 0.75f, 0.0f);
  glEnd();
  glDeleteLists(list, 1);
}

void FoggedGrid() {
  Reset();
  // The background takes the fog colour, so the far end of the grid dissolves into it. Depth was
  // cleared by Reset and nothing has been drawn since.
  glClearColor(0.5f, 0.55f, 0.6f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_FOG);
  Material(kWhite, kGold, kWhite, 80.0f);
  glPushMatrix();
  glTranslatef(0.0f, -0.4f, 0.0f);
  // Tilts the grid so that +y leads away from the eye. The far edge, at y = 7.2, ends about 8.8 in
  // front of the eye, where the fog leaves exp(-(0.3 * 8.8)^2), about 0.001, of the surface
  // colour.
  glRotatef(-70.0f, 1.0f, 0.0f, 0.0f);
  glBegin(GL_QUADS);
  for (int j = 0; j < 12; ++j)
    for (int i = -4; i < 4; ++i) {
      // For a negative odd sum the remainder is -1, which still counts as true, so the checker
      // pattern carries on to the left of i = 0.
      if ((i + j) % 2) continue;
      const float x = i * 0.3f, y = j * 0.6f;
      glNormal3f(0.0f, 0.0f, 1.0f);
      glVertex3f(x, y, 0.0f), glVertex3f(x + 0.3f, y, 0.0f);
      glVertex3f(x + 0.3f, y + 0.6f, 0.0f), glVertex3f(x, y + 0.6f, 0.0f);
    }
  glEnd();
  glPopMatrix();
  glDisable(GL_FOG);
}

void TexturedModulate() {
  Reset();
  const GLuint texture = MipmappedTexture(64, 3, false, GL_LINEAR_MIPMAP_LINEAR);
  glEnable(GL_TEXTURE_2D);
  // Modulate multiplies the lit colour by the texel, highlight included, so the white highlights
  // take on the texture's colour.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  Material(kGrey, kWhite, kWhite, 50.0f);
  glPushMatrix();
  glTranslatef(-0.35f, 0.0f, -0.3f);
  glRotatef(-60.0f, 1.0f, 0.2f, 0.0f);
  TexturedQuad(0.6f);
  glPopMatrix();
  glEnable(GL_NORMALIZE);
  glPushMatrix();
  glTranslatef(0.55f, 0.05f, 0.0f);
  Sphere(0.35f, 24, 16, 1.0f, true);
  glPopMatrix();
  glDisable(GL_NORMALIZE);
  glDisable(GL_TEXTURE_2D);
  glDeleteTextures(1, &texture);
}

void TexturedDecal() {
  Reset();
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  const GLuint rgba = MipmappedTexture(32, 4, true, GL_NEAREST);
  glEnable(GL_TEXTURE_2D);
  // Decal mixes current colour and texel by the texel's alpha. The ramp therefore shows the green
  // set below at the left edge and the texture at the right.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  glColor3f(0.1f, 0.8f, 0.3f);
  glPushMatrix();
  glTranslatef(-0.4f, 0.15f, 0.0f);
  TexturedQuad(0.35f);
  glPopMatrix();
  // A small clamped texture, magnified with linear filtering: its edge fades
  // into GL_CLAMP's transparent black border.
  GLuint clamped = 0;
  glGenTextures(1, &clamped);
  glBindTexture(GL_TEXTURE_2D, clamped);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Set explicitly because the default minification filter uses mipmaps, and a single level would
  // leave the texture incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  const std::vector<unsigned char> small = Checker(8, 4, 4, false);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, small.data());
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glColor3f(1.0f, 1.0f, 1.0f);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glPushMatrix();
  glTranslatef(0.4f, 0.15f, 0.0f);
  TexturedQuad(0.35f);
  glPopMatrix();
  glDisable(GL_BLEND);
  // An RGB texture given as RGBA texels with a component count: the alpha goes.
  GLuint rgb = 0;
  glGenTextures(1, &rgb);
  glBindTexture(GL_TEXTURE_2D, rgb);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  const std::vector<unsigned char> ramp = Checker(16, 2, 4, true);
  // With three components stored, decal shows the texel colour across the whole quad. Had the
  // alpha ramp been kept, the left side would show the current colour instead.
  glTexImage2D(GL_TEXTURE_2D, 0, 3, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, ramp.data());
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  glPushMatrix();
  glTranslatef(0.0f, -0.5f, 0.0f);
  glScalef(2.0f, 0.5f, 1.0f);
  TexturedQuad(0.3f);
  glPopMatrix();
  // Mipmap filtering with one level only: GL does not texture at all.
  GLuint incomplete = 0;
  glGenTextures(1, &incomplete);
  glBindTexture(GL_TEXTURE_2D, incomplete);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, ramp.data());
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glColor3f(0.9f, 0.3f, 0.6f);
  FlatQuad(-0.9f, -0.8f, -0.7f, -0.6f, 0.0f);
  glDisable(GL_TEXTURE_2D);
  const GLuint all[4] = {rgba, clamped, rgb, incomplete};
  glDeleteTextures(4, all);
}

void BlendModes() {
  Reset();
  glDisable(GL_LIGHTING);
  // The quads all lie at z = 0, and under GL's default depth function a later one at equal depth
  // would be rejected.
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glColor3f(0.8f, 0.2f, 0.1f);
  FlatQuad(-0.9f, -0.6f, 0.9f, 0.0f, 0.0f);
  glColor3f(0.1f, 0.3f, 0.7f);
  FlatQuad(-0.9f, 0.0f, 0.9f, 0.6f, 0.0f);
  glEnable(GL_BLEND);
  const GLenum modes[4][2] = {{GL_ONE, GL_ONE},
                              {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
                              {GL_ZERO, GL_SRC_COLOR},
                              {GL_DST_COLOR, GL_SRC_ALPHA}};
  for (int i = 0; i < 4; ++i) {
    // Over the lower band, whose red is 0.8, the strip's red of 0.5 and alpha of 0.4 give in turn
    // 1.3 clamped to 1, then 0.68, 0.4 and 0.72.
    glBlendFunc(modes[i][0], modes[i][1]);
    glColor4f(0.5f, 0.6f, 0.3f, 0.4f);
    const float x = -0.85f + 0.44f * float(i);
    FlatQuad(x, -0.5f, x + 0.36f, 0.5f, 0.0f);
  }
  glDisable(GL_BLEND);
  glColor3f(1.3f, -0.5f, 0.5f);  // GL clamps the colour to 0..1
  FlatQuad(-0.2f, 0.6f, 0.2f, 0.7f, 0.0f);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
}

void QuadStrips() {
  Reset();
  glDisable(GL_LIGHTING);
  // Each pair goes bottom then top while the strip moves right, which makes the quads clockwise;
  // with culling on they would vanish.
  glDisable(GL_CULL_FACE);
  glBegin(GL_QUAD_STRIP);
  for (int i = 0; i <= 8; ++i) {
    const float a = float(i) / 8.0f * Pi;
    glColor3f(0.5f + 0.5f * std::cos(a), float(i) / 8.0f, 0.5f);
    glVertex3f(-0.8f + 0.2f * float(i), 0.2f + 0.1f * std::sin(a * 2.0f), 0.0f);
    glColor3f(0.2f, 0.5f + 0.5f * std::sin(a), 1.0f - float(i) / 8.0f);
    glVertex3f(-0.8f + 0.2f * float(i), 0.6f, 0.0f);
  }
  glEnd();
  glEnable(GL_CULL_FACE);
  const GLuint texture = MipmappedTexture(32, 4, true, GL_LINEAR);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glColor3f(1.0f, 0.9f, 0.8f);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // A cover strip, as the sprites are drawn: bottom to top, left and right.
  glPushMatrix();
  glTranslatef(0.0f, -0.35f, 0.0f);
  glRotatef(25.0f, 0.0f, 0.0f, 1.0f);
  glBegin(GL_QUAD_STRIP);
  // Five pairs make four quads. Left before right, going up, is counter-clockwise, so culling can
  // stay on. halfWidth goes 0.45, 0.375, 0.3, 0.375, 0.45, and t falls from 1 at the bottom to 0
  // at the top.
  for (int i = 0; i <= 4; ++i) {
    const float v = -1.0f + 0.5f * float(i);
    const float halfWidth = 0.3f + 0.15f * std::fabs(v);
    glTexCoord2f(0.0f, 0.5f - 0.5f * v), glVertex3f(-halfWidth, 0.3f * v, 0.0f);
    glTexCoord2f(1.0f, 0.5f - 0.5f * v), glVertex3f(halfWidth, 0.3f * v, 0.0f);
  }
  glEnd();
  glPopMatrix();
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glDeleteTextures(1, &texture);
}

void WideLines(float weight) {
  Reset();
  glLineWidth(weight);
  glPointSize(weight);
  Material(kWhite, kGold, kWhite, 80.0f);
  glPushMatrix();
  glTranslatef(0.0f, 0.0f, 0.5f);
  glRotatef(-60.0f, 1.0f, 0.0f, 0.0f);
  for (int j = 0; j < 10; ++j) {
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i <= 30; ++i) {
      const float x = -1.0f + float(i) / 15.0f, y = -1.0f + float(j) / 5.0f;
      const float z = 0.1f * std::sin(3.0f * x + 2.0f * y);
      // The normal of z = 0.1 sin(3x + 2y) is (-dz/dx, -dz/dy, 1), with slopes of 0.3 cos and 0.2
      // cos. It is a little over unit length, at most about 1.06, and GL_NORMALIZE is off.
      glNormal3f(-0.3f * std::cos(3.0f * x + 2.0f * y), -0.2f * std::cos(3.0f * x + 2.0f * y), 1.0f);
      glVertex3f(x, y, z);
    }
    glEnd();
  }
  glPopMatrix();
  glDisable(GL_LIGHTING);
  glColor3f(0.9f, 0.9f, 0.2f);
  glBegin(GL_LINE_STRIP);
  // Seventeen points for sixteen segments: the last repeats the first, as a line strip does not
  // close itself.
  for (int i = 0; i <= 16; ++i) {
    const float a = float(i) / 16.0f * 2.0f * Pi;
    glVertex3f(0.55f + 0.2f * std::cos(a), 0.5f + 0.2f * std::sin(a), 0.5f);
  }
  glEnd();
  glBegin(GL_POINTS);
  for (int i = 0; i < 8; ++i) glVertex3f(-0.7f + 0.1f * float(i), 0.55f, 0.5f);
  glEnd();
  glEnable(GL_LIGHTING);
}

void ScissorAndAttribs() {
  Reset();
  glDisable(GL_LIGHTING);
  GLint viewport[4];
  // The viewport is the caller's; for 320 x 240 the box below is 240 x 180 at (40, 30).
  glGetIntegerv(GL_VIEWPORT, viewport);
  glEnable(GL_SCISSOR_TEST);
  glScissor(viewport[2] / 8, viewport[3] / 8, viewport[2] * 3 / 4, viewport[3] * 3 / 4);
  glClearColor(0.3f, 0.0f, 0.2f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // GL_SCISSOR_BIT covers both the box and the enable, so the pop undoes both changes.
  glPushAttrib(GL_SCISSOR_BIT);
  glScissor(0, 0, viewport[2] / 4, viewport[3] / 4);  // restored by the pop
  glDisable(GL_SCISSOR_TEST);
  glPopAttrib();
  // Drawn across the whole picture; the scissor cuts it.
  glColor3f(0.2f, 0.7f, 0.9f);
  FlatQuad(-1.0f, -0.15f, 1.0f, 0.15f, 0.0f);
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glColor3f(0.0f, 0.4f, 0.0f);
  FlatQuad(-0.1f, -0.9f, 0.1f, 0.9f, 0.0f);
  glPopAttrib();
  GLfloat colour[4];
  // Should read (0.2, 0.7, 0.9), the band's colour, since the pop put it back; the next quad is
  // then drawn in (0.2, 0.35, 0.9).
  glGetFloatv(GL_CURRENT_COLOR, colour);
  glColor3f(colour[0], colour[1] * 0.5f, colour[2]);
  // Depth: a near quad drawn with the depth mask off leaves the far one visible behind it.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_FALSE);
  FlatQuad(-0.7f, 0.3f, -0.2f, 0.6f, 0.2f);
  glDepthMask(GL_TRUE);
  glColor3f(0.9f, 0.5f, 0.1f);
  FlatQuad(-0.6f, 0.35f, 0.3f, 0.55f, -0.2f);
  glColor3f(0.5f, 0.9f, 0.1f);
  FlatQuad(0.2f, 0.3f, 0.7f, 0.6f, 0.2f);
  glColor3f(0.9f, 0.1f, 0.5f);
  FlatQuad(0.1f, 0.35f, 0.9f, 0.55f, -0.2f);  // behind the green one
}

void Matrices() {
  Reset();
  glDisable(GL_LIGHTING);
  glLoadIdentity();
  gluLookAt(1.2, 0.9, 1.6, 0.1, -0.05, 0.0, 0.1, 1.0, 0.0);
  // The corners of each face run counter-clockwise seen from outside, so culling removes the far
  // sides; a reversed row would open a hole.
  const float faces[6][4][3] = {
      {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
      {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
      {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}},
      {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
      {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},
      {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}};
  const float colours[6][3] = {{0.9f, 0.2f, 0.2f}, {0.2f, 0.9f, 0.2f}, {0.2f, 0.2f, 0.9f},
                               {0.9f, 0.9f, 0.2f}, {0.2f, 0.9f, 0.9f}, {0.9f, 0.2f, 0.9f}};
  for (int k = 0; k < 3; ++k) {
    glPushMatrix();
    // Vertices meet these calls in reverse: scaled, turned, then moved. For k = 2 the box stands
    // at (0.6, 0, -0.8), turned 50 degrees, with a half height of 0.35.
    glTranslatef(-0.6f + 0.6f * float(k), 0.0f, -0.4f * float(k));
    glRotatef(25.0f * float(k), 0.0f, 1.0f, 0.0f);
    glScalef(0.2f, 0.25f + 0.05f * float(k), 0.2f);
    glBegin(GL_QUADS);
    for (int f = 0; f < 6; ++f) {
      glColor3f(colours[f][0], colours[f][1], colours[f][2]);
      for (int v = 0; v < 4; ++v) glVertex3f(faces[f][v][0], faces[f][v][1], faces[f][v][2]);
    }
    glEnd();
    glPopMatrix();
  }
  // The projection's near plane cuts a quad that reaches behind the eye.
  glLoadIdentity();
  glColor3f(0.6f, 0.6f, 0.6f);
  glBegin(GL_QUADS);
  // These are eye coordinates, as the camera matrix is gone. The eye is at 0 looking along -z, so
  // the part from z = 1 to z = -0.1 is cut away.
  glVertex3f(-0.3f, -0.5f, 1.0f), glVertex3f(0.3f, -0.5f, 1.0f);
  glVertex3f(0.3f, -0.5f, -3.0f), glVertex3f(-0.3f, -0.5f, -3.0f);
  glEnd();
}

}  // namespace

// The native program makes file names from these names, so they must be unique and fit for a path.
// A scene is called without arguments, hence the lambdas that fix the line width.
const Scene Scenes[] = {
    {"lit_spheres", LitSpheres},
    {"flat_display_list", FlatDisplayList},
    {"fogged_grid", FoggedGrid},
    {"textured_modulate", TexturedModulate},
    {"textured_decal_clamp", TexturedDecal},
    {"blend_modes", BlendModes},
    {"quad_strips", QuadStrips},
    {"lines_1px", [] { WideLines(1.0f); }},
    {"lines_3px", [] { WideLines(3.0f); }},
    {"lines_2.25px", [] { WideLines(2.25f); }},  // the weight at 1080 lines: drawn 2 wide
    {"scissor_attribs", ScissorAndAttribs},
    {"matrices", Matrices},
};
const int SceneCount = sizeof(Scenes) / sizeof(Scenes[0]);

// The state the show asks the driver for, one line each: the two builds must
// answer the same.
std::string QueryReport() {
  // Sets values and reads them back, or asks for limits, adding lines in a fixed order so that two
  // reports can be compared as text. It needs a current context and leaves clear colour and fog
  // density changed; Reset sets both again.
  std::string report;
  char line[160];
  GLint value = 0;
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  std::vector<unsigned char> texels = Checker(16, 4, 3, false);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 16, 8, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
  GLint width = 0, height = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  std::snprintf(line, sizeof line, "texture level 0: %d x %d\n", width, height);
  report += line;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
  std::snprintf(line, sizeof line, "binding is the texture: %d\n", GLuint(value) == texture);
  report += line;
  // Drains errors raised so far, so that the one printed below belongs to the read-back.
  while (glGetError() != GL_NO_ERROR) {
  }
  std::vector<unsigned char> rgba(16 * 8 * 4 + 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  unsigned sum = 0;
  // Unsigned arithmetic wraps by definition, so equal bytes give an equal hash in both builds;
  // multiplying by 31 makes it depend on their order.
  for (std::size_t i = 0; i < 16 * 8 * 4; ++i) sum = sum * 31u + rgba[i];
  std::snprintf(line, sizeof line, "texels read back: error %#x, hash %08x, alpha %d\n",
                glGetError(), sum, rgba[3]);
  report += line;
  glDeleteTextures(1, &texture);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glGetIntegerv(GL_PACK_ALIGNMENT, &value);
  std::snprintf(line, sizeof line, "pack alignment %d\n", value);
  report += line;
  glFogf(GL_FOG_DENSITY, 0.45f);
  GLfloat density = 0.0f;
  glGetFloatv(GL_FOG_DENSITY, &density);
  std::snprintf(line, sizeof line, "fog density %.2f\n", double(density));
  report += line;
  glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  std::snprintf(line, sizeof line, "clear colour %.2f %.2f %.2f %.2f\n", double(clear[0]),
                double(clear[1]), double(clear[2]), double(clear[3]));
  report += line;
  GLint dims[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
  // Limits differ between drivers, so the report gives a yes or no instead of the size.
  std::snprintf(line, sizeof line, "viewport dims at least 2048: %d\n", dims[0] >= 2048 && dims[1] >= 2048);
  report += line;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
  std::snprintf(line, sizeof line, "texture size at least 1024: %d\n", value >= 1024);
  report += line;
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  std::snprintf(line, sizeof line, "extension string present: %d, paletted: %d\n",
                extensions != nullptr,
                extensions != nullptr && std::strstr(extensions, "GL_EXT_paletted_texture") != nullptr);
  report += line;
  glPushAttrib(GL_SCISSOR_BIT);
  glEnable(GL_SCISSOR_TEST);
  glScissor(1, 2, 3, 4);
  glPopAttrib();
  GLint box[4];
  glGetIntegerv(GL_SCISSOR_BOX, box);
  std::snprintf(line, sizeof line, "scissor after pop: %d, %d %d %d %d\n",
                glIsEnabled(GL_SCISSOR_TEST), box[0], box[1], box[2], box[3]);
  report += line;
  // Read-back in each layout the show's capture asks for, packed and aligned.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  const GLenum formats[3] = {GL_RGB, GL_RGBA, GL_BGRA};
  for (GLenum format : formats)
    for (GLint alignment : {1, 4, 8}) {
      // Large enough for the biggest case: 5 RGBA pixels are 20 bytes, padded to 24 at alignment
      // 8, and 3 rows make 72 of the 112. Filling with 7 makes the padding and unused bytes known,
      // so a stray write changes the hash.
      unsigned char pixels[3 * 8 * 4 + 16];
      std::memset(pixels, 7, sizeof pixels);
      glPixelStorei(GL_PACK_ALIGNMENT, alignment);
      glReadPixels(2, 3, 5, 3, format, GL_UNSIGNED_BYTE, pixels);
      unsigned hash = 0;
      for (unsigned char byte : pixels) hash = hash * 31u + byte;
      std::snprintf(line, sizeof line, "read-back %#x at alignment %d: %02x %02x %02x, hash %08x\n",
                    format, alignment, pixels[0], pixels[1], pixels[2], hash);
      report += line;
    }
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPopMatrix();  // one too many
  // The matrix stack holds just its base here, so the pop raises a stack underflow. glGetError
  // clears what it returns, so the second call should give 0.
  const GLenum first = glGetError();
  const GLenum second = glGetError();
  std::snprintf(line, sizeof line, "underflow %#x, then %#x\n", first, second);
  report += line;
  return report;
}
