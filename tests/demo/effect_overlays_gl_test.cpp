// What the flat overlays draw, recorded in a real GL context (Mesa under
// Xvfb) while the show's Timeline plays the song: every quad's corners in
// the plane z = 0 (after the effect's own transforms), in the order given,
// with their texture coordinates, colours and pictures, and the logo's ten
// circles where the shared random generator puts them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "demo/logo_effect.h"
#include "gl_call_recorder.h"
#include "show_effect.h"
#include "show_gl.h"

namespace {

const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new ShowGLEnvironment("overlay drawing tests"));

// The state the Timeline draws its effects in.
void SetShowState() {
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_FOG);
  glColor3f(1.0f, 1.0f, 1.0f);
}

std::vector<RecordedPrimitive> RecordDraw(ShowPlayer& show, TimelineSlot slot) {
  SetShowState();
  StartGLRecording();
  show.DrawOne(slot);
  return StopGLRecording();
}

// Where a recorded vertex lies in the show's world (the camera's view undone).
Point3 World(const RecordedPrimitive& p, const RecordedVertex& v) {
  return Apply4(Translation4(0.0f, 0.0f, 2.0f) * p.state.modelview, v.position);
}

struct Corner {
  float x, y;
  float s, t;  // texture coordinate; ignored for untextured quads
};

struct Quad {
  Corner corners[4];
  bool textured;
  const char* picture;  // the file the bound texture shows, for textured quads
  float colour[3];      // current colour, for untextured quads
};

// A quad centred on the origin as the overlays lay out their pictures:
// top left, bottom left, bottom right, top right, texture (0,0) at the top left.
Quad PictureQuad(float halfWidth, float halfHeight, const char* picture) {
  return {{{-halfWidth, halfHeight, 0, 0},
           {-halfWidth, -halfHeight, 0, 1},
           {halfWidth, -halfHeight, 1, 1},
           {halfWidth, halfHeight, 1, 0}},
          true,
          picture,
          {0, 0, 0}};
}

Quad PlainQuad(float left, float top, float right, float bottom, float r, float g, float b) {
  return {{{left, top, 0, 0}, {left, bottom, 0, 0}, {right, bottom, 0, 0}, {right, top, 0, 0}},
          false,
          nullptr,
          {r, g, b}};
}

Quad FadeQuad(float fade) { return PlainQuad(-1.3333334f, 1.0f, 1.3333334f, -1.0f, fade, fade, fade); }

// Every GL_QUADS quad the draw gave, in order.
struct DrawnQuad {
  const RecordedPrimitive* primitive;
  const RecordedVertex* vertices;
};

std::vector<DrawnQuad> QuadsOf(const std::vector<RecordedPrimitive>& recorded) {
  std::vector<DrawnQuad> quads;
  for (const RecordedPrimitive& p : recorded) {
    if (p.mode != GL_QUADS) continue;
    EXPECT_EQ(p.vertices.size() % 4, 0u) << "a GL_QUADS block with a loose vertex";
    for (size_t i = 0; i + 4 <= p.vertices.size(); i += 4) quads.push_back({&p, &p.vertices[i]});
  }
  return quads;
}

void ExpectQuads(const std::vector<RecordedPrimitive>& recorded, const std::vector<Quad>& expected) {
  const std::vector<DrawnQuad> drawn = QuadsOf(recorded);
  ASSERT_EQ(drawn.size(), expected.size()) << "quads drawn";
  for (size_t q = 0; q < expected.size(); ++q) {
    const Quad& e = expected[q];
    const DrawnQuad& d = drawn[q];
    for (int i = 0; i < 4; ++i) {
      const Point3 w = World(*d.primitive, d.vertices[i]);
      const Corner& c = e.corners[i];
      EXPECT_NEAR(w.x, c.x, 1e-4f) << "quad " << q << " corner " << i;
      EXPECT_NEAR(w.y, c.y, 1e-4f) << "quad " << q << " corner " << i;
      EXPECT_NEAR(w.z, 0.0f, 1e-5f) << "quad " << q << " corner " << i;
      if (e.textured) {
        EXPECT_EQ(d.vertices[i].s, c.s) << "quad " << q << " corner " << i;
        EXPECT_EQ(d.vertices[i].t, c.t) << "quad " << q << " corner " << i;
      } else {
        for (int k = 0; k < 3; ++k) {
          EXPECT_NEAR(d.vertices[i].colour[k], e.colour[k], 1e-4f) << "quad " << q << " colour " << k;
        }
      }
    }
    EXPECT_EQ(d.primitive->state.texture2D, e.textured) << "quad " << q << " texturing";
    if (e.textured) {
      EXPECT_TRUE(TextureShowsFile(static_cast<GLuint>(d.primitive->state.texture), e.picture))
          << "quad " << q << " should show " << e.picture;
    }
  }
}

float LocalSeconds(int order, int row, int startOrder, int startRow) {
  return SongSecondsAt(order, row) - SongSecondsAt(startOrder, startRow);
}

// --- The bars ------------------------------------------------------------

float BandEdge(float phase) { return (std::cos(phase) + 1.0f) * 0.07f + 0.035f; }

// The six quads of the bars with the groups at (x, y) and the oscillators
// `t` seconds after the start.
std::vector<Quad> BarsQuads(float x, float y, float t) {
  const float blue[3] = {0.0f, 0.502f, 0.753f};
  const float grey = 0.753f;
  const float a = BandEdge(0.4f * t), b = BandEdge(1.013f * t);
  const float c = BandEdge(0.612f * t), d = BandEdge(0.913f * t);
  return {
      PlainQuad(-2, y + 0.035f, 2, y, blue[0], blue[1], blue[2]),
      PlainQuad(-2, y + 0.21f, 2, y + 0.175f, blue[0], blue[1], blue[2]),
      PlainQuad(-2, y + std::fmax(a, b), 2, y + std::fmin(a, b), grey, grey, grey),
      PlainQuad(x, 2, x + 0.035f, -2, blue[0], blue[1], blue[2]),
      PlainQuad(x + 0.175f, 2, x + 0.21f, -2, blue[0], blue[1], blue[2]),
      PlainQuad(x + std::fmin(c, d), 2, x + std::fmax(c, d), -2, grey, grey, grey),
  };
}

// --- The ring of dark discs ----------------------------------------------

// Each disc: rotate the ring by `angle`, the disc by i x 360 / count, move
// it out by (0.275, 0.275) and draw the 0.5 x 0.5 square there.
std::vector<Quad> DiscQuads(float x, float y, int count, float angle) {
  std::vector<Quad> quads;
  for (int i = 0; i < count; ++i) {
    const Matrix4 m = Translation4(x, y, 0) * Rotation4(angle, 0, 0, 1) *
                      Rotation4(float(i) * 360.0f / float(count), 0, 0, 1) * Translation4(0.275f, 0.275f, 0);
    Quad q = PictureQuad(0.25f, 0.25f, "darkdisc.png");
    for (Corner& c : q.corners) {
      const Point3 p = Apply4(m, {c.x, c.y, 0});
      c.x = p.x;
      c.y = p.y;
    }
    // The centre lies 0.389 from the ring's, at 45 + i x 360 / count + angle degrees.
    const double direction = (45.0 + i * 360.0 / count + angle) * 3.14159265358979 / 180.0;
    const Point3 centre = Apply4(m, {0, 0, 0});
    EXPECT_NEAR(centre.x, x + 0.275 * std::sqrt(2.0) * std::cos(direction), 1e-5);
    EXPECT_NEAR(centre.y, y + 0.275 * std::sqrt(2.0) * std::sin(direction), 1e-5);
    quads.push_back(q);
  }
  return quads;
}

struct OverlayCase {
  const char* what;
  TimelineSlot slot;
  int order, row;
  std::vector<Quad> (*quads)(int order, int row);
};

const OverlayCase kOverlayCases[] = {
    {"flash on its cue", SlotFlash, 10, 0,
     [](int, int) { return std::vector<Quad>{PlainQuad(-1.4666667f, 1.1f, 1.4666667f, -1.1f, 1, 1, 1)}; }},
    {"bars shown", SlotBars, 10, 0,
     [](int o, int r) { return BarsQuads(0.75f, 0.5f, LocalSeconds(o, r, 9, 48)); }},
    {"flash fading", SlotFlash, 14, 3,
     [](int o, int r) {
       const float i = 1.0f - LocalSeconds(o, r, 14, 0) / 0.33f;
       return std::vector<Quad>{PlainQuad(-1.4666667f, 1.1f, 1.4666667f, -1.1f, i, i, i)};
     }},
    {"vertical bars mirrored", SlotBars, 14, 3,
     [](int o, int r) { return BarsQuads(-0.75f, 0.5f, LocalSeconds(o, r, 9, 48)); }},
    {"ring of two", SlotDiscRing, 16, 5,
     [](int o, int r) { return DiscQuads(0.15f, 0.15f, 2, 75.0f * LocalSeconds(o, r, 15, 48)); }},
    {"both bars mirrored", SlotBars, 16, 5,
     [](int o, int r) { return BarsQuads(-0.75f, -0.5f, LocalSeconds(o, r, 9, 48)); }},
    {"ring of three", SlotDiscRing, 26, 10,
     [](int o, int r) { return DiscQuads(0.15f, -0.15f, 3, 75.0f * LocalSeconds(o, r, 15, 48)); }},
    {"ring of four", SlotDiscRing, 34, 10,
     [](int o, int r) { return DiscQuads(0.15f, -0.15f, 4, 75.0f * LocalSeconds(o, r, 15, 48)); }},
    {"ring mirrored", SlotDiscRing, 36, 10,
     [](int o, int r) { return DiscQuads(-0.15f, 0.15f, 4, 75.0f * LocalSeconds(o, r, 15, 48)); }},
    {"bars swapped", SlotBars, 36, 10,
     [](int o, int r) { return BarsQuads(0.75f, -0.5f, LocalSeconds(o, r, 9, 48)); }},
    {"third picture", SlotPictures, 38, 5,
     [](int, int) { return std::vector<Quad>{PictureQuad(1.1066667f, 0.83f, "mime03_s.png")}; }},
    {"between pictures", SlotPictures, 40, 0, [](int, int) { return std::vector<Quad>{}; }},
    {"second picture", SlotPictures, 42, 5,
     [](int, int) { return std::vector<Quad>{PictureQuad(1.1066667f, 0.83f, "mime02_s.png")}; }},
    {"first picture", SlotPictures, 44, 31,
     [](int, int) { return std::vector<Quad>{PictureQuad(1.1066667f, 0.83f, "mime01_s.png")}; }},
    {"final picture fading in", SlotFinalPicture, 50, 4,
     [](int o, int r) {
       const float u = LocalSeconds(o, r, 50, 0) / 17.58f;
       return std::vector<Quad>{PictureQuad(0.68f, 0.4f, "vtl2_t.png"), FadeQuad(33.33f * u)};
     }},
    {"final picture", SlotFinalPicture, 52, 0,
     [](int, int) { return std::vector<Quad>{PictureQuad(0.68f, 0.4f, "vtl2_t.png")}; }},
    {"final picture darkening", SlotFinalPicture, 54, 40,
     [](int o, int r) {
       const float u = LocalSeconds(o, r, 50, 0) / 17.58f;
       return std::vector<Quad>{PictureQuad(0.68f, 0.4f, "vtl2_t.png"), FadeQuad(1.0f - (u - 0.7f) * 10.0f)};
     }},
};

TEST(OverlayDrawing, EveryQuadStandsWhereItsEffectPutsIt) {
  ShowPlayer show;
  ASSERT_EQ(show.loadResult, 0);
  for (const OverlayCase& c : kOverlayCases) {
    SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(c.order) + ":" + std::to_string(c.row));
    show.PlayTo(c.order, c.row);
    ExpectQuads(RecordDraw(show, c.slot), c.quads(c.order, c.row));
  }
}

TEST(OverlayDrawing, DiscsAndBandsAreBlendedAsTheirEffectsSay) {
  ShowPlayer show;
  ASSERT_EQ(show.loadResult, 0);
  show.PlayTo(26, 10);
  for (const RecordedPrimitive& p : RecordDraw(show, SlotDiscRing)) {
    EXPECT_TRUE(p.state.blend);
    EXPECT_EQ(p.state.blendSrc, GL_SRC_ALPHA);
    EXPECT_EQ(p.state.blendDst, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(p.state.texEnvMode, GL_MODULATE);
    EXPECT_FALSE(p.state.lighting);
    EXPECT_FALSE(p.state.depthTest);
    EXPECT_FALSE(p.state.depthMask);
  }
  for (const RecordedPrimitive& p : RecordDraw(show, SlotBars)) {
    EXPECT_FALSE(p.state.blend);
    EXPECT_FALSE(p.state.texture2D);
    EXPECT_FALSE(p.state.lighting);
    EXPECT_FALSE(p.state.depthTest);
    EXPECT_FALSE(p.state.depthMask);
  }
}

// --- The logo ------------------------------------------------------------

// The program's generator: state x 214013 + 2531011, value (state >> 16) & 0x7FFF.
struct Generator {
  std::uint32_t state = 1;
  int Next() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
  }
};

struct Circle {
  float x, y, size;
};

// The ten circles as the logo places them at load time, the first effect to
// draw from the generator: reseed with the next value, then size, x, y.
std::vector<Circle> FirstCircles() {
  Generator g;
  std::vector<Circle> circles;
  for (int i = 0; i < 10; ++i) {
    g.state = static_cast<std::uint32_t>(g.Next());
    Circle c;
    c.size = static_cast<float>(g.Next() % 5000) * 0.001f;
    c.x = static_cast<float>(g.Next() % 1000) * 0.001f - 0.5f;
    c.y = static_cast<float>(g.Next() % 1000) * 0.001f - 0.5f;
    circles.push_back(c);
  }
  return circles;
}

TEST(OverlayDrawing, LogoThenItsTenCirclesWhereTheGeneratorPutsThemThenTheFade) {
  ShowPlayer show;
  ASSERT_EQ(show.loadResult, 0);
  // The first two updates only note the time: the circles have not grown yet.
  show.PlayTo(0, 1);
  const std::vector<RecordedPrimitive> recorded = RecordDraw(show, SlotLogo);
  ASSERT_GE(recorded.size(), 3u);

  const float fade = 10.0f * (SongSecondsAt(0, 1) / 23.5f);
  std::vector<RecordedPrimitive> ends = {recorded.front(), recorded.back()};
  ExpectQuads(ends, {PictureQuad(1.0666667f, 0.8f, "vtl_logo.png"), FadeQuad(fade)});
  EXPECT_EQ(recorded.front().state.texEnvMode, GL_DECAL);
  EXPECT_FALSE(recorded.front().state.blend);
  EXPECT_TRUE(recorded.back().state.blend);
  EXPECT_EQ(recorded.back().state.blendSrc, GL_ZERO);
  EXPECT_EQ(recorded.back().state.blendDst, GL_SRC_COLOR);

  // The circles: each drawn (as its whole quad or the parts of it that can
  // change the picture) under one matrix, translate then scale.
  const std::vector<Circle> expected = FirstCircles();
  std::vector<Matrix4> matrices;
  const auto* logo = show.Get<LogoEffect>(SlotLogo);
  for (size_t i = 1; i + 1 < recorded.size(); ++i) {
    const RecordedPrimitive& p = recorded[i];
    EXPECT_EQ(p.state.texture, static_cast<GLint>(logo->circleTexture));
    EXPECT_TRUE(p.state.blend);
    EXPECT_EQ(p.state.blendSrc, GL_DST_COLOR);
    EXPECT_EQ(p.state.blendDst, GL_SRC_ALPHA);
    EXPECT_EQ(p.state.texEnvMode, GL_DECAL);
    if (matrices.empty() || matrices.back() != p.state.modelview) matrices.push_back(p.state.modelview);
    for (const RecordedVertex& v : p.vertices) {
      // Inside the quad (+-0.3), the texture laid out as on the logo's quad.
      EXPECT_LE(std::fabs(v.position.x), 0.3f + 1e-6f);
      EXPECT_LE(std::fabs(v.position.y), 0.3f + 1e-6f);
      EXPECT_NEAR(v.s, 0.5f + v.position.x / 0.6f, 1e-5f);
      EXPECT_NEAR(v.t, 0.5f - v.position.y / 0.6f, 1e-5f);
    }
  }
  EXPECT_TRUE(TextureShowsFile(logo->circleTexture, "circle.png"));
  ASSERT_EQ(matrices.size(), expected.size()) << "circles drawn";
  for (size_t k = 0; k < expected.size(); ++k) {
    const Circle& c = expected[k];
    const Matrix4 m = ShowView4() * Translation4(c.x, c.y, 0) * Scaling4(c.size, c.size, 1);
    EXPECT_LT(LargestDifference(matrices[k], m), 1e-5f)
        << "circle " << k << " should stand at (" << c.x << ", " << c.y << ") at size " << c.size;
  }
}

}  // namespace
