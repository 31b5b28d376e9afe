#pragma once
// Evaluation of keyframe tracks at a frame: the segment search, the ease
// curve and the Hermite and quaternion-spline interpolators. The per-kind
// evaluators (which also wrap Repeat/Loop frames) are SceneLibrary methods.
#include "scene3ds/scene_records.h"

// The start key of the segment that contains `frame`, searched from the
// cursor when frame >= cursor's frame, else from the first key; stores the
// result in `cursor`. The track must have at least one key.
Key* SeekKey(Track* track, float frame);

// Ease of a segment parameter t in [0, 1], with a = the start key's easeFrom
// and b = the end key's easeTo.
float EaseParameter(float t, float a, float b);

// No wrapping. 6 for a negative or NaN frame, 10 for a missing or empty
// track (output untouched), otherwise 0.
SceneResult InterpolateScalar(Track* track, float frame, float* out);
SceneResult InterpolateVector(Track* track, float frame, Vector3* out);
SceneResult InterpolateRotation(Track* track, float frame, Quaternion* out);
