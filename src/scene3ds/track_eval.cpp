// Keyframe track evaluation.
//
// A segment runs from key K0 to K1 = K0->next; its parameter is
// t = (frame - f0) / (f1 - f0), remapped by the ease curve to u. Scalars and
// vectors follow the cubic Hermite segment
//   out = h1 V0 + h2 T0out + h3 V1 + h4 T1in,
//   h1 = 2u^3 - 3u^2 + 1, h2 = u^3 - 2u^2 + u, h3 = -2u^3 + 3u^2, h4 = u^3 - u^2;
// rotations follow the quaternion spline (a slerp between the slerp of the
// orientations and the slerp of the control quaternions, weight 2u(1-u)), or
// with FlagSlerpRotation a plain shortest-arc slerp. Hide and morph tracks
// are steps. Repeat and Loop tracks wrap the frame by fmod(frame, lastFrame).
#include "scene3ds/track_eval.h"

#include <cmath>

#include "scene3ds/scene_library.h"

namespace {

constexpr double kInvTwoPi = 0.15915494309188485;

bool BadFrame(float frame) { return !(frame >= 0.0f); }  // negative or NaN

bool EmptyTrack(const Track* track) { return track == nullptr || track->first == nullptr; }

// The segment around `frame`: K0 from SeekKey and, when the frame lies
// inside a segment, K1 and the eased parameter u.
struct Segment {
  Key* k0;
  Key* k1;  // nullptr: no interpolation, K0's own value applies
  float u;
};

Segment FindSegment(Track* track, float frame) {
  Segment segment{SeekKey(track, frame), nullptr, 0.0f};
  Key* k1 = segment.k0->next;
  if (k1 == nullptr || !(frame >= segment.k0->frame)) return segment;
  const float span = k1->frame - segment.k0->frame;
  // Keys sharing a frame: the segment has no length, the later key applies.
  const float t = span > 0.0f ? (frame - segment.k0->frame) / span : 1.0f;
  segment.k1 = k1;
  segment.u = EaseParameter(t, segment.k0->easeFrom, k1->easeTo);
  return segment;
}

// fmod wrap of Repeat and Loop tracks; `beforeFirst` reports a lastFrame of
// 0, whose wrapped frame counts as lying before the first key.
float WrapFrame(const Track* track, float frame, bool* beforeFirst) {
  *beforeFirst = false;
  if (track->mode != TrackModeRepeat && track->mode != TrackModeLoop) return frame;
  if (track->lastFrame == 0.0f) {
    *beforeFirst = true;
    return 0.0f;
  }
  return std::fmod(frame, track->lastFrame);
}

void Hermite(const Segment& s, int elements, float* out) {
  const float u = s.u, u2 = u * u, u3 = u2 * u;
  const float h1 = 2.0f * u3 - 3.0f * u2 + 1.0f;
  const float h2 = u3 - 2.0f * u2 + u;
  const float h3 = -2.0f * u3 + 3.0f * u2;
  const float h4 = u3 - u2;
  for (int i = 0; i < elements; ++i) {
    out[i] = h1 * s.k0->value[i] + h2 * s.k0->outTangent[i] + h3 * s.k1->value[i] +
             h4 * s.k1->inTangent[i];
  }
}

}  // namespace

Key* SeekKey(Track* track, float frame) {
  Key* key = track->cursor != nullptr && frame >= track->cursor->frame ? track->cursor : track->first;
  while (key->next != nullptr && frame > key->next->frame) key = key->next;
  track->cursor = key;
  return key;
}

float EaseParameter(float t, float a, float b) {
  const float s = a + b;
  if (s == 0.0f) return t;
  if (s > 1.0f) {
    a = a / s;
    b = b / s;
  }
  const float k = 1.0f / (2.0f - a - b);
  if (t < a) return (k / a) * t * t;
  if (t < 1.0f - b || b == 0.0f) return k * (2.0f * t - a);
  return 1.0f - (k / b) * (1.0f - t) * (1.0f - t);
}

SceneResult InterpolateScalar(Track* track, float frame, float* out) {
  if (BadFrame(frame)) return SceneFrameOutside;
  if (EmptyTrack(track)) return SceneMissingArgument;
  const Segment s = FindSegment(track, frame);
  if (s.k1 == nullptr) {
    *out = s.k0->value[0];
  } else {
    Hermite(s, 1, out);
  }
  return SceneOk;
}

SceneResult InterpolateVector(Track* track, float frame, Vector3* out) {
  if (BadFrame(frame)) return SceneFrameOutside;
  if (EmptyTrack(track)) return SceneMissingArgument;
  const Segment s = FindSegment(track, frame);
  float v[3];
  if (s.k1 == nullptr) {
    v[0] = s.k0->value[0];
    v[1] = s.k0->value[1];
    v[2] = s.k0->value[2];
  } else {
    Hermite(s, 3, v);
  }
  *out = Vector3{v[0], v[1], v[2]};
  return SceneOk;
}

SceneResult InterpolateRotation(Track* track, float frame, Quaternion* out) {
  if (BadFrame(frame)) return SceneFrameOutside;
  if (EmptyTrack(track)) return SceneMissingArgument;
  const Segment s = FindSegment(track, frame);
  if (s.k1 == nullptr) {
    *out = s.k0->absRotation;
    return SceneOk;
  }
  // Whole turns between the keys' cumulative angles, truncated toward zero.
  const double turns = (static_cast<double>(s.k1->value[0]) - s.k0->value[0]) * kInvTwoPi;
  const float spins = static_cast<float>(std::trunc(turns));
  Quaternion s1, s2;
  QuaternionSlerpSpin(&s.k0->absRotation, &s.k1->absRotation, spins, s.u, &s1);
  QuaternionSlerpSpin(&s.k0->controlOut, &s.k1->controlIn, spins, s.u, &s2);
  QuaternionSlerpSpin(&s1, &s2, 0.0f, 2.0f * s.u * (1.0f - s.u), out);
  return SceneOk;
}

SceneResult SceneLibrary::EvalScalarTrack(Track* track, float frame, float* out) {
  if (BadFrame(frame)) return SceneFrameOutside;
  if (EmptyTrack(track)) return SceneMissingArgument;
  bool beforeFirst;
  frame = WrapFrame(track, frame, &beforeFirst);
  if (beforeFirst) {
    *out = track->first->value[0];
    return SceneOk;
  }
  return InterpolateScalar(track, frame, out);
}

SceneResult SceneLibrary::EvalVectorTrack(Track* track, float frame, Vector3* out) {
  if (BadFrame(frame)) return SceneFrameOutside;
  if (EmptyTrack(track)) return SceneMissingArgument;
  bool beforeFirst;
  frame = WrapFrame(track, frame, &beforeFirst);
  if (beforeFirst) {
    const Key* k = track->first;
    *out = Vector3{k->value[0], k->value[1], k->value[2]};
    return SceneOk;
  }
  return InterpolateVector(track, frame, out);
}

SceneResult SceneLibrary::EvalColourTrack(Track* track, float frame, Vector3* out) {
  if (BadFrame(frame)) return SceneFrameOutside;
  if (EmptyTrack(track)) return SceneMissingArgument;
  return InterpolateVector(track, frame, out);
}

SceneResult SceneLibrary::EvalRotationTrack(Track* track, float frame, Quaternion* out) {
  if (BadFrame(frame)) return SceneFrameOutside;
  if (EmptyTrack(track)) return SceneMissingArgument;
  bool beforeFirst;
  frame = WrapFrame(track, frame, &beforeFirst);
  if (beforeFirst) {
    *out = track->first->absRotation;
    return SceneOk;
  }
  if ((flags & FlagSlerpRotation) == 0) return InterpolateRotation(track, frame, out);
  const Segment s = FindSegment(track, frame);
  if (s.k1 == nullptr) {
    *out = s.k0->absRotation;
  } else {
    QuaternionSlerpShortest(&s.k0->absRotation, &s.k1->absRotation, 0.0f, s.u, out);
  }
  return SceneOk;
}

SceneResult SceneLibrary::EvalHideTrack(Track* track, float frame, std::int32_t* out) {
  if (BadFrame(frame)) return SceneFrameOutside;
  if (EmptyTrack(track)) {
    *out = 0;
    return SceneMissingArgument;
  }
  bool beforeFirst;
  frame = WrapFrame(track, frame, &beforeFirst);
  if (beforeFirst || frame < track->first->frame) {
    *out = 0;
    return SceneOk;
  }
  *out = KeyInt(SeekKey(track, frame));
  return SceneOk;
}

SceneResult SceneLibrary::EvalMorphTrack(Track* track, float frame, std::int32_t* from,
                                         std::int32_t* to, float* factor) {
  if (BadFrame(frame)) return SceneFrameOutside;
  if (EmptyTrack(track)) return SceneMissingArgument;
  const Segment s = FindSegment(track, frame);
  if (s.k1 != nullptr) {
    *from = KeyInt(s.k0);
    *to = KeyInt(s.k1);
    *factor = s.u;
    return SceneOk;
  }
  // Resting on a key: blend fully onto it. The first key has no predecessor
  // and names itself as the source.
  *from = KeyInt(s.k0->prev != nullptr ? s.k0->prev : s.k0);
  *to = KeyInt(s.k0);
  *factor = 1.0f;
  return SceneOk;
}
