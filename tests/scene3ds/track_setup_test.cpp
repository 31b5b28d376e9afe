// Spline setup: TCB tangents with unevenly spaced keys, open and looped
// ends, and rotation control quaternions.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>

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
