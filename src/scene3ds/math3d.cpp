// Vector, matrix and quaternion arithmetic of the scene library.
//
// Results are computed into locals and stored at the end so that outputs may
// alias inputs. Transcendental functions run in double precision and are
// rounded once when stored; the approximate square root is computed in
// single precision, as its bit pattern trick requires.
#include "scene3ds/math3d.h"

#include <cmath>
#include <cstring>

namespace {

// Limit of atan(d / w) as w falls to 0 from above. Both logarithms use it when the divisor is
// exactly 0.
constexpr float kHalfPi = 1.5707964f;
constexpr double kSlerpPi = 3.14159265359;

// memcpy moves the bits without the undefined behaviour of reading a float through an integer
// pointer.
std::int32_t FloatBits(float f) {
  std::int32_t i;
  std::memcpy(&i, &f, sizeof i);
  return i;
}

float BitsFloat(std::int32_t i) {
  float f;
  std::memcpy(&f, &i, sizeof f);
  return f;
}

}  // namespace

// An initial guess from the exponent bits, one refinement with the tuned
// constants 1.47/0.47 (folded to a positive value), then one Newton step.
float FastInvSqrt(float x) {
  // Subtracting and halving the bits negates and halves the exponent. For x = 4 the bits are
  // 0x40800000, diff is 0x7E000000 and the guess 0x3F000000, which is 0.5. The subtraction is
  // unsigned because it may wrap past the signed range.
  const std::uint32_t diff = 0xBE800000u - static_cast<std::uint32_t>(FloatBits(x));
  const std::int32_t guess = static_cast<std::int32_t>(diff) >> 1;
  const float y0 = BitsFloat(guess);
  float y1 = y0 * (1.47f - 0.47f * x * y0 * y0);
  // For x <= 0.25 diff has its top bit set, and the signed shift keeps it, so the guess is
  // negative: x = 0.25 starts at -2. The refinement uses y0 squared, so only the sign needs
  // removing.
  y1 = std::fabs(y1);
  return 0.5f * y1 * (3.0f - x * y1 * y1);
}

// At x = 0 the inverse root is huge but finite, so the product is 0 and not NaN.
float FastSqrt(float x) { return x * FastInvSqrt(x); }

void Vector3Zero(Vector3* v) { *v = Vector3{0.0f, 0.0f, 0.0f}; }

void Vector3Copy(const Vector3* src, Vector3* dst) { *dst = *src; }

void Vector3Add(const Vector3* a, const Vector3* b, Vector3* out) {
  *out = Vector3{a->x + b->x, a->y + b->y, a->z + b->z};
}

void Vector3Sub(const Vector3* a, const Vector3* b, Vector3* out) {
  *out = Vector3{a->x - b->x, a->y - b->y, a->z - b->z};
}

void Vector3Mul(const Vector3* a, const Vector3* b, Vector3* out) {
  *out = Vector3{a->x * b->x, a->y * b->y, a->z * b->z};
}

void Vector3Scale(const Vector3* v, float s, Vector3* out) {
  *out = Vector3{v->x * s, v->y * s, v->z * s};
}

float Vector3Length(const Vector3* v) {
  const float length = FastSqrt(v->x * v->x + v->y * v->y + v->z * v->z);
  // The substitute 1 lets callers divide by the length without a test, so a result of 1 does not
  // prove a unit vector.
  return length == 0.0f ? 1.0f : length;
}

void Vector3Cross(const Vector3* a, const Vector3* b, Vector3* out) {
  // Each component is stored at once while later lines still read a and b, hence the need for a
  // separate out.
  out->x = a->y * b->z - a->z * b->y;
  out->y = a->z * b->x - a->x * b->z;
  out->z = a->x * b->y - a->y * b->x;
}

// t is not clamped: values outside 0 to 1 extrapolate along the line through a and b.
void Vector3Lerp(const Vector3* a, const Vector3* b, float t, Vector3* out) {
  *out = Vector3{a->x + (b->x - a->x) * t, a->y + (b->y - a->y) * t, a->z + (b->z - a->z) * t};
}

void Vector3Normalize(const Vector3* v, Vector3* out) {
  Vector3Scale(v, 1.0f / Vector3Length(v), out);
}

void Matrix3x4Zero(Matrix3x4* m) {
  for (float& e : m->m) e = 0.0f;
}

void Matrix3x4Identity(Matrix3x4* m) {
  Matrix3x4Zero(m);
  m->m[0] = m->m[5] = m->m[10] = 1.0f;
}

void Matrix3x4Copy(const Matrix3x4* src, Matrix3x4* dst) { *dst = *src; }

void Matrix3x4Mul(const Matrix3x4* a, const Matrix3x4* b, Matrix3x4* out) {
  Matrix3x4 r;
  for (int row = 0; row < 3; ++row) {
    const float* ar = &a->m[4 * row];
    for (int col = 0; col < 3; ++col) {
      r.m[4 * row + col] = ar[0] * b->m[col] + ar[1] * b->m[4 + col] + ar[2] * b->m[8 + col];
    }
    // The missing fourth row counts as 0 0 0 1, so a's own translation is added in this column
    // only.
    r.m[4 * row + 3] = ar[0] * b->m[3] + ar[1] * b->m[7] + ar[2] * b->m[11] + ar[3];
  }
  *out = r;
}

// With mutually perpendicular rows, the transpose of the resulting 3x3 part is the inverse of the
// input's. A row (0, 2, 0) has s = 4 and becomes (0, 0.5, 0).
int32_t Matrix3x4InvertAxes(const Matrix3x4* m, Matrix3x4* out) {
  Matrix3x4 r;
  for (int row = 0; row < 3; ++row) {
    const float* mr = &m->m[4 * row];
    const float s = mr[0] * mr[0] + mr[1] * mr[1] + mr[2] * mr[2];
    if (s == 0.0f) {
      // This overwrites out even on failure, so a caller working in place loses its input matrix.
      Matrix3x4Identity(out);
      return 13;
    }
    for (int col = 0; col < 3; ++col) r.m[4 * row + col] = mr[col] / s;
    r.m[4 * row + 3] = mr[3];
  }
  *out = r;
  return 0;
}

int32_t Matrix3x4NormalizeRows(const Matrix3x4* m, Matrix3x4* out) {
  Matrix3x4 r;
  for (int row = 0; row < 3; ++row) {
    const float* mr = &m->m[4 * row];
    const float l = std::sqrt(mr[0] * mr[0] + mr[1] * mr[1] + mr[2] * mr[2]);
    // A row (3, 0, 4) has l = 5 and becomes (0.6, 0, 0.8); factor 1 keeps a zero row from turning
    // into NaN.
    const float factor = l == 0.0f ? 1.0f : 1.0f / l;
    for (int col = 0; col < 3; ++col) r.m[4 * row + col] = mr[col] * factor;
    r.m[4 * row + 3] = mr[3];
  }
  *out = r;
  return 0;
}

void Matrix3x4Scale(const Vector3* s, Matrix3x4* out) {
  Matrix3x4Identity(out);
  out->m[0] = s->x;
  out->m[5] = s->y;
  out->m[10] = s->z;
}

void Matrix3x4TransformPoint(const Matrix3x4* m, const Vector3* v, Vector3* out) {
  const float* e = m->m;
  *out = Vector3{e[0] * v->x + e[1] * v->y + e[2] * v->z + e[3],
                 e[4] * v->x + e[5] * v->y + e[6] * v->z + e[7],
                 e[8] * v->x + e[9] * v->y + e[10] * v->z + e[11]};
}

// Leaves out the translation, as suits directions and offsets; positions need
// Matrix3x4TransformPoint.
void Matrix3x4TransformVector(const Matrix3x4* m, const Vector3* v, Vector3* out) {
  const float* e = m->m;
  *out = Vector3{e[0] * v->x + e[1] * v->y + e[2] * v->z,
                 e[4] * v->x + e[5] * v->y + e[6] * v->z,
                 e[8] * v->x + e[9] * v->y + e[10] * v->z};
}

void QuaternionIdentity(Quaternion* q) { *q = Quaternion{1.0f, 0.0f, 0.0f, 0.0f}; }

void QuaternionZero(Quaternion* q) { *q = Quaternion{0.0f, 0.0f, 0.0f, 0.0f}; }

void QuaternionCopy(const Quaternion* src, Quaternion* dst) { *dst = *src; }

// The axis is used as given, so it must have unit length for the result to be a unit quaternion.
void QuaternionFromAngleAxis(float angle, float x, float y, float z, Quaternion* out) {
  const float h = angle * 0.5f;
  const float s = static_cast<float>(std::sin(static_cast<double>(h)));
  *out = Quaternion{static_cast<float>(std::cos(static_cast<double>(h))), s * x, s * y, s * z};
}

void QuaternionToAngleAxis(const Quaternion* q, float* angle, float* x, float* y, float* z) {
  Quaternion n;
  QuaternionNormalize(q, &n);
  // A zero norm makes the scale infinite, and 0 times infinity is NaN, which this test catches.
  if (!std::isfinite(n.w) || !std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z)) {
    // The zero quaternion of a mesh that no rotation track drives.
    *angle = *x = *y = *z = 0.0f;
    return;
  }
  double c = n.w;
  // The approximate norm can be slightly low, which leaves n.w slightly above 1 in magnitude; acos
  // would then return NaN.
  if (c > 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  const double theta = std::acos(c);
  const double s = std::sin(theta);
  float ax = 0.0f, ay = 0.0f, az = 0.0f;
  // Near a zero or full turn the sine vanishes and the axis is undefined, so it stays (0, 0, 0)
  // while the angle is still reported.
  if (std::fabs(s) > 1e-6) {
    const float inv = static_cast<float>(1.0 / s);
    ax = n.x * inv;
    ay = n.y * inv;
    az = n.z * inv;
  }
  *angle = static_cast<float>(2.0 * theta);
  *x = ax;
  *y = ay;
  *z = az;
}

// As rotations, the product applies b first, then a.
void QuaternionMul(const Quaternion* a, const Quaternion* b, Quaternion* out) {
  *out = Quaternion{a->w * b->w - a->x * b->x - a->y * b->y - a->z * b->z,
                    a->w * b->x + a->x * b->w + a->y * b->z - a->z * b->y,
                    a->w * b->y + a->y * b->w + a->z * b->x - a->x * b->z,
                    a->w * b->z + a->z * b->w + a->x * b->y - a->y * b->x};
}

float QuaternionNorm(const Quaternion* q) {
  return FastSqrt(q->w * q->w + q->x * q->x + q->y * q->y + q->z * q->z);
}

float QuaternionDot(const Quaternion* a, const Quaternion* b) {
  return a->w * b->w + a->x * b->x + a->y * b->y + a->z * b->z;
}

// Dividing by both norms means neither input has to be of unit length.
float QuaternionCosAngle(const Quaternion* a, const Quaternion* b) {
  return QuaternionDot(a, b) * (1.0f / (QuaternionNorm(a) * QuaternionNorm(b)));
}

void QuaternionScale(const Quaternion* q, float s, Quaternion* out) {
  *out = Quaternion{q->w * s, q->x * s, q->y * s, q->z * s};
}

void QuaternionNormalize(const Quaternion* q, Quaternion* out) {
  QuaternionScale(q, 1.0f / QuaternionNorm(q), out);
}

void QuaternionInverse(const Quaternion* q, Quaternion* out) {
  const float m = q->w * q->w + q->x * q->x + q->y * q->y + q->z * q->z;
  // Dividing by the squared norm gives the true inverse for other lengths too: (2, 0, 0, 0)
  // becomes (0.5, 0, 0, 0), where QuaternionConjugateUnit gives (1, 0, 0, 0).
  const float f = m == 1.0f ? 1.0f : 1.0f / m;
  *out = Quaternion{f * q->w, -f * q->x, -f * q->y, -f * q->z};
}

void QuaternionConjugateUnit(const Quaternion* q, Quaternion* out) {
  Quaternion n;
  QuaternionNormalize(q, &n);
  *out = Quaternion{n.w, -n.x, -n.y, -n.z};
}

// Ignores q->w. The vector part is the axis times half the rotation angle.
void QuaternionExp(const Quaternion* q, Quaternion* out) {
  const float theta = FastSqrt(q->x * q->x + q->y * q->y + q->z * q->z);
  // sin(theta) / theta tends to 1, so a zero vector part yields the identity.
  const float k = theta > 0.0f ? static_cast<float>(std::sin(static_cast<double>(theta)) / theta) : 1.0f;
  *out = Quaternion{static_cast<float>(std::cos(static_cast<double>(theta))), k * q->x, k * q->y,
                    k * q->z};
}

void QuaternionLogAxis(const Quaternion* q, Quaternion* out) {
  const float d = FastSqrt(q->x * q->x + q->y * q->y + q->z * q->z);
  const float f = q->w == 0.0f ? kHalfPi : static_cast<float>(std::atan(static_cast<double>(d / q->w)));
  *out = Quaternion{0.0f, f * q->x, f * q->y, f * q->z};
}

void QuaternionLogRelative(const Quaternion* a, const Quaternion* b, Quaternion* out) {
  Quaternion inv, r;
  QuaternionInverse(a, &inv);
  QuaternionMul(&inv, b, &r);
  // For unit inputs f is the sine and g the cosine of half the angle from a to b. With a the
  // identity and b a quarter turn about x, both are about 0.707, atan gives 0.785, and the result
  // is (0, 0.785, 0, 0).
  const float f = FastSqrt(r.x * r.x + r.y * r.y + r.z * r.z);
  const float g = QuaternionCosAngle(a, b);
  float h = g == 0.0f ? kHalfPi : static_cast<float>(std::atan(static_cast<double>(f / g)));
  // When f is 0 the vector part of r is zero as well, so skipping the division still gives a zero
  // result.
  if (f != 0.0f) h = h / f;
  *out = Quaternion{0.0f, h * r.x, h * r.y, h * r.z};
}

namespace {

// Slerp weights for angle theta = acos(c) and parameter t with `spin` extra
// half turns: w_a = sin(theta - phi) / sin(theta), w_b = sin(phi) / sin(theta).
void SlerpWeights(float c, float spin, float t, float* wa, float* wb) {
  const double theta = std::acos(static_cast<double>(c));
  // s is a divisor below, so callers must keep c away from 1 and -1.
  const double s = std::sin(theta);
  // With c = 0, spin 0 and t = 0.5, phi is a quarter of pi and both weights are about 0.707. With
  // spin 1 and t = 1 the weights are about 0 and -1, ending at -b, which is the same rotation as
  // b.
  const double phi = (theta + spin * kSlerpPi) * t;
  *wa = static_cast<float>(std::sin(theta - phi) / s);
  *wb = static_cast<float>(std::sin(phi) / s);
}

void Blend(const Quaternion* a, float wa, const Quaternion* b, float wb, Quaternion* out) {
  *out = Quaternion{wa * a->w + wb * b->w, wa * a->x + wb * b->x, wa * a->y + wb * b->y,
                    wa * a->z + wb * b->z};
}

}  // namespace

void QuaternionSlerpShortest(const Quaternion* a, const Quaternion* b, float spin, float t,
                             Quaternion* out) {
  float c = QuaternionDot(a, b);
  float sign = 1.0f;
  // b and -b are the same rotation; a negative dot product means -b is nearer, so its weight is
  // negated below.
  if (c < 0.0f) {
    c = -c;
    sign = -1.0f;
  }
  float wa, wb;
  // Also catches a c rounded above 1, which acos would reject. This branch blends linearly and
  // ignores spin.
  if (1.0f - c < 1e-6f) {
    wa = 1.0f - t;
    wb = t;
  } else {
    SlerpWeights(c, spin, t, &wa, &wb);
  }
  Blend(a, wa, b, wb * sign, out);
}

// Keeps the sign of b, so the path may take the long way round when the dot product is negative.
void QuaternionSlerpSpin(const Quaternion* a, const Quaternion* b, float spin, float t,
                         Quaternion* out) {
  const float c = QuaternionDot(a, b);
  float wa, wb;
  // The sine is zero at both c = 1 and c = -1, hence the absolute value.
  if (1.0f - std::fabs(c) < 1e-6f) {
    wa = 1.0f - t;
    wb = t;
  } else {
    SlerpWeights(c, spin, t, &wa, &wb);
  }
  Blend(a, wa, b, wb, out);
}

// Built for column vectors: a quarter turn about z (w = z = 0.707) gives e[1] = -1 and e[4] = 1,
// taking x to y. The translation is set to zero, so a caller must fill it in afterwards. The zero
// quaternion gives the identity.
void QuaternionToMatrix(const Quaternion* q, Matrix3x4* out) {
  const float w = q->w, x = q->x, y = q->y, z = q->z;
  float* e = out->m;
  e[0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
  e[1] = 2.0f * x * y - 2.0f * w * z;
  e[2] = 2.0f * x * z + 2.0f * w * y;
  e[3] = 0.0f;
  e[4] = 2.0f * x * y + 2.0f * w * z;
  e[5] = 1.0f - 2.0f * x * x - 2.0f * z * z;
  e[6] = 2.0f * y * z - 2.0f * w * x;
  e[7] = 0.0f;
  e[8] = 2.0f * x * z - 2.0f * w * y;
  e[9] = 2.0f * y * z + 2.0f * w * x;
  e[10] = 1.0f - 2.0f * x * x - 2.0f * y * y;
  e[11] = 0.0f;
}
