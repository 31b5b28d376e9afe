#pragma once
// 4 x 4 matrices in GL's layout (column-major, m[column * 4 + row]) built
// with the formulas of the GL 1.1 and GLU reference pages, so that tests can
// say what matrix a chain of glTranslatef, glRotatef, glScalef and gluLookAt
// calls should leave without asking GL.
#include <array>
#include <cmath>

using Matrix4 = std::array<float, 16>;

inline Matrix4 Identity4() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// a x b, as glMultMatrix (b) does to a current matrix a.
inline Matrix4 operator*(const Matrix4& a, const Matrix4& b) {
  Matrix4 r{};
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += double(a[k * 4 + row]) * b[column * 4 + k];
      r[column * 4 + row] = static_cast<float>(sum);
    }
  }
  return r;
}

inline Matrix4 Translation4(float x, float y, float z) {
  Matrix4 m = Identity4();
  m[12] = x;
  m[13] = y;
  m[14] = z;
  return m;
}

inline Matrix4 Scaling4(float x, float y, float z) {
  Matrix4 m = Identity4();
  m[0] = x;
  m[5] = y;
  m[10] = z;
  return m;
}

// glRotatef: `degrees` about the axis (x, y, z), which is normalised first.
inline Matrix4 Rotation4(float degrees, float x, float y, float z) {
  const double length = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
  const double ux = x / length, uy = y / length, uz = z / length;
  const double a = degrees * 3.14159265358979323846 / 180.0;
  const double c = std::cos(a), s = std::sin(a), t = 1.0 - c;
  Matrix4 m = Identity4();
  m[0] = float(ux * ux * t + c);
  m[1] = float(uy * ux * t + uz * s);
  m[2] = float(ux * uz * t - uy * s);
  m[4] = float(ux * uy * t - uz * s);
  m[5] = float(uy * uy * t + c);
  m[6] = float(uy * uz * t + ux * s);
  m[8] = float(ux * uz * t + uy * s);
  m[9] = float(uy * uz * t - ux * s);
  m[10] = float(uz * uz * t + c);
  return m;
}

// gluLookAt: f = normalise (centre - eye), s = normalise (f x up),
// u = s x f; rows s, u, -f, then a translation by -eye.
inline Matrix4 LookAt4(double ex, double ey, double ez, double cx, double cy, double cz, double upx,
                       double upy, double upz) {
  double f[3] = {cx - ex, cy - ey, cz - ez};
  const double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  for (double& v : f) v /= fl;
  double s[3] = {f[1] * upz - f[2] * upy, f[2] * upx - f[0] * upz, f[0] * upy - f[1] * upx};
  const double sl = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  for (double& v : s) v /= sl;
  const double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
  Matrix4 m = Identity4();
  for (int i = 0; i < 3; ++i) {
    m[i * 4 + 0] = float(s[i]);
    m[i * 4 + 1] = float(u[i]);
    m[i * 4 + 2] = float(-f[i]);
  }
  return m * Translation4(float(-ex), float(-ey), float(-ez));
}

// The Timeline's camera: eye (0, 0, 2), looking at the origin, y up.
inline Matrix4 ShowView4() { return LookAt4(0, 0, 2, 0, 0, 0, 0, 1, 0); }

struct Point3 {
  float x, y, z;
};

// m x (p, 1), the w component dropped (the matrices here are affine).
inline Point3 Apply4(const Matrix4& m, Point3 p) {
  return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

inline float LargestDifference(const Matrix4& a, const Matrix4& b) {
  float largest = 0.0f;
  for (int i = 0; i < 16; ++i) largest = std::fmax(largest, std::fabs(a[i] - b[i]));
  return largest;
}
