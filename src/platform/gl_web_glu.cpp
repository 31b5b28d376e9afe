// The GLU matrices the show uses, as GLU 1.3 defines them.
//   gluPerspective: f = cot(fovy / 2),
//     | f/aspect 0  0                        0                      |
//     | 0        f  0                        0                      |
//     | 0        0  (far+near)/(near-far)    2 far near/(near-far)  |
//     | 0        0  -1                       0                      |
//   gluLookAt: f = normalise(centre - eye), s = normalise(f x normalise(up)),
//     u = s x f; rows s, u, -f, then a translation by -eye.

#include <cmath>

#include "platform/gl_web_internal.h"

using namespace gl_web;

namespace {

void Normalise(double v[3]) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length > 0.0) v[0] /= length, v[1] /= length, v[2] /= length;
}

void Cross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

extern "C" {

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
  const double radians = fovy / 2.0 * 3.14159265358979323846 / 180.0;
  const double sine = std::sin(radians);
  const double depth = zFar - zNear;
  if (depth == 0.0 || sine == 0.0 || aspect == 0.0) return;  // GLU leaves the matrix as it is
  const double f = std::cos(radians) / sine;
  GLdouble m[16] = {};
  m[0] = f / aspect;
  m[5] = f;
  m[10] = -(zFar + zNear) / depth;
  m[11] = -1.0;
  m[14] = -2.0 * zNear * zFar / depth;
  glMultMatrixd(m);
}

void gluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centreX, GLdouble centreY,
               GLdouble centreZ, GLdouble upX, GLdouble upY, GLdouble upZ) {
  double f[3] = {centreX - eyeX, centreY - eyeY, centreZ - eyeZ};
  double up[3] = {upX, upY, upZ};
  Normalise(f);
  Normalise(up);
  double s[3], u[3];
  Cross(f, up, s);
  Normalise(s);
  Cross(s, f, u);
  GLdouble m[16] = {};
  m[0] = s[0], m[4] = s[1], m[8] = s[2];
  m[1] = u[0], m[5] = u[1], m[9] = u[2];
  m[2] = -f[0], m[6] = -f[1], m[10] = -f[2];
  m[15] = 1.0;
  glMultMatrixd(m);
  glTranslated(-eyeX, -eyeY, -eyeZ);
}

void gluOrtho2D(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top) {
  glOrtho(left, right, bottom, top, -1.0, 1.0);
}

}  // extern "C"
