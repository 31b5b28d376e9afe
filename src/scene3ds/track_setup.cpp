// Kochanek-Bartels (TCB) spline setup.
//
// For a key K with neighbours P and N at frame distances dp = fK - fP and
// dn = fN - fK, with tension tau, continuity c and bias b:
//   A = dp / ((dp + dn) / 2),  B = dn / ((dp + dn) / 2)      (time adjustment)
//   A' = A + |c| - |c| A,      B' = B + |c| - |c| B
//   T = (1 - tau) / 2
//   k1 = T (1-c)(1+b) A',  k2 = T (1+c)(1-b) A',  k3 = T (1+c)(1+b) B',  k4 = T (1-c)(1-b) B'
//   incoming tangent = k1 (VK - VP) + k2 (VN - VK)
//   outgoing tangent = k3 (VK - VP) + k4 (VN - VK)
// Rotation keys use the same coefficients on quaternion logarithms towards
// their neighbours and store Q_K * exp(...) as control quaternions.
#include "scene3ds/track_setup.h"

#include <cmath>

namespace {

constexpr double kFullTurn = 6.28318430718;  // just below 2*pi

struct TcbCoefficients {
  float k1, k2, k3, k4;
};

// `haveRatios` false stands for A' = B' = 1 (a key with one neighbour).
TcbCoefficients Coefficients(const Key* key, bool haveRatios, float dp, float dn) {
  float aAdjusted = 1.0f, bAdjusted = 1.0f;
  if (haveRatios) {
    const float half = (dp + dn) / 2.0f;
    // Keys sharing a frame: use the ratios of evenly spaced keys.
    const float a = half != 0.0f ? dp / half : 1.0f;
    const float b = half != 0.0f ? dn / half : 1.0f;
    const float absC = std::fabs(key->continuity);
    aAdjusted = a + absC - absC * a;
    bAdjusted = b + absC - absC * b;
  }
  const float tau = key->tension, c = key->continuity, bias = key->bias;
  const float t = (1.0f - tau) / 2.0f;
  return TcbCoefficients{t * (1.0f - c) * (1.0f + bias) * aAdjusted,
                         t * (1.0f + c) * (1.0f - bias) * aAdjusted,
                         t * (1.0f + c) * (1.0f + bias) * bAdjusted,
                         t * (1.0f - c) * (1.0f - bias) * bAdjusted};
}

void TcbTangents(Key* key, const Key* prev, const Key* next, float dp, float dn) {
  const TcbCoefficients k = Coefficients(key, true, dp, dn);
  for (int i = 0; i < 4; ++i) {
    const float toKey = key->value[i] - prev->value[i];
    const float toNext = next->value[i] - key->value[i];
    key->inTangent[i] = k.k1 * toKey + k.k2 * toNext;
    key->outTangent[i] = k.k3 * toKey + k.k4 * toNext;
  }
}

// Weight of the chord D2 for an open end whose neighbour lies at fraction
// (near - end) / (far - end) of the way to the third key; 0 for evenly spaced
// keys, and taken as 0 when the outer keys share a frame.
float EndWeight(float nearDistance, float farDistance) {
  if (farDistance == 0.0f) return 0.0f;
  return 0.25f - nearDistance / (2.0f * farDistance);
}

void OpenEndTangent(float tension, const float* toNear, const float* toFar, float w, float* out) {
  for (int i = 0; i < 4; ++i) {
    const float d1 = toNear[i], d2 = toFar[i];
    out[i] = (1.0f - tension) * (d2 / 2.0f + 1.5f * (d1 - d2 / 2.0f) + w * d2);
  }
}

Key* LastKey(Track* track) {
  Key* last = track->cursor != nullptr ? track->cursor : track->first;
  while (last->next != nullptr) last = last->next;
  return last;
}

}  // namespace

SceneResult SetupSplineTrack(Track* track) {
  if (track == nullptr || track->first == nullptr) return SceneMissingArgument;
  Key* first = track->first;
  if (first->next == nullptr) return SceneTooFewKeys;
  Key* last = LastKey(track);
  Key* second = first->next;

  if (second == last) {
    for (int i = 0; i < 4; ++i) {
      const float chord = last->value[i] - first->value[i];
      first->inTangent[i] = 0.0f;
      first->outTangent[i] = (1.0f - first->tension) * chord;
      last->inTangent[i] = (1.0f - last->tension) * chord;
      last->outTangent[i] = 0.0f;
    }
    return SceneOk;
  }

  for (Key* key = second; key != last; key = key->next) {
    TcbTangents(key, key->prev, key->next, key->frame - key->prev->frame,
                key->next->frame - key->frame);
  }

  Key* beforeLast = last->prev;
  if (track->mode == TrackModeLoop) {
    // The first and last key are one instant of the loop, a period apart.
    const float period = track->lastFrame;
    TcbTangents(first, beforeLast, second, first->frame - beforeLast->frame + period,
                second->frame - first->frame);
    TcbTangents(last, beforeLast, second, last->frame - beforeLast->frame,
                second->frame - last->frame + period);
    return SceneOk;
  }

  float toNear[4], toFar[4];
  const Key* third = second->next;
  for (int i = 0; i < 4; ++i) {
    toNear[i] = second->value[i] - first->value[i];
    toFar[i] = third->value[i] - first->value[i];
  }
  OpenEndTangent(first->tension, toNear, toFar,
                 EndWeight(second->frame - first->frame, third->frame - first->frame),
                 first->outTangent);
  const Key* beforeThat = beforeLast->prev;
  for (int i = 0; i < 4; ++i) {
    toNear[i] = last->value[i] - beforeLast->value[i];
    toFar[i] = last->value[i] - beforeThat->value[i];
  }
  OpenEndTangent(last->tension, toNear, toFar,
                 EndWeight(last->frame - beforeLast->frame, last->frame - beforeThat->frame),
                 last->inTangent);
  return SceneOk;
}

namespace {

// Logarithm of the rotation from `from` to `to`; a step of more than a full
// turn of cumulative angle is taken along `axisKey`'s own axis instead.
Quaternion LogTowards(const Key* from, const Key* to, const Key* axisKey, const Key* self,
                      const Key* other, bool selfIsFrom) {
  if (std::fabs(static_cast<double>(to->value[0]) - from->value[0]) > kFullTurn) {
    Quaternion axis{0.0f, axisKey->value[1], axisKey->value[2], axisKey->value[3]};
    Quaternion log;
    QuaternionLogAxis(&axis, &log);
    return log;
  }
  Quaternion neighbour = other->absRotation;
  if (QuaternionDot(&neighbour, &self->absRotation) < 0.0f) {
    QuaternionConjugateUnit(&neighbour, &neighbour);
  }
  Quaternion log;
  if (selfIsFrom) {
    QuaternionLogRelative(&self->absRotation, &neighbour, &log);
  } else {
    QuaternionLogRelative(&neighbour, &self->absRotation, &log);
  }
  return log;
}

void RotationControls(Key* key, const Key* prev, const Key* next) {
  Quaternion gp{}, gn{};
  if (prev != nullptr) gp = LogTowards(prev, key, key, key, prev, false);
  if (next != nullptr) gn = LogTowards(key, next, next, key, next, true);
  if (prev == nullptr) gp = gn;
  if (next == nullptr) gn = gp;

  const bool both = prev != nullptr && next != nullptr;
  const TcbCoefficients k = Coefficients(key, both, both ? key->frame - prev->frame : 0.0f,
                                         both ? next->frame - key->frame : 0.0f);
  const float gpc[4] = {gp.w, gp.x, gp.y, gp.z};
  const float gnc[4] = {gn.w, gn.x, gn.y, gn.z};
  float oa[4], ob[4];
  for (int i = 0; i < 4; ++i) {
    oa[i] = 0.5f * (k.k3 * gpc[i] + (k.k4 - 1.0f) * gnc[i]);
    ob[i] = 0.5f * ((1.0f - k.k1) * gpc[i] - k.k2 * gnc[i]);
  }
  Quaternion expA, expB;
  const Quaternion qa{oa[0], oa[1], oa[2], oa[3]};
  const Quaternion qb{ob[0], ob[1], ob[2], ob[3]};
  QuaternionExp(&qa, &expA);
  QuaternionExp(&qb, &expB);
  QuaternionMul(&key->absRotation, &expA, &key->controlIn);
  QuaternionMul(&key->absRotation, &expB, &key->controlOut);
}

}  // namespace

SceneResult SetupRotationTrack(Track* track) {
  if (track == nullptr || track->first == nullptr) return SceneMissingArgument;
  Key* first = track->first;
  if (first->next == nullptr) return SceneTooFewKeys;
  Key* last = LastKey(track);
  for (Key* key = first->next; key != last; key = key->next) {
    RotationControls(key, key->prev, key->next);
  }
  RotationControls(first, nullptr, first->next);
  RotationControls(last, last->prev, nullptr);
  return SceneOk;
}
