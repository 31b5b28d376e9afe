// Spline setup: TCB tangents with unevenly spaced keys, open and looped
// ends, and rotation control quaternions.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>

#include "scene3ds/track_setup.h"

namespace {

struct TrackDeleter {
  void operator()(Track* t) const { DeleteTrack(t); }
};
using TrackPtr = std::unique_ptr<Track, TrackDeleter>;

// A track of scalar keys (frame, value) with the given mode; `tension` on every key.
TrackPtr ScalarTrack(std::initializer_list<std::pair<int, float>> keys,
                     std::uint32_t mode = TrackModeNone, float tension = 0.0f) {
  TrackPtr track(NewTrack());
  track->mode = mode;
  for (const auto& [frame, value] : keys) {
    Key* key = new Key{};
    key->value[0] = value;
    key->tension = tension;
    AppendKey(track.get(), key, static_cast<std::uint16_t>(frame));
  }
  return track;
}

Key* KeyAt(Track* track, int index) {
  Key* key = track->first;
  while (index-- > 0) key = key->next;
  return key;
}

TEST(SetupSplineTrack, EmptyAndOneKeyTracks) {
  TrackPtr empty(NewTrack());
  EXPECT_EQ(SetupSplineTrack(empty.get()), 10);
  EXPECT_EQ(SetupSplineTrack(nullptr), 10);
  TrackPtr one = ScalarTrack({{5, 3.0f}});
  one->first->inTangent[0] = 42.0f;
  EXPECT_EQ(SetupSplineTrack(one.get()), 12);
  EXPECT_EQ(one->first->inTangent[0], 42.0f);
  EXPECT_EQ(SetupRotationTrack(one.get()), 12);
}

TEST(SetupSplineTrack, TwoKeysUseOneMinusTension) {
  for (float tension : {0.0f, 0.5f}) {
    TrackPtr track = ScalarTrack({{0, 0.0f}, {10, 10.0f}}, TrackModeLoop, tension);
    EXPECT_EQ(SetupSplineTrack(track.get()), 0);
    const float expected = 10.0f * (1.0f - tension);
    EXPECT_EQ(track->first->inTangent[0], 0.0f);
    EXPECT_EQ(track->first->outTangent[0], expected);
    EXPECT_EQ(KeyAt(track.get(), 1)->inTangent[0], expected);
    EXPECT_EQ(KeyAt(track.get(), 1)->outTangent[0], 0.0f);
  }
}

TEST(SetupSplineTrack, InteriorKeys) {
  struct Case {
    const char* what;
    int frames[3];
    float values[3];
    float tension;
    float in, out;
  };
  const Case cases[] = {
      {"evenly spaced: (VN - VP) / 2", {0, 10, 20}, {0, 4, 20}, 0, 10, 10},
      {"tension 1 flattens", {0, 10, 20}, {0, 4, 20}, 1, 0, 0},
      {"uneven spacing scales by segment", {0, 10, 30}, {0, 10, 30}, 0, 10, 20},
  };
  for (const Case& c : cases) {
    TrackPtr track = ScalarTrack(
        {{c.frames[0], c.values[0]}, {c.frames[1], c.values[1]}, {c.frames[2], c.values[2]}});
    KeyAt(track.get(), 1)->tension = c.tension;
    SetupSplineTrack(track.get());
    EXPECT_FLOAT_EQ(KeyAt(track.get(), 1)->inTangent[0], c.in) << c.what;
    EXPECT_FLOAT_EQ(KeyAt(track.get(), 1)->outTangent[0], c.out) << c.what;
  }
}

// Tension, continuity and bias of an interior key, worked out by hand from
// the Kochanek-Bartels coefficients. Keys at frames 0, 10, 30 (dp = 10,
// dn = 20: A = 2/3, B = 4/3) with values 0, 10, 40 (steps 10 and 30):
//   A' = A + |c| - |c| A, B' likewise, T = (1 - tension) / 2,
//   k1 = T (1-c)(1+b) A', k2 = T (1+c)(1-b) A', k3 = T (1+c)(1+b) B', k4 = T (1-c)(1-b) B',
//   in = 10 k1 + 30 k2, out = 10 k3 + 30 k4.
TEST(SetupSplineTrack, TensionContinuityAndBiasOfAnInteriorKey) {
  struct Case {
    float tension, continuity, bias;
    float in, out;
  };
  const Case cases[] = {
      {0, 0, 0, 40.0f / 3, 80.0f / 3},   // k1 = k2 = 1/3, k3 = k4 = 2/3
      {0, 0, 0.5f, 10, 20},              // k = 1/2, 1/6, 1, 1/3
      {0, 0, -0.25f, 15, 30},            // k = 1/4, 5/12, 1/2, 5/6
      {0, 0.5f, 0, 125.0f / 6, 17.5f},   // A' = 5/6, B' = 7/6; k = 5/24, 5/8, 7/8, 7/24
      {0, -0.5f, 0, 12.5f, 175.0f / 6},  // k = 5/8, 5/24, 7/24, 7/8
      {0.5f, 0.25f, -0.5f, 11.25f, 12.5f},  // T = 1/4, A' = 3/4, B' = 5/4; k = 9/128, 45/128, 25/128, 45/128
  };
  for (const Case& c : cases) {
    TrackPtr track = ScalarTrack({{0, 0.0f}, {10, 10.0f}, {30, 40.0f}});
    Key* middle = KeyAt(track.get(), 1);
    middle->tension = c.tension;
    middle->continuity = c.continuity;
    middle->bias = c.bias;
    ASSERT_EQ(SetupSplineTrack(track.get()), 0);
    EXPECT_NEAR(middle->inTangent[0], c.in, 1e-4f)
        << "tension " << c.tension << " continuity " << c.continuity << " bias " << c.bias;
    EXPECT_NEAR(middle->outTangent[0], c.out, 1e-4f)
        << "tension " << c.tension << " continuity " << c.continuity << " bias " << c.bias;
  }
}

TEST(SetupSplineTrack, OpenAndLoopedEnds) {
  TrackPtr open = ScalarTrack({{0, 0}, {10, 10}, {20, 20}});
  SetupSplineTrack(open.get());
  EXPECT_FLOAT_EQ(open->first->outTangent[0], 10.0f);
  EXPECT_FLOAT_EQ(KeyAt(open.get(), 2)->inTangent[0], 10.0f);

  TrackPtr loop = ScalarTrack({{0, 3}, {10, 8}, {20, 3}}, TrackModeLoop);
  SetupSplineTrack(loop.get());
  for (int i : {0, 2}) {
    EXPECT_FLOAT_EQ(KeyAt(loop.get(), i)->inTangent[0], 0.0f) << i;
    EXPECT_FLOAT_EQ(KeyAt(loop.get(), i)->outTangent[0], 0.0f) << i;
  }

  // Repeat does not wrap the ends: D1 = 5, D2 = 0, w = 0 -> 1.5 * 5.
  TrackPtr repeat = ScalarTrack({{0, 3}, {10, 8}, {20, 3}}, TrackModeRepeat);
  SetupSplineTrack(repeat.get());
  EXPECT_FLOAT_EQ(repeat->first->outTangent[0], 7.5f);
  EXPECT_FLOAT_EQ(KeyAt(repeat.get(), 2)->inTangent[0], -7.5f);
}

TEST(SetupSplineTrack, KeysSharingAFrameStayFinite) {
  TrackPtr track = ScalarTrack({{0, 0}, {0, 5}, {0, 9}, {0, 1}});
  EXPECT_EQ(SetupSplineTrack(track.get()), 0);
  for (Key* key = track->first; key != nullptr; key = key->next) {
    EXPECT_TRUE(std::isfinite(key->inTangent[0]));
    EXPECT_TRUE(std::isfinite(key->outTangent[0]));
  }
  TrackPtr loop = ScalarTrack({{0, 0}, {0, 5}, {0, 0}}, TrackModeLoop);
  EXPECT_EQ(SetupSplineTrack(loop.get()), 0);
  for (Key* key = loop->first; key != nullptr; key = key->next) {
    EXPECT_TRUE(std::isfinite(key->inTangent[0]));
    EXPECT_TRUE(std::isfinite(key->outTangent[0]));
  }
}

TrackPtr RotationTrack(std::initializer_list<std::pair<int, float>> frameAngles) {
  // Rotations about the y axis, accumulated as the reader does.
  TrackPtr track(NewTrack());
  float sum = 0;
  Quaternion q{1, 0, 0, 0};
  for (const auto& [frame, angle] : frameAngles) {
    Key* key = new Key{};
    sum += angle;
    key->value[0] = sum;
    key->value[2] = 1.0f;
    Quaternion r;
    QuaternionFromAngleAxis(angle, 0, 1, 0, &r);
    QuaternionMul(&r, &q, &q);
    key->absRotation = q;
    AppendKey(track.get(), key, static_cast<std::uint16_t>(frame));
  }
  return track;
}

TEST(SetupRotationTrack, TwoKeysGetTheirOwnOrientation) {
  TrackPtr track = RotationTrack({{0, 0.4f}, {10, 0.8f}});
  EXPECT_EQ(SetupRotationTrack(track.get()), 0);
  for (Key* key = track->first; key != nullptr; key = key->next) {
    for (const Quaternion* c : {&key->controlIn, &key->controlOut}) {
      EXPECT_NEAR(c->w, key->absRotation.w, 1e-6f);
      EXPECT_NEAR(c->y, key->absRotation.y, 1e-6f);
    }
  }
}

TEST(SetupRotationTrack, ControlsOfEvenAndUnevenSteps) {
  // Equal steps about one axis: Gp = Gn, so OA = OB = 0 and the controls are
  // the key's own orientation.
  TrackPtr even = RotationTrack({{0, 0.0f}, {10, 0.6f}, {20, 0.6f}});
  SetupRotationTrack(even.get());
  Key* middle = KeyAt(even.get(), 1);
  EXPECT_NEAR(middle->controlIn.w, middle->absRotation.w, 1e-6f);
  EXPECT_NEAR(middle->controlOut.y, middle->absRotation.y, 1e-6f);
  // Steps 0.6 then 0.2: Gp = 0.3, Gn = 0.1 (half angles), k1..k4 = 0.5:
  // OA = OB = 0.5 (0.15 - 0.05) = 0.05, a further turn by 0.1.
  TrackPtr uneven = RotationTrack({{0, 0.0f}, {10, 0.6f}, {20, 0.2f}});
  SetupRotationTrack(uneven.get());
  middle = KeyAt(uneven.get(), 1);
  Quaternion expected;
  QuaternionFromAngleAxis(0.7f, 0, 1, 0, &expected);
  EXPECT_NEAR(middle->controlIn.w, expected.w, 1e-4f);
  EXPECT_NEAR(middle->controlIn.y, expected.y, 1e-4f);
  EXPECT_NEAR(middle->controlOut.w, expected.w, 1e-4f);
  EXPECT_NEAR(middle->controlOut.y, expected.y, 1e-4f);
}

// The same coefficients shape rotation controls. Turns about one axis by
// 0.4 then 1.2 radians at frames 0, 10, 30: Gp = 0.2 and Gn = 0.6 (half
// angles), and a control Q_K exp(O) is a further turn by 2 O, so
//   controlIn  turns to 0.4 + k3 Gp + (k4 - 1) Gn,
//   controlOut turns to 0.4 + (1 - k1) Gp - k2 Gn,
// with k1..k4 as in the scalar table above.
TEST(SetupRotationTrack, TensionContinuityAndBiasShapeTheControls) {
  struct Case {
    float tension, continuity, bias;
    float inAngle, outAngle;
  };
  const Case cases[] = {
      {0, 0, 0, 1.0f / 3, 1.0f / 3},
      {0, 0, 0.5f, 0.2f, 0.4f},
      {0.5f, 0.25f, -0.5f, 0.05f, 0.375f},
  };
  for (const Case& c : cases) {
    TrackPtr track = RotationTrack({{0, 0.0f}, {10, 0.4f}, {30, 1.2f}});
    Key* middle = KeyAt(track.get(), 1);
    middle->tension = c.tension;
    middle->continuity = c.continuity;
    middle->bias = c.bias;
    ASSERT_EQ(SetupRotationTrack(track.get()), 0);
    Quaternion in, out;
    QuaternionFromAngleAxis(c.inAngle, 0, 1, 0, &in);
    QuaternionFromAngleAxis(c.outAngle, 0, 1, 0, &out);
    const std::string what = "tension " + std::to_string(c.tension) + " continuity " +
                             std::to_string(c.continuity) + " bias " + std::to_string(c.bias);
    EXPECT_NEAR(middle->controlIn.w, in.w, 2e-4f) << what;
    EXPECT_NEAR(middle->controlIn.y, in.y, 2e-4f) << what;
    EXPECT_NEAR(middle->controlOut.w, out.w, 2e-4f) << what;
    EXPECT_NEAR(middle->controlOut.y, out.y, 2e-4f) << what;
    EXPECT_EQ(middle->controlIn.x, 0.0f) << what;
    EXPECT_EQ(middle->controlOut.z, 0.0f) << what;
  }
}

TEST(SetupRotationTrack, MoreThanAFullTurnUsesTheKeysAxis) {
  // Second key turns by 7 radians: Gp comes from its own axis (0, 1, 0)
  // times 1.5707964, so the controls of the last key (which has no next
  // key, Gn = Gp) are Q * exp(-/+ 0.5 * Gp scaled).
  TrackPtr track = RotationTrack({{0, 0.0f}, {10, 7.0f}});
  SetupRotationTrack(track.get());
  Key* last = KeyAt(track.get(), 1);
  // K1..K4 = 0.5 with A' = B' = 1: OA = 0.5 (0.5 G - 0.5 G) = 0; OB likewise.
  EXPECT_NEAR(last->controlIn.w, last->absRotation.w, 1e-6f);
  // With tension -1 the coefficients double (T = 1): OA = 0.5 (G + 0) ...
  last->tension = -1.0f;
  SetupRotationTrack(track.get());
  Quaternion g{0, 0, 0.5f * 1.5707964f, 0}, e, expected;
  QuaternionExp(&g, &e);
  QuaternionMul(&last->absRotation, &e, &expected);
  EXPECT_NEAR(last->controlIn.w, expected.w, 1e-5f);
  EXPECT_NEAR(last->controlIn.y, expected.y, 1e-5f);
}

}  // namespace
