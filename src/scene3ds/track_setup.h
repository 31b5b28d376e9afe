#pragma once
// Spline setup of keyframe tracks, run once per track after loading.
//
// Scalar and vector tracks (position, scale, colour, fov, roll) get the
// incoming and outgoing Hermite tangents of Kochanek-Bartels splines with a
// time adjustment for unevenly spaced keys; rotation tracks get incoming and
// outgoing control quaternions. Keys that share a frame (never in a real
// file) would divide by zero: such a frame ratio is taken as for evenly
// spaced keys, so no NaN reaches the keys.
#include "scene3ds/scene_records.h"

// 10 when the track is nullptr or has no key, 12 with exactly one key (the
// key is untouched), otherwise 0. The last key is taken from `cursor`.
SceneResult SetupSplineTrack(Track* track);
SceneResult SetupRotationTrack(Track* track);
