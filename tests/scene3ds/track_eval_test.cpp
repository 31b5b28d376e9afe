// Track evaluation: bounds, wrapping, the Hermite segment, ease, the cursor
// search, hide and morph steps and rotation spins.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

#include "scene3ds/scene_library.h"
#include "scene3ds/track_eval.h"
#include "scene3ds/track_setup.h"

namespace {

// Builds tracks key by key, evaluates them at chosen frames and compares the results with values
// worked out by hand or with a second, fresh track. Keys have to be appended before the spline
// setup, which derives tangents from neighbouring keys. SeekKey keeps the segment it found in the
// track's cursor, so the order of calls can change what a hide track gives at a key's own frame,
// while value tracks give the same result either way.
struct TrackDeleter {
  void operator()(Track* t) const { DeleteTrack(t); }
};
using TrackPtr = std::unique_ptr<Track, TrackDeleter>;

TrackPtr ValueTrack(std::initializer_list<std::pair<int, float>> keys,
                    std::uint32_t mode = TrackModeNone) {
  // All three components get the same value, so one track serves the scalar, vector and colour
  // evaluators. The mode is set before the setup because looped tracks get different end tangents.
  TrackPtr track(NewTrack());
  track->mode = mode;
  for (const auto& [frame, value] : keys) {
    Key* key = new Key{};
    key->value[0] = key->value[1] = key->value[2] = value;
    AppendKey(track.get(), key, static_cast<std::uint16_t>(frame));
  }
  SetupSplineTrack(track.get());
  return track;
}

TrackPtr IntTrack(std::initializer_list<std::pair<int, int>> keys) {
  TrackPtr track(NewTrack());
  for (const auto& [frame, value] : keys) {
    Key* key = new Key{};
    SetKeyInt(key, value);
    AppendKey(track.get(), key, static_cast<std::uint16_t>(frame));
  }
  return track;
}

TEST(EvalTrack, NegativeFrameWritesNothing) {
  SceneLibrary library(0);
  TrackPtr track = ValueTrack({{0, 1}, {10, 2}});
  TrackPtr ints = IntTrack({{0, 3}, {10, 5}});
  float f = 99;
  Vector3 v{99, 99, 99};
  Quaternion q{99, 99, 99, 99};
  std::int32_t hide = 99, from = 99, to = 99;
  // NaN is refused like a negative frame; a plain test for frame < 0 would let it through.
  for (float frame : {-0.5f, NAN}) {
    EXPECT_EQ(library.EvalScalarTrack(track.get(), frame, &f), 6);
    EXPECT_EQ(library.EvalVectorTrack(track.get(), frame, &v), 6);
    EXPECT_EQ(library.EvalColourTrack(track.get(), frame, &v), 6);
    EXPECT_EQ(library.EvalRotationTrack(track.get(), frame, &q), 6);
    EXPECT_EQ(library.EvalHideTrack(ints.get(), frame, &hide), 6);
    EXPECT_EQ(library.EvalMorphTrack(ints.get(), frame, &from, &to, &f), 6);
  }
  EXPECT_EQ(f, 99);
  EXPECT_EQ(v.x, 99);
  EXPECT_EQ(q.w, 99);
  EXPECT_EQ(hide, 99);
  EXPECT_EQ(from, 99);
}

TEST(EvalTrack, MissingTrack) {
  SceneLibrary library(0);
  float f = 99;
  std::int32_t hide = 99, from = 99, to = 99;
  EXPECT_EQ(library.EvalScalarTrack(nullptr, 1, &f), 10);
  EXPECT_EQ(f, 99);
  EXPECT_EQ(library.EvalHideTrack(nullptr, 1, &hide), 10);
  // The hide evaluator does write on a missing track, 0 for not hidden, while the scalar one
  // leaves its output alone.
  EXPECT_EQ(hide, 0);
  EXPECT_EQ(library.EvalMorphTrack(nullptr, 1, &from, &to, &f), 10);
  TrackPtr empty(NewTrack());
  EXPECT_EQ(library.EvalScalarTrack(empty.get(), 1, &f), 10);
}

TEST(EvalTrack, HermiteValuesInsideAndOutside) {
  SceneLibrary library(0);
  TrackPtr track = ValueTrack({{10, 0}, {20, 10}});
  struct Case {
    // Both tangents are 10, the full difference, which makes the Hermite curve a straight line:
    // frame 15 gives 5. Outside the keys the nearest end value holds.
    float frame, expected;
  } cases[] = {{0, 0}, {10, 0}, {15, 5}, {20, 10}, {25, 10}, {1000, 10}};
  for (const Case& c : cases) {
    float f = -1;
    EXPECT_EQ(library.EvalScalarTrack(track.get(), c.frame, &f), 0);
    EXPECT_FLOAT_EQ(f, c.expected) << c.frame;
  }
  float exact;
  library.EvalScalarTrack(track.get(), 20, &exact);
  EXPECT_EQ(exact, 10.0f);
  TrackPtr one = ValueTrack({{7, 3}});
  for (float frame : {0.0f, 7.0f, 500.0f}) {
    float f = -1;
    library.EvalScalarTrack(one.get(), frame, &f);
    EXPECT_EQ(f, 3.0f) << frame;
  }
}

TEST(EvalTrack, WrapForRepeatAndLoopButNotColour) {
  SceneLibrary library(0);
  for (std::uint32_t mode : {TrackModeRepeat, TrackModeLoop}) {
    TrackPtr track = ValueTrack({{0, 0}, {10, 10}, {20, 20}, {30, 30}}, mode);
    Vector3 v45, v15, v30, v0;
    library.EvalVectorTrack(track.get(), 45, &v45);
    library.EvalVectorTrack(track.get(), 15, &v15);
    library.EvalVectorTrack(track.get(), 30, &v30);
    library.EvalVectorTrack(track.get(), 0, &v0);
    // Frame 45 is folded by the last frame, 30, to 15, and 30 itself to 0. The colour evaluator
    // ignores the mode and holds the last key.
    EXPECT_EQ(v45.x, v15.x) << mode;
    EXPECT_EQ(v30.x, v0.x) << mode;
    Vector3 colour;
    library.EvalColourTrack(track.get(), 45, &colour);
    EXPECT_EQ(colour.x, 30.0f);
  }
}

TEST(EvalTrack, LastFrameZeroGivesTheFirstKey) {
  SceneLibrary library(FlagSlerpRotation);
  // A last frame of 0 cannot serve as a modulus for wrapping, so the first key is used directly.
  TrackPtr track = ValueTrack({{0, 4}}, TrackModeRepeat);
  track->first->absRotation = Quaternion{0, 1, 0, 0};
  float f = -1;
  EXPECT_EQ(library.EvalScalarTrack(track.get(), 12, &f), 0);
  EXPECT_EQ(f, 4.0f);
  Quaternion q{};
  EXPECT_EQ(library.EvalRotationTrack(track.get(), 12, &q), 0);
  EXPECT_EQ(q.x, 1.0f);
  TrackPtr hide = IntTrack({{0, 1}});
  hide->mode = TrackModeRepeat;
  std::int32_t h = -1;
  library.EvalHideTrack(hide.get(), 12, &h);
  // Unlike the others, the hide evaluator gives 0 here although its key holds 1.
  EXPECT_EQ(h, 0);
}

TEST(EvalTrack, CursorDoesNotChangeInterpolatedValues) {
  SceneLibrary library(0);
  TrackPtr track = ValueTrack({{0, 0}, {10, 3}, {20, 20}});
  TrackPtr fresh = ValueTrack({{0, 0}, {10, 3}, {20, 20}});
  float afterJump, alone;
  float ignored;
  library.EvalScalarTrack(track.get(), 50, &ignored);
  library.EvalScalarTrack(track.get(), 10, &afterJump);
  library.EvalScalarTrack(fresh.get(), 10, &alone);
  EXPECT_EQ(afterJump, alone);
  // Stepping forward frame by frame gives what fresh evaluations give.
  for (float frame = 0; frame <= 25; frame += 0.5f) {
    float stepped, direct;
    library.EvalScalarTrack(track.get(), frame, &stepped);
    TrackPtr other = ValueTrack({{0, 0}, {10, 3}, {20, 20}});
    library.EvalScalarTrack(other.get(), frame, &direct);
    EXPECT_FLOAT_EQ(stepped, direct) << frame;
  }
}

TEST(SeekKey, FromFirstAndFromCursor) {
  TrackPtr track = ValueTrack({{0, 0}, {10, 1}, {20, 2}});
  Key* k0 = track->first;
  Key* k10 = k0->next;
  // The cursor starts at the last key (20): 10 lies below it, so the search
  // restarts at the first key and stops at the segment that ends at 10.
  EXPECT_EQ(SeekKey(track.get(), 10), k0);
  // At 15 the cursor moves to the key at 10. Asking for 10 again then starts from that key and
  // returns its own segment, where the first call returned the one before.
  EXPECT_EQ(SeekKey(track.get(), 15), k10);
  EXPECT_EQ(SeekKey(track.get(), 10), k10);  // from the cursor at 10: segment starting there
  EXPECT_EQ(track->cursor, k10);
}

TEST(EaseParameter, Table) {
  // The arguments a and b are the shares eased at the start and end of the segment. For t = 0.25
  // with 0.5 and 0.5, the expected 0.125 is 0.25 * 0.25 / 0.5. Shares of 1 and 1 give the same
  // results as 0.5 and 0.5.
  struct Case {
    float t, a, b, expected;
  } cases[] = {
      {0.3f, 0, 0, 0.3f},       {0.25f, 0.5f, 0.5f, 0.125f}, {0.5f, 0.5f, 0.5f, 0.5f},
      {0.75f, 0.5f, 0.5f, 0.875f}, {0.25f, 1, 1, 0.125f},    {0.75f, 1, 1, 0.875f},
      {1.0f, 0.25f, 0, 1.0f},   {0.0f, 0.3f, 0.3f, 0.0f},    {1.0f, 0.3f, 0.3f, 1.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(EaseParameter(c.t, c.a, c.b), c.expected) << c.t << " " << c.a << " " << c.b;
  }
}

TEST(EvalTrack, EaseRemapsTheSegment) {
  SceneLibrary library(0);
  TrackPtr track = ValueTrack({{0, 0}, {10, 10}});
  track->first->easeFrom = 0.5f;
  track->first->next->easeTo = 0.5f;
  float f;
  library.EvalScalarTrack(track.get(), 2.5f, &f);
  // u = 0.125 on the Hermite curve of tangents 10: 10 * (3u^2 - 2u^3).
  const float u = 0.125f;
  // The segment position 2.5 / 10 = 0.25 eases to 0.125, as in the table above. The whole
  // expression reduces to 10u = 1.25, half of the 2.5 expected without ease.
  EXPECT_NEAR(f, 10 * (3 * u * u - 2 * u * u * u) + 10 * (u * u * u - 2 * u * u + u) +
                     10 * (u * u * u - u * u),
              1e-5f);
}

TEST(EvalHideTrack, StepsAndTheCursorException) {
  SceneLibrary library(0);
  TrackPtr track = IntTrack({{0, 1}, {10, 0}});
  std::vector<int> seen;
  for (int frame = 0; frame <= 12; ++frame) {
    std::int32_t h = -1;
    library.EvalHideTrack(track.get(), static_cast<float>(frame), &h);
    seen.push_back(h);
  }
  // Walking forward, frame 10 still belongs to the segment that ends there, so the step to 0 shows
  // at 11.
  EXPECT_EQ(seen, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0}));
  std::int32_t h = -1;
  library.EvalHideTrack(track.get(), 15, &h);
  library.EvalHideTrack(track.get(), 10, &h);
  // After the jump to 15 the cursor rests on the key at 10, so the same frame now gives that key's
  // 0.
  EXPECT_EQ(h, 0);
  TrackPtr late = IntTrack({{5, 1}});
  library.EvalHideTrack(late.get(), 4, &h);
  EXPECT_EQ(h, 0);
  library.EvalHideTrack(late.get(), 5, &h);
  EXPECT_EQ(h, 1);
}

TEST(EvalMorphTrack, BlendsBetweenKeyIds) {
  SceneLibrary library(0);
  TrackPtr track = IntTrack({{0, 3}, {10, 5}});
  struct Case {
    float frame;
    int from, to;
    float factor;
  } cases[] = {{5, 3, 5, 0.5f}, {10, 3, 5, 1.0f}, {20, 3, 5, 1.0f}};
  // Past the last key the ids stay 3 and 5 with factor 1, so the blend rests fully on the second
  // one.
  for (const Case& c : cases) {
    std::int32_t from = -1, to = -1;
    float factor = -1;
    EXPECT_EQ(library.EvalMorphTrack(track.get(), c.frame, &from, &to, &factor), 0);
    EXPECT_EQ(from, c.from) << c.frame;
    EXPECT_EQ(to, c.to) << c.frame;
    EXPECT_FLOAT_EQ(factor, c.factor) << c.frame;
  }
  // Resting on the first key (one key, or before it): the key's own id both ways.
  TrackPtr one = IntTrack({{4, 7}});
  std::int32_t from = -1, to = -1;
  float factor = -1;
  EXPECT_EQ(library.EvalMorphTrack(one.get(), 2, &from, &to, &factor), 0);
  EXPECT_EQ(from, 7);
  EXPECT_EQ(to, 7);
  EXPECT_EQ(factor, 1.0f);
}

TEST(EvalRotationTrack, SpinAddsARevolution) {
  // Cumulative angles 7 and -7 radians apart: one whole turn (n = 1, -1);
  // 1 radian: none.
  auto make = [](float delta) {
    TrackPtr track(NewTrack());
    Quaternion a, b;
    QuaternionFromAngleAxis(0.0f, 0, 1, 0, &a);
    QuaternionFromAngleAxis(1.0f, 0, 1, 0, &b);
    for (int i = 0; i < 2; ++i) {
      Key* key = new Key{};
      // Holds the accumulated angle. The orientations are 1 radian apart in each track, so this
      // difference alone tells the interpolation about whole turns.
      key->value[0] = i == 0 ? 0.0f : delta;
      key->absRotation = key->controlIn = key->controlOut = i == 0 ? a : b;
      AppendKey(track.get(), key, static_cast<std::uint16_t>(10 * i));
    }
    return track;
  };
  Quaternion plain, spun, back;
  TrackPtr t1 = make(1.0f), t7 = make(7.0f), tm = make(-7.0f);
  InterpolateRotation(t1.get(), 5, &plain);
  InterpolateRotation(t7.get(), 5, &spun);
  InterpolateRotation(tm.get(), 5, &back);
  // plain: a rotation by 0.5. With n = 1 the quaternion arc at u = 0.5 is
  // (0.5 + pi) / 2 from a; with n = -1 it is (0.5 - pi) / 2.
  EXPECT_NEAR(plain.w, std::cos(0.25f), 1e-4f);
  // The two spins end in q and -q, the same orientation: w is about -0.247 here and 0.247 for the
  // backward one, so the sign has to be compared.
  EXPECT_NEAR(spun.w, std::cos((0.5f + 3.14159265f) / 2), 1e-4f);
  EXPECT_NEAR(back.w, std::cos((0.5f - 3.14159265f) / 2), 1e-4f);
}

TEST(EvalRotationTrack, SlerpModeTakesTheShortArc) {
  SceneLibrary library(FlagSlerpRotation);
  TrackPtr track(NewTrack());
  const Quaternion q{0.6f, 0.8f, 0, 0};
  for (int i = 0; i < 2; ++i) {
    Key* key = new Key{};
    // The negated quaternion is the same orientation. Taken directly, the angle between the two is
    // pi, whose sine of 0 cannot be divided by; with one flipped the arc has no length and the
    // result stays q.
    key->absRotation = i == 0 ? q : Quaternion{-q.w, -q.x, -q.y, -q.z};
    AppendKey(track.get(), key, static_cast<std::uint16_t>(10 * i));
  }
  for (float frame : {0.0f, 3.0f, 5.0f, 9.0f}) {
    Quaternion out;
    library.EvalRotationTrack(track.get(), frame, &out);
    EXPECT_NEAR(out.w, q.w, 1e-6f) << frame;
    EXPECT_NEAR(out.x, q.x, 1e-6f) << frame;
  }
}

TEST(EvalTrack, KeysSharingAFrameGiveTheLaterKey) {
  SceneLibrary library(0);
  TrackPtr track = ValueTrack({{0, 0}, {10, 4}, {10, 8}, {20, 8}});
  float f = -1;
  EXPECT_EQ(library.EvalScalarTrack(track.get(), 10, &f), 0);
  // The two keys at 10 bound a segment of length 0, where dividing by the frame difference would
  // give NaN or infinity.
  EXPECT_TRUE(std::isfinite(f));
  TrackPtr same = ValueTrack({{5, 1}, {5, 2}});
  EXPECT_EQ(library.EvalScalarTrack(same.get(), 5, &f), 0);
  EXPECT_EQ(f, 2.0f);
}

}  // namespace
