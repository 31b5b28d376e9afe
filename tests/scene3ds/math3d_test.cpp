// Vector, matrix and quaternion arithmetic: the approximate square root,
// aliasing of outputs, the axis inverse and the two slerps.
#include <gtest/gtest.h>

#include <cmath>

#include "scene3ds/math3d.h"

namespace {

// The components go in the order w, x, y, z. A tolerance of 0 asks for equality, under which -0
// and 0 still match.
void ExpectQuat(const Quaternion& q, float w, float x, float y, float z, float tol = 1e-5f) {
  EXPECT_NEAR(q.w, w, tol);
  EXPECT_NEAR(q.x, x, tol);
  EXPECT_NEAR(q.y, y, tol);
  EXPECT_NEAR(q.z, z, tol);
}

// The root is approximate but exact at powers of four. Between them it may fall short, by up to
// 5.7e-5 of the value: the root of 2 comes out as about 1.414208 instead of 1.414214.
TEST(FastSqrt, ExactAtPowersOfFourAndNeverAbove) {
  EXPECT_EQ(FastSqrt(0.0f), 0.0f);
  EXPECT_EQ(FastSqrt(1.0f), 1.0f);
  EXPECT_EQ(FastSqrt(4.0f), 2.0f);
  EXPECT_EQ(FastSqrt(16.0f), 4.0f);
  EXPECT_EQ(FastSqrt(1024.0f), 32.0f);
  EXPECT_NEAR(FastSqrt(2.0f), 1.414208f, 2e-6f);
  EXPECT_LT(FastSqrt(2.0f), std::sqrt(2.0f));
  EXPECT_LT(FastSqrt(9.0f), 3.0f);
  // Steps of 1.37 take about 44 samples across six decades and land at varied places between the
  // powers of four. The upper bound leaves 1e-7 for float rounding, so a result above the true
  // root by more than that fails.
  for (float x = 0.001f; x < 1000.0f; x *= 1.37f) {
    const double exact = std::sqrt(static_cast<double>(x));
    const double got = FastSqrt(x);
    EXPECT_LE(got, exact * (1 + 1e-7)) << x;
    EXPECT_GT(got, exact * (1 - 5.7e-5)) << x;
  }
}

// Length 1 for the zero vector keeps a division by the length harmless: 0 / 1 is 0, where 0 / 0
// would give NaN.
TEST(Vector3, ZeroVectorHasLengthOneAndNormalisesToZero) {
  const Vector3 zero{0, 0, 0};
  EXPECT_EQ(Vector3Length(&zero), 1.0f);
  Vector3 n;
  Vector3Normalize(&zero, &n);
  EXPECT_EQ(n.x, 0.0f);
  EXPECT_EQ(n.y, 0.0f);
  EXPECT_EQ(n.z, 0.0f);
  const Vector3 a{1, 0, 0}, b{0, 1, 0};
  Vector3 c;
  Vector3Cross(&a, &b, &c);
  EXPECT_EQ(c.z, 1.0f);
  Vector3 lerp;
  // A quarter of the way from p to q: 10 + 0.25 * 10 = 12.5 for y and -4 + 0.25 * 8 = -2 for z.
  const Vector3 p{0, 10, -4}, q{10, 20, 4};
  Vector3Lerp(&p, &q, 0.25f, &lerp);
  EXPECT_FLOAT_EQ(lerp.x, 2.5f);
  EXPECT_FLOAT_EQ(lerp.y, 12.5f);
  EXPECT_FLOAT_EQ(lerp.z, -2.0f);
}

// Twelve floats form three rows, each with three rotation terms and then the translation. Writing
// the product into an input must not disturb elements still to be read.
TEST(Matrix3x4, MulIntoAnInputMatchesSeparateOutput) {
  Matrix3x4 a{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
  const Matrix3x4 b{{0, 1, 0, 5, -1, 0, 0, 6, 0, 0, 2, 7}};
  Matrix3x4 separate;
  Matrix3x4Mul(&a, &b, &separate);
  // This call overwrites a, so the separate product has to be taken before it.
  Matrix3x4Mul(&a, &b, &a);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(a.m[i], separate.m[i]) << i;
  // out.t = a.R * b.t + a.t for the first row: 1*5 + 2*6 + 3*7 + 4.
  EXPECT_EQ(separate.m[3], 42.0f);
}

// Row (2, 0, 0) has squared length 4 and becomes (0.5, 0, 0); row (0, 4, 0) is divided by 16 and
// becomes (0, 0.25, 0). The translation 7, 8, 9 passes through unchanged.
TEST(Matrix3x4, InvertAxesDividesRowsBySquaredLength) {
  const Matrix3x4 m{{2, 0, 0, 7, 0, 4, 0, 8, 0, 0, 1, 9}};
  Matrix3x4 out;
  EXPECT_EQ(Matrix3x4InvertAxes(&m, &out), 0);
  const float expected[12] = {0.5f, 0, 0, 7, 0, 0.25f, 0, 8, 0, 0, 1, 9};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(out.m[i], expected[i]) << i;

  // A zero row has no inverse. The call then reports 13 and still writes its output, replacing the
  // earlier result with the identity.
  const Matrix3x4 zeroRow{{2, 0, 0, 7, 0, 0, 0, 8, 0, 0, 1, 9}};
  EXPECT_EQ(Matrix3x4InvertAxes(&zeroRow, &out), 13);
  Matrix3x4 identity;
  Matrix3x4Identity(&identity);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(out.m[i], identity.m[i]) << i;
}

// Row (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8). A zero row stays zero and is no error
// here, unlike in the axis inverse.
TEST(Matrix3x4, NormalizeRowsKeepsZeroRowsAndTranslation) {
  const Matrix3x4 m{{3, 0, 4, 1, 0, 0, 0, 2, 0, -2, 0, 3}};
  Matrix3x4 out;
  EXPECT_EQ(Matrix3x4NormalizeRows(&m, &out), 0);
  const float expected[12] = {0.6f, 0, 0.8f, 1, 0, 0, 0, 2, 0, -1, 0, 3};
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(out.m[i], expected[i]) << i;
}

// The inverse is the conjugate divided by the squared norm: for (2, 0, 0, 0) that is 2 / 4 = 0.5.
// For a unit quaternion the divisor is 1 and the conjugate remains.
TEST(Quaternion, ScaleInverseAndConjugate) {
  const Quaternion q{1, 2, 3, 4};
  Quaternion s;
  QuaternionScale(&q, 2.0f, &s);
  ExpectQuat(s, 2, 4, 6, 8, 0);
  const Quaternion two{2, 0, 0, 0};
  Quaternion inv;
  QuaternionInverse(&two, &inv);
  ExpectQuat(inv, 0.5f, 0, 0, 0, 0);
  const Quaternion unit{0.6f, 0.0f, 0.8f, 0.0f};
  QuaternionInverse(&unit, &inv);
  ExpectQuat(inv, 0.6f, -0.0f, -0.8f, -0.0f, 1e-7f);
}

TEST(Quaternion, AngleAxisRoundTrip) {
  float angle, x, y, z;
  const Quaternion identity{1, 0, 0, 0};
  QuaternionToAngleAxis(&identity, &angle, &x, &y, &z);
  EXPECT_EQ(angle, 0.0f);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 0.0f);
  EXPECT_EQ(z, 0.0f);
  // A quaternion holds half the angle, so cos 0.5 and sin 0.5 stand for a turn of 1 radian about
  // x.
  const Quaternion half{std::cos(0.5f), std::sin(0.5f), 0, 0};
  QuaternionToAngleAxis(&half, &angle, &x, &y, &z);
  EXPECT_NEAR(angle, 1.0f, 1e-4f);
  EXPECT_NEAR(x, 1.0f, 1e-4f);
  // The angles stay below a full turn, where the angle read back is the one put in. The axis (1,
  // 2, 3) / sqrt(14) has unit length.
  for (float a = 0.1f; a < 6.2f; a += 0.37f) {
    const float n = 1.0f / std::sqrt(14.0f);
    Quaternion q;
    QuaternionFromAngleAxis(a, n, 2 * n, 3 * n, &q);
    QuaternionToAngleAxis(&q, &angle, &x, &y, &z);
    EXPECT_NEAR(angle, a, 2e-3f) << a;
    EXPECT_NEAR(x, n, 2e-3f) << a;
    EXPECT_NEAR(z, 3 * n, 2e-3f) << a;
  }
}

TEST(Quaternion, ZeroQuaternionGivesAngleZero) {
  // The rotation of a mesh that no rotation track drives.
  const Quaternion zero{0, 0, 0, 0};
  // Starting from 7 shows that the outputs are really written and not just left at zero.
  float angle = 7, x = 7, y = 7, z = 7;
  QuaternionToAngleAxis(&zero, &angle, &x, &y, &z);
  EXPECT_EQ(angle, 0.0f);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 0.0f);
  EXPECT_EQ(z, 0.0f);
}

// The order of the factors matters: i * j is k, while j * i is -k.
TEST(Quaternion, HamiltonProduct) {
  const Quaternion i{0, 1, 0, 0}, j{0, 0, 1, 0};
  Quaternion k;
  QuaternionMul(&i, &j, &k);
  ExpectQuat(k, 0, 0, 0, 1, 0);
  QuaternionMul(&j, &i, &k);
  ExpectQuat(k, 0, 0, 0, -1, 0);
}

// Opposite quaternions stand for the same rotation. The shortest slerp turns the second one round
// and so stays at a for every t. The spinning one keeps the sign and blends straight through: at t
// = 0.3 it gives 0.4 * a, and at 0.5 the zero quaternion.
TEST(Quaternion, SlerpOfOppositeQuaternions) {
  const Quaternion a{0.6f, 0.8f, 0, 0};
  const Quaternion minusA{-0.6f, -0.8f, 0, 0};
  for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
    Quaternion out;
    QuaternionSlerpShortest(&a, &minusA, 0, t, &out);
    ExpectQuat(out, a.w, a.x, 0, 0);
    QuaternionSlerpSpin(&a, &minusA, 0, t, &out);
    ExpectQuat(out, (1 - 2 * t) * a.w, (1 - 2 * t) * a.x, 0, 0);
  }
}

// b on the other hemisphere from a (their dot product negative): the
// shortest slerp flips b's weight and so travels from a to -b, the same
// rotation as b, by the shorter arc. a turns 0.2 about y and -b turns 1.4:
// c = cos 0.6, theta = 0.6, phi = (0.6 + spin 3.14159265359) t, and the
// result is the unit quaternion of a turn by 0.2 + 2 phi, whose derivative
// in t is (0.6 + spin 3.14159265359) (-sin, 0, cos, 0) of half that angle.
TEST(Quaternion, ShortestSlerpAcrossHemispheres) {
  const float kPi = 3.14159265359f;
  const Quaternion a{std::cos(0.1f), 0, std::sin(0.1f), 0};
  const Quaternion b{-std::cos(0.7f), 0, -std::sin(0.7f), 0};
  ASSERT_LT(QuaternionDot(&a, &b), 0.0f);
  for (float spin : {0.0f, 1.0f}) {
    const float rate = 0.6f + spin * kPi;
    for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
      Quaternion out;
      QuaternionSlerpShortest(&a, &b, spin, t, &out);
      const float half = 0.1f + rate * t;
      ExpectQuat(out, std::cos(half), 0, std::sin(half), 0, 1e-5f);
      EXPECT_NEAR(out.w * out.w + out.x * out.x + out.y * out.y + out.z * out.z, 1.0f, 1e-5f)
          << "spin " << spin << " t " << t;
      // The direction of travel: a central difference against the derivative.
      const float h = 1e-3f;
      Quaternion before, after;
      QuaternionSlerpShortest(&a, &b, spin, t - h, &before);
      QuaternionSlerpShortest(&a, &b, spin, t + h, &after);
      EXPECT_NEAR((after.w - before.w) / (2 * h), -rate * std::sin(half), 2e-2f * rate)
          << "spin " << spin << " t " << t;
      EXPECT_NEAR((after.y - before.y) / (2 * h), rate * std::cos(half), 2e-2f * rate)
          << "spin " << spin << " t " << t;
    }
  }
  // Without the shorter-arc test the same pair takes the long way: at the
  // midpoint the weights are sin(acos c / 2) / sin(acos c) each, c = -cos 0.6.
  Quaternion out;
  QuaternionSlerpSpin(&a, &b, 0, 0.5f, &out);
  const double theta = std::acos(-std::cos(0.6));
  const float weight = static_cast<float>(std::sin(theta / 2) / std::sin(theta));
  ExpectQuat(out, weight * (a.w + b.w), 0, weight * (a.y + b.y), 0, 1e-5f);
}

TEST(Quaternion, SlerpEndsAndMidpoint) {
  Quaternion a, b, out;
  QuaternionFromAngleAxis(0.2f, 0, 1, 0, &a);
  QuaternionFromAngleAxis(1.4f, 0, 1, 0, &b);
  QuaternionSlerpShortest(&a, &b, 0, 0, &out);
  ExpectQuat(out, a.w, a.x, a.y, a.z);
  QuaternionSlerpShortest(&a, &b, 0, 1, &out);
  ExpectQuat(out, b.w, b.x, b.y, b.z);
  // With zero spin the halfway point between turns of 0.2 and 1.4 about one axis is the turn of
  // 0.8.
  QuaternionSlerpSpin(&a, &b, 0, 0.5f, &out);
  Quaternion mid;
  QuaternionFromAngleAxis(0.8f, 0, 1, 0, &mid);
  ExpectQuat(out, mid.w, mid.x, mid.y, mid.z);
  // One unit of spin adds a full revolution of the rotation: at t = 1 the
  // quaternion has turned by pi more, i.e. it is -b.
  QuaternionSlerpSpin(&a, &b, 1, 1, &out);
  ExpectQuat(out, -b.w, -b.x, -b.y, -b.z, 1e-4f);
}

// The exponential takes the length of the vector part as the half angle and ignores w, which is
// why w = 5 with a zero vector still gives the identity. The axis logarithm goes the other way: w
// = 0 means a half angle of pi / 2, laid along y.
TEST(Quaternion, ExpAndLogs) {
  const Quaternion v{0, 0, 0.5f, 0};
  Quaternion e;
  QuaternionExp(&v, &e);
  ExpectQuat(e, std::cos(0.5f), 0, std::sin(0.5f), 0, 1e-4f);
  const Quaternion zero{5, 0, 0, 0};
  QuaternionExp(&zero, &e);
  ExpectQuat(e, 1, 0, 0, 0, 0);
  const Quaternion pure{0, 0, 1, 0};
  Quaternion log;
  QuaternionLogAxis(&pure, &log);
  ExpectQuat(log, 0, 0, 1.5707964f, 0, 0);
  Quaternion a, b;
  QuaternionFromAngleAxis(0.3f, 1, 0, 0, &a);
  QuaternionFromAngleAxis(0.9f, 1, 0, 0, &b);
  QuaternionLogRelative(&a, &b, &log);
  ExpectQuat(log, 0, 0.3f, 0, 0, 1e-4f);  // half of the 0.6 rotation between them
}

// A quarter turn about y carries +x to -z, which fixes both the sense of the rotation and the row
// layout of the matrix.
TEST(Quaternion, ToMatrixOfQuarterTurnAboutY) {
  Quaternion q;
  QuaternionFromAngleAxis(1.5707964f, 0, 1, 0, &q);
  Matrix3x4 m;
  QuaternionToMatrix(&q, &m);
  const Vector3 x{1, 0, 0};
  Vector3 out;
  Matrix3x4TransformPoint(&m, &x, &out);
  EXPECT_NEAR(out.x, 0.0f, 1e-6f);
  EXPECT_NEAR(out.z, -1.0f, 1e-6f);
}

}  // namespace
