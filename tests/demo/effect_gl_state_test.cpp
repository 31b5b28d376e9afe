// What each effect's Draw leaves of the GL state, in a real GL context (Mesa
// under Xvfb), for all twelve effects of the show played as the show plays
// them: at a few moments of each effect's life, its Draw is called under two
// starting states, the one the show draws in and its opposite. What the
// effect sets must read as it sets it under both; what it does not touch
// must read as it found it under both. Matrices and their stacks always come
// back as they were.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "demo/disc_ring_effect.h"
#include "demo/final_picture_effect.h"
#include "demo/group_scene_effect.h"
#include "demo/hedra_effect.h"
#include "demo/logo_effect.h"
#include "demo/makai_effect.h"
#include "demo/picture_effect.h"
#include "gl_state.h"
#include "show_effect.h"
#include "show_gl.h"

namespace {

const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new ShowGLEnvironment("effect state tests"));

using BlendFunc = std::pair<GLint, GLint>;
using Colour = std::array<float, 3>;

// What a Draw leaves; an empty field: what the Draw found.
struct Leaves {
  std::optional<bool> lighting, depthTest, depthMask, blend, texture2D, fog, normalize;
  std::optional<GLint> shadeModel, texEnv;
  std::optional<BlendFunc> blendFunc;
  std::optional<Colour> colour;
  std::optional<GLuint> texture;
};

// The moment a Draw is looked at: the row last played, and the cue that
// row follows where the effect's look depends on the time since it.
struct Moment {
  int order, row;
  int cueOrder, cueRow;
};

float SecondsSince(const Moment& m, int order, int row) {
  return SongSecondsAt(m.order, m.row) - SongSecondsAt(order, row);
}

Colour Grey(float v) { return {v, v, v}; }

// --- What each effect's Draw leaves, by its own description -------------

// The overlays switch lighting and the depth test back on and depth writes
// back on when they are done.
Leaves OverlayLeaves() {
  Leaves l;
  l.lighting = true;
  l.depthTest = true;
  l.depthMask = true;
  return l;
}

Leaves LogoLeaves(ShowPlayer& show, const Moment& m) {
  auto* logo = show.Get<LogoEffect>(SlotLogo);
  const float u = SongSecondsAt(m.order, m.row) / 23.5f;
  float fade = 1.0f;
  if (u < 0.1f) fade = 10.0f * u;
  if (u > 0.9f) fade = 1.0f - (u - 0.9f) * 10.0f;
  Leaves l = OverlayLeaves();
  l.blend = false;
  l.texEnv = GL_DECAL;
  l.texture = logo->circleTexture;
  if (fade < 1.0f) {
    l.texture2D = false;
    l.blendFunc = BlendFunc(GL_ZERO, GL_SRC_COLOR);
    l.colour = Grey(fade);
  } else {
    l.texture2D = true;  // no fade quad: texturing stays on
    l.blendFunc = BlendFunc(GL_DST_COLOR, GL_SRC_ALPHA);
  }
  return l;
}

Leaves FinalPictureLeaves(ShowPlayer& show, const Moment& m) {
  const float u = SecondsSince(m, 50, 0) / 17.58f;
  float fade = 1.0f;
  if (u < 0.03f) fade = 33.33f * u;
  if (u > 0.7f) fade = 1.0f - (u - 0.7f) * 10.0f;
  Leaves l = OverlayLeaves();
  l.texEnv = GL_DECAL;
  l.texture = show.Get<FinalPictureEffect>(SlotFinalPicture)->texture;
  l.texture2D = !(fade < 1.0f);
  if (fade < 1.0f) {
    l.blend = false;
    l.blendFunc = BlendFunc(GL_ZERO, GL_SRC_COLOR);
    l.colour = Grey(fade);
  }
  return l;
}

Leaves PicturesLeaves(ShowPlayer& show, const Moment& m) {
  // mime03_s.png (index 2) at order 38, mime02_s.png at 42, mime01_s.png at 44.
  const int picture = m.order == 38 ? 2 : m.order == 42 ? 1 : 0;
  Leaves l = OverlayLeaves();
  l.texture2D = true;
  l.texEnv = GL_DECAL;
  l.texture = show.Get<PictureEffect>(SlotPictures)->textures[picture];
  return l;
}

Leaves BarsLeaves(ShowPlayer&, const Moment&) {
  Leaves l = OverlayLeaves();
  l.blend = false;
  l.texture2D = false;
  l.colour = Grey(0.753f);  // the vertical group's band is drawn last
  return l;
}

Leaves DiscRingLeaves(ShowPlayer& show, const Moment&) {
  Leaves l = OverlayLeaves();
  l.texture2D = true;
  l.texture = show.Get<DiscRingEffect>(SlotDiscRing)->texture;
  l.texEnv = GL_MODULATE;
  l.colour = Grey(1.0f);
  l.blend = false;
  l.blendFunc = BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  return l;
}

Leaves FlashLeaves(ShowPlayer&, const Moment& m) {
  Leaves l = OverlayLeaves();
  l.texture2D = false;
  l.blend = false;
  l.blendFunc = BlendFunc(GL_ONE, GL_ONE);
  l.colour = Grey(1.0f - SecondsSince(m, m.cueOrder, m.cueRow) / 0.33f);
  return l;
}

Leaves PlainGridLeaves(ShowPlayer&, const Moment&) {
  Leaves l;  // lighting stays on, fog untouched
  l.texture2D = false;
  return l;
}

Leaves FoggedGridLeaves(ShowPlayer&, const Moment&) {
  Leaves l;
  l.texture2D = false;
  l.fog = false;
  return l;
}

Leaves HedraLeaves(ShowPlayer& show, const Moment&) {
  Leaves l;
  l.shadeModel = GL_SMOOTH;  // flat while the polyhedron is drawn
  l.texture2D = true;
  l.texEnv = GL_MODULATE;
  l.texture = show.Get<HedraEffect>(SlotHedra)->texture;
  l.normalize = false;  // enabled and disabled inside the display list
  return l;
}

// The last mesh with vertices in the scene's world list.
const Mesh* LastMesh(const Scene& scene) {
  const Mesh* last = nullptr;
  for (const WorldEntry* e = scene.worldFirst; e != nullptr; e = e->next) {
    if (e->kind == WorldMesh && static_cast<const Mesh*>(e->record)->vertexCount > 0) {
      last = static_cast<const Mesh*>(e->record);
    }
  }
  return last;
}

Leaves MakaiLeaves(ShowPlayer& show, const Moment&) {
  auto* makai = show.Get<MakaiEffect>(SlotMakai);
  const char* name = LastMesh(*makai->scene())->name;
  const bool marked = std::string(name).size() >= 5 && name[4] == '5';
  Leaves l;
  l.fog = false;  // the fog density is put back as found
  l.normalize = false;
  l.texture2D = true;
  l.texEnv = GL_MODULATE;
  l.texture = makai->textures[marked ? 0 : 1];
  return l;
}

Leaves GroupLeaves(ShowPlayer& show, const Moment&) {
  auto* group = show.Get<GroupSceneEffect>(SlotGroupScene);
  GLuint chosen = 0;
  for (const WorldEntry* e = group->scene()->worldFirst; e != nullptr; e = e->next) {
    if (e->kind != WorldMesh) continue;
    const Mesh& mesh = *static_cast<const Mesh*>(e->record);
    if (mesh.vertexCount < 1) continue;
    const char digit = PictureDigitOf(*group->scene(), mesh);
    if (digit >= '1' && digit <= '3') chosen = group->textures[digit - '1'];
  }
  Leaves l;
  l.fog = false;
  l.normalize = false;
  l.texture2D = true;
  l.texEnv = GL_MODULATE;
  l.texture = chosen;
  return l;
}

// Hidden, waiting or between flashes: nothing is drawn, nothing changes.
Leaves Untouched(ShowPlayer&, const Moment&) { return Leaves{}; }

struct Case {
  const char* what;
  TimelineSlot slot;
  Moment at;
  Leaves (*leaves)(ShowPlayer&, const Moment&);
};

// In the order of the song, so that one Timeline plays through all of them.
const Case kCases[] = {
    {"logo fading in", SlotLogo, {0, 16, 0, 0}, LogoLeaves},
    {"logo at full brightness", SlotLogo, {4, 0, 0, 0}, LogoLeaves},
    {"ripple grid", SlotRippleGrid1, {6, 10, 0, 0}, PlainGridLeaves},
    {"flash before its first cue", SlotFlash, {9, 0, 0, 0}, Untouched},
    {"bars waiting hidden", SlotBars, {9, 50, 0, 0}, Untouched},
    {"flash on its cue", SlotFlash, {10, 0, 10, 0}, FlashLeaves},
    {"bars shown", SlotBars, {10, 0, 0, 0}, BarsLeaves},
    {"ripple grid receding", SlotRippleGrid1, {10, 5, 0, 0}, PlainGridLeaves},
    {"polyhedron on the left", SlotHedra, {10, 5, 0, 0}, HedraLeaves},
    {"flash fading", SlotFlash, {14, 3, 14, 0}, FlashLeaves},
    {"polyhedron sliding", SlotHedra, {15, 40, 0, 0}, HedraLeaves},
    {"disc ring waiting hidden", SlotDiscRing, {15, 50, 0, 0}, Untouched},
    {"disc ring shown", SlotDiscRing, {16, 0, 0, 0}, DiscRingLeaves},
    {"camera scene", SlotMakai, {16, 5, 0, 0}, MakaiLeaves},
    {"camera scene hidden", SlotMakai, {22, 5, 0, 0}, Untouched},
    {"wave grid flat", SlotWaveGrid, {22, 5, 0, 0}, PlainGridLeaves},
    {"wave grid kicked", SlotWaveGrid, {24, 30, 0, 0}, PlainGridLeaves},
    {"camera scene in fog", SlotMakai, {26, 5, 0, 0}, MakaiLeaves},
    {"bars shown again", SlotBars, {26, 3, 0, 0}, BarsLeaves},
    {"disc ring of four", SlotDiscRing, {34, 5, 0, 0}, DiscRingLeaves},
    {"group scene", SlotGroupScene, {36, 5, 0, 0}, GroupLeaves},
    {"pictures waiting hidden", SlotPictures, {37, 10, 0, 0}, Untouched},
    {"third picture", SlotPictures, {38, 0, 0, 0}, PicturesLeaves},
    {"second picture", SlotPictures, {42, 5, 0, 0}, PicturesLeaves},
    {"first picture", SlotPictures, {44, 20, 0, 0}, PicturesLeaves},
    {"fogged ripple grid", SlotRippleGrid2, {48, 10, 0, 0}, FoggedGridLeaves},
    {"group scene flying away", SlotGroupScene, {48, 10, 0, 0}, GroupLeaves},
    {"fogged ripple grid receding", SlotRippleGrid2, {49, 10, 0, 0}, FoggedGridLeaves},
    {"final picture fading in", SlotFinalPicture, {50, 4, 0, 0}, FinalPictureLeaves},
    {"final picture", SlotFinalPicture, {52, 0, 0, 0}, FinalPictureLeaves},
    {"final picture darkening", SlotFinalPicture, {54, 40, 0, 0}, FinalPictureLeaves},
};

// --- The two starting states ---------------------------------------------

void SetCapability(GLenum capability, bool on) { on ? glEnable(capability) : glDisable(capability); }

// The state the show draws in, or (`opposite`) everything the other way.
void SetStartingState(bool opposite, GLuint texture) {
  const bool on = !opposite;
  SetCapability(GL_LIGHTING, on);
  SetCapability(GL_LIGHT0, on);
  SetCapability(GL_DEPTH_TEST, on);
  SetCapability(GL_CULL_FACE, on);
  SetCapability(GL_BLEND, !on);
  SetCapability(GL_FOG, !on);
  SetCapability(GL_TEXTURE_2D, !on);
  SetCapability(GL_NORMALIZE, !on);
  glDepthMask(on ? GL_TRUE : GL_FALSE);
  glShadeModel(on ? GL_SMOOTH : GL_FLAT);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, on ? GL_MODULATE : GL_BLEND);
  glBlendFunc(on ? GL_ONE : GL_SRC_COLOR, on ? GL_ZERO : GL_DST_ALPHA);
  on ? glColor3f(0.25f, 0.5f, 0.75f) : glColor3f(0.9f, 0.1f, 0.4f);
  glBindTexture(GL_TEXTURE_2D, texture);
  glFogi(GL_FOG_MODE, on ? GL_EXP2 : GL_LINEAR);
  glFogf(GL_FOG_DENSITY, on ? 0.3f : 0.77f);
  const GLfloat sky[4] = {0.651f, 0.823f, 1.0f, 1.0f};
  const GLfloat dusk[4] = {0.2f, 0.3f, 0.4f, 1.0f};
  glFogfv(GL_FOG_COLOR, on ? sky : dusk);
}

GLuint OneTexelTexture() {
  GLuint name = 0;
  const unsigned char texel[4] = {10, 200, 30, 255};
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
  return name;
}

template <typename T>
void ExpectLeft(const char* field, const std::optional<T>& set, const T& found, const T& after) {
  EXPECT_EQ(after, set ? *set : found) << field << (set ? " (set by the effect)" : " (as found)");
}

void ExpectColour(const std::optional<Colour>& set, const float* found, const float* after) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(after[i], set ? (*set)[i] : found[i], 1e-4f)
        << "current colour [" << i << "]" << (set ? " (set by the effect)" : " (as found)");
  }
  EXPECT_EQ(after[3], found[3]) << "current colour alpha";
}

void ExpectLeaves(const Leaves& l, const GLState& before, const GLState& after) {
  ExpectLeft("lighting", l.lighting, before.lighting, after.lighting);
  ExpectLeft("depth test", l.depthTest, before.depthTest, after.depthTest);
  ExpectLeft("depth mask", l.depthMask, before.depthMask, after.depthMask);
  ExpectLeft("blending", l.blend, before.blend, after.blend);
  ExpectLeft("texturing", l.texture2D, before.texture2D, after.texture2D);
  ExpectLeft("fog", l.fog, before.fog, after.fog);
  ExpectLeft("normalize", l.normalize, before.normalize, after.normalize);
  ExpectLeft("shade model", l.shadeModel, before.shadeModel, after.shadeModel);
  ExpectLeft("texture environment", l.texEnv, before.texEnvMode, after.texEnvMode);
  ExpectLeft("blend function", l.blendFunc, BlendFunc(before.blendSrc, before.blendDst),
             BlendFunc(after.blendSrc, after.blendDst));
  const std::optional<GLint> texture =
      l.texture ? std::optional<GLint>(static_cast<GLint>(*l.texture)) : std::nullopt;
  ExpectLeft("bound texture", texture, before.texture, after.texture);
  ExpectColour(l.colour, before.colour, after.colour);

  // Never touched by an effect's Draw.
  EXPECT_EQ(after.cullFace, before.cullFace) << "culling";
  EXPECT_EQ(after.light0, before.light0) << "light 0";
  EXPECT_EQ(after.fogMode, before.fogMode) << "fog mode";
  EXPECT_EQ(after.fogDensity, before.fogDensity) << "fog density";
  for (int i = 0; i < 4; ++i) EXPECT_EQ(after.fogColour[i], before.fogColour[i]) << "fog colour " << i;

  // Matrices: every push popped, the camera's view as it was.
  EXPECT_EQ(after.matrixMode, GL_MODELVIEW);
  EXPECT_EQ(after.modelviewDepth, before.modelviewDepth) << "modelview stack";
  EXPECT_EQ(after.projectionDepth, before.projectionDepth) << "projection stack";
  EXPECT_EQ(after.textureDepth, before.textureDepth) << "texture stack";
  EXPECT_LT(LargestDifference(after.modelview, ShowView4()), 1e-6f) << "modelview matrix";
  EXPECT_EQ(after.projection, before.projection) << "projection matrix";
}

TEST(EffectGLState, EveryDrawLeavesTheStateItsEffectSetsAndKeepsTheRest) {
  ShowPlayer show;
  ASSERT_EQ(show.loadResult, 0);
  const GLuint found[2] = {OneTexelTexture(), OneTexelTexture()};
  while (glGetError() != GL_NO_ERROR) {
  }
  for (const Case& c : kCases) {
    show.PlayTo(c.at.order, c.at.row);
    for (bool opposite : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(c.at.order) + ":" +
                   std::to_string(c.at.row) + (opposite ? ", from the opposite state" : ""));
      SetStartingState(opposite, found[opposite]);
      glMatrixMode(GL_MODELVIEW);
      glLoadIdentity();
      gluLookAt(0.0, 0.0, 2.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
      const GLState before = ReadGLState();
      show.DrawOne(c.slot);
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
      const GLState after = ReadGLState();
      ExpectLeaves(c.leaves(show, c.at), before, after);
    }
  }
  glDeleteTextures(2, found);
}

}  // namespace
