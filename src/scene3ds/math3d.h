#pragma once
// Value types and arithmetic of the scene library: 3-vectors, 3x4 affine
// matrices (row-major, translation in the fourth column) and rotation
// quaternions stored w first.
//
// Every operation writes its result through an output pointer after
// computing it, so the output may alias an input; the two exceptions are
// Vector3Cross and QuaternionToMatrix, which need a distinct output.
// Nothing allocates. Angles are radians. Lengths and norms use the
// approximate square root FastSqrt (exact at 0 and powers of 4, otherwise
// at most ~5.6e-5 low), whose results are part of the library's behaviour.
#include <cstdint>

struct Vector3 {
  float x, y, z;
};

struct Quaternion {
  float w, x, y, z;
};

struct Matrix3x4 {
  float m[12];  // element (row r, column c) at 4r + c
};

float FastInvSqrt(float x);  // x >= 0
float FastSqrt(float x);     // x * FastInvSqrt(x)

void Vector3Zero(Vector3* v);
void Vector3Copy(const Vector3* src, Vector3* dst);
void Vector3Add(const Vector3* a, const Vector3* b, Vector3* out);
void Vector3Sub(const Vector3* a, const Vector3* b, Vector3* out);
void Vector3Mul(const Vector3* a, const Vector3* b, Vector3* out);  // componentwise
void Vector3Scale(const Vector3* v, float s, Vector3* out);
float Vector3Length(const Vector3* v);  // 1.0 for the zero vector
void Vector3Cross(const Vector3* a, const Vector3* b, Vector3* out);  // out distinct from a, b
void Vector3Lerp(const Vector3* a, const Vector3* b, float t, Vector3* out);
void Vector3Normalize(const Vector3* v, Vector3* out);  // zero stays zero

void Matrix3x4Zero(Matrix3x4* m);
void Matrix3x4Identity(Matrix3x4* m);
void Matrix3x4Copy(const Matrix3x4* src, Matrix3x4* dst);
// out = a * b: applying out is applying b, then a.
void Matrix3x4Mul(const Matrix3x4* a, const Matrix3x4* b, Matrix3x4* out);
// Each row of the 3x3 part divided by its squared length; translation copied.
// 13 and the identity when a row is exactly zero, otherwise 0.
int32_t Matrix3x4InvertAxes(const Matrix3x4* m, Matrix3x4* out);
// Each row of the 3x3 part scaled to unit length (exact sqrt); a zero row
// stays zero; translation copied. Always 0.
int32_t Matrix3x4NormalizeRows(const Matrix3x4* m, Matrix3x4* out);
void Matrix3x4Scale(const Vector3* s, Matrix3x4* out);
void Matrix3x4TransformPoint(const Matrix3x4* m, const Vector3* v, Vector3* out);
void Matrix3x4TransformVector(const Matrix3x4* m, const Vector3* v, Vector3* out);

void QuaternionIdentity(Quaternion* q);
void QuaternionZero(Quaternion* q);
void QuaternionCopy(const Quaternion* src, Quaternion* dst);
void QuaternionFromAngleAxis(float angle, float x, float y, float z, Quaternion* out);
// The zero quaternion (and anything that normalises to NaN) yields angle 0
// and axis (0, 0, 0); the acos argument is clamped to [-1, 1].
void QuaternionToAngleAxis(const Quaternion* q, float* angle, float* x, float* y, float* z);
void QuaternionMul(const Quaternion* a, const Quaternion* b, Quaternion* out);  // Hamilton a*b
float QuaternionNorm(const Quaternion* q);
float QuaternionDot(const Quaternion* a, const Quaternion* b);
float QuaternionCosAngle(const Quaternion* a, const Quaternion* b);
void QuaternionScale(const Quaternion* q, float s, Quaternion* out);
void QuaternionNormalize(const Quaternion* q, Quaternion* out);  // no zero test
void QuaternionInverse(const Quaternion* q, Quaternion* out);
void QuaternionConjugateUnit(const Quaternion* q, Quaternion* out);
void QuaternionExp(const Quaternion* q, Quaternion* out);
void QuaternionLogAxis(const Quaternion* q, Quaternion* out);
void QuaternionLogRelative(const Quaternion* a, const Quaternion* b, Quaternion* out);
// Spherical interpolation; each whole unit of `spin` adds half a turn of arc.
void QuaternionSlerpShortest(const Quaternion* a, const Quaternion* b, float spin, float t,
                             Quaternion* out);
void QuaternionSlerpSpin(const Quaternion* a, const Quaternion* b, float spin, float t,
                         Quaternion* out);
void QuaternionToMatrix(const Quaternion* q, Matrix3x4* out);  // out distinct; q taken as unit
