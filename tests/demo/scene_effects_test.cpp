// The three scene effects on the null backend (GL calls do nothing): their
// clocks and cue lists, the hedra's jump and slide, the group's fly-away, the
// choice of textures, and loads that fail for a missing entry or a damaged
// file. The show's own
// scene files drive the timing cases; small written scenes show the faults.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "demo/group_scene_effect.h"
#include "demo/hedra_effect.h"
#include "demo/makai_effect.h"
#include "demo/scene_effect_support.h"
#include "platform/system_null.h"
#include "scene3ds_writer.h"
#include "vfs/xfile.h"

namespace {

namespace w3 = scene3ds_writer;

constexpr float kRowSeconds = 3.0f * 2.5f / 176.0f;  // speed 3 at tempo 176

MusicPosition Row(int order, int row) { return MakeMusicPosition(order, row); }

// Steps an effect through the music row by row, one update per row, from
// `from` to `to` inclusive; returns the show time after the last update.
float PlayRows(Effect* effect, float time, MusicPosition from, MusicPosition to) {
  for (MusicPosition p = from; p <= to; p = (p & 0xFFFF) == 63 ? Row((p >> 16) + 1, 0) : p + 1) {
    effect->Update(time, p);
    time += kRowSeconds;
  }
  return time - kRowSeconds;
}

bool DebugSays(const std::string& words) {
  for (const std::string& line : sys::null::Log()) {
    if (line.find(words) != std::string::npos) return true;
  }
  return false;
}

class SceneEffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sys::null::Reset();
    XF_Shutdown();
    char pattern[] = "/tmp/grelbit_scene_effects_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    scratch_ = pattern;
  }
  void TearDown() override {
    XF_Shutdown();
    std::filesystem::remove_all(scratch_);
  }
  // The show's own scenes and textures.
  void UseShowData() { ASSERT_TRUE(XF_SetSearchPath(GRELBIT_TEST_SHOW_DIR "/res")); }
  // Only scenes written by the test.
  void UseScratch() { ASSERT_TRUE(XF_SetSearchPath(scratch_.c_str())); }
  void Save(const std::string& name, const w3::SceneDesc& desc) {
    ASSERT_TRUE(w3::SaveFile(scratch_ + "/" + name, w3::WriteScene(desc)));
  }
  // An effect with the show's timing, started by its trigger at `time`.
  template <typename E>
  void Start(E* effect, float duration, MusicPosition trigger, float time) {
    effect->SetTiming(0.0f, duration, 30.0f);
    effect->triggerPosition = trigger;
    ASSERT_EQ(effect->Load(), S_OK);
    effect->Update(time, trigger);
    ASSERT_EQ(effect->localTime, 0.0f);
  }

  std::string scratch_;
};

// A quad mesh with a material group; an empty material name means none.
w3::MeshDesc Quad(const std::string& name, const std::string& material) {
  w3::MeshDesc mesh;
  mesh.name = name;
  mesh.vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  mesh.mapping = {0, 0, 1, 0, 1, 1, 0, 1};
  mesh.faces = {0, 1, 2, 7, 0, 2, 3, 7};
  if (!material.empty()) mesh.groups = {{material, {0, 1}}};
  return mesh;
}

w3::NodeDesc Object(const std::string& name, int id, int parent = -1) {
  w3::NodeDesc node;
  node.chunk = 0xB002;
  node.id = id;
  node.name = name;
  node.parent = static_cast<std::int16_t>(parent);
  node.tracks = {w3::Track(0xB020, {w3::Key(0, 0, 0, 0)}), w3::Track(0xB022, {w3::Key(0, 1, 1, 1)}),
                 w3::Track(0xB021, {w3::Key(0, 0, 0, 0, 1)})};
  return node;
}

w3::NodeDesc Dummy(const std::string& instance, int id) {
  w3::NodeDesc node = Object("$$$DUMMY", id);
  node.instance = instance;
  return node;
}

// --- The polyhedron ----------------------------------------------------

TEST_F(SceneEffectTest, HedraStandsLeftThenJumpsRightAfterOrder14Row0) {
  UseShowData();
  HedraEffect hedra;
  Start(&hedra, 17.784f, Row(10, 0), 30.0f);
  EXPECT_FLOAT_EQ(hedra.xOffset, -0.2f);
  PlayRows(&hedra, 30.0f, Row(10, 1), Row(14, 0));
  EXPECT_FLOAT_EQ(hedra.xOffset, -0.2f);
  PlayRows(&hedra, 40.0f, Row(14, 1), Row(14, 1));
  EXPECT_FLOAT_EQ(hedra.xOffset, 0.2f);
  PlayRows(&hedra, 41.0f, Row(14, 2), Row(15, 32));
  EXPECT_FLOAT_EQ(hedra.xOffset, 0.2f);
}

struct SlideCase {
  const char* name;
  std::vector<MusicPosition> rows;  // one update each, kRowSeconds apart
  float slideStartIndex;            // update whose local time starts the slide
};

TEST_F(SceneEffectTest, HedraSlidesFromTheCueRowOrTheFirstRowPastIt) {
  UseShowData();
  const SlideCase cases[] = {
      // Two frames on the cue row: the slide is timed from the later one.
      {"row seen", {Row(15, 31), Row(15, 32), Row(15, 32), Row(15, 33), Row(15, 34)}, 2},
      // The row is skipped: the slide starts where the music is first past it.
      {"row skipped", {Row(15, 30), Row(15, 31), Row(15, 34), Row(15, 35), Row(15, 36)}, 2},
  };
  for (const SlideCase& c : cases) {
    SCOPED_TRACE(c.name);
    HedraEffect hedra;
    Start(&hedra, 17.784f, Row(10, 0), 30.0f);
    std::vector<float> times, offsets;
    float time = 40.0f;
    for (MusicPosition p : c.rows) {
      hedra.Update(time, p);
      times.push_back(hedra.localTime);
      offsets.push_back(hedra.xOffset);
      time += kRowSeconds;
    }
    const float start = times[static_cast<std::size_t>(c.slideStartIndex)];
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      const float expected =
          c.rows[i] > HedraSlideCue ? 0.2f + (times[i] - start) * 20.0f / 17.784f : 0.2f;
      EXPECT_NEAR(offsets[i], expected, 1e-5f) << "update " << i;
    }
    // Never thrown off to the right: one row after the start it has moved a few hundredths.
    EXPECT_LT(offsets.back(), 0.3f);
  }
}

TEST_F(SceneEffectTest, HedraPassesFrame100OnAndWrapsLaterFrames) {
  UseShowData();
  HedraEffect hedra;
  // 25 frames a second make local time 4 s exactly frame 100.
  hedra.SetTiming(0.0f, 17.784f, 25.0f);
  hedra.triggerPosition = Row(10, 0);
  ASSERT_EQ(hedra.Load(), S_OK);
  hedra.Update(0.0f, Row(10, 0));
  hedra.Update(4.0f, Row(10, 1));
  EXPECT_EQ(hedra.frameCopy, 100.0f);
  EXPECT_EQ(hedra.scene()->frame, 100.0f);  // styar.3ds runs to 110
  hedra.Update(6.0f, Row(10, 2));
  EXPECT_FLOAT_EQ(hedra.frameCopy, 50.0f);
  EXPECT_FLOAT_EQ(hedra.scene()->frame, 50.0f);
}

TEST_F(SceneEffectTest, HedraReleasesItsTextureOnTheFirstUpdateAfterItsEnd) {
  UseShowData();
  HedraEffect hedra;
  Start(&hedra, 17.784f, Row(10, 0), 30.0f);
  EXPECT_TRUE(hedra.loaded);
  hedra.Update(30.0f + 17.7f, Row(16, 0));
  EXPECT_TRUE(hedra.loaded);
  hedra.Update(30.0f + 17.9f, Row(16, 3));
  EXPECT_EQ(hedra.frameCopy, Over);
  EXPECT_FALSE(hedra.loaded);
  EXPECT_EQ(hedra.Unload(), S_OK);
  EXPECT_EQ(hedra.scene(), nullptr);
}

// --- The camera scene --------------------------------------------------

TEST_F(SceneEffectTest, MakaiHidesAtOrder22ShowsFogAt26AndEndsTwoUpdatesAfter34) {
  UseShowData();
  MakaiEffect makai;
  Start(&makai, 317.68f, Row(16, 0), 44.0f);
  struct Expect {
    MusicPosition position;
    int step;
    bool fog;
  };
  const Expect cues[] = {{Row(21, 63), 0, false}, {Row(22, 0), 1, false}, {Row(25, 63), 1, false},
                         {Row(26, 0), 2, true},   {Row(33, 63), 2, true}, {Row(34, 0), 3, true}};
  float time = 45.0f;
  float hiddenFrame = -1.0f;
  for (const Expect& cue : cues) {
    makai.Update(time, cue.position);
    EXPECT_EQ(makai.step, cue.step) << std::hex << cue.position;
    EXPECT_EQ(makai.fog, cue.fog) << std::hex << cue.position;
    // Hidden, the flight goes on: the scene's frame still follows local time.
    if (cue.step == 1) {
      EXPECT_NE(makai.scene()->frame, hiddenFrame);
      hiddenFrame = makai.scene()->frame;
    }
    time += 1.0f;
  }
  makai.Update(time, Row(34, 1));
  EXPECT_GE(makai.localFrame, 0.0f);
  EXPECT_EQ(makai.duration, 0.0f);
  EXPECT_TRUE(makai.loaded);
  makai.Update(time + 0.03f, Row(34, 2));
  EXPECT_EQ(makai.localFrame, Over);
  EXPECT_FALSE(makai.loaded);
}

TEST_F(SceneEffectTest, MakaiTakesOneCueStepPerUpdate) {
  UseShowData();
  MakaiEffect makai;
  Start(&makai, 317.68f, Row(16, 0), 44.0f);
  // The music is already far past every cue.
  std::vector<int> steps;
  for (int i = 0; i < 4; ++i) {
    makai.Update(45.0f + i, Row(40, i));
    steps.push_back(makai.step);
  }
  EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 3}));
  EXPECT_TRUE(makai.fog);
}

TEST(MakaiNames, FifthCharacterFiveMarksAMesh) {
  const struct {
    const char* name;
    bool marked;
  } cases[] = {{"Arch501", true}, {"abcd5", true},  {"Deck_01", false}, {"Arc5", false},
               {"abcd", false},   {"", false},      {"Arch6", false},   {nullptr, false}};
  for (const auto& c : cases) EXPECT_EQ(IsMarkedMeshName(c.name), c.marked) << (c.name ? c.name : "null");
}

// --- The picture-textured scene ------------------------------------------

TEST_F(SceneEffectTest, GroupFliesAwayForTwoSecondsFromOrder48ThenIsGone) {
  UseShowData();
  GroupSceneEffect group;
  Start(&group, 50.0f, Row(36, 0), 98.0f);
  group.Update(110.0f, Row(47, 63));
  EXPECT_EQ(group.zOffset, 0.0f);
  group.Update(110.5f, Row(48, 0));  // the cue: the flight starts here
  EXPECT_EQ(group.zoomState, 1);
  EXPECT_EQ(group.zOffset, 0.0f);
  group.Update(111.5f, Row(48, 23));
  EXPECT_NEAR(group.zOffset, -5.0f, 1e-3f);
  group.Update(112.49f, Row(48, 46));
  EXPECT_NEAR(group.zOffset, -9.95f, 1e-2f);
  EXPECT_GE(group.frameCopy, 0.0f);
  group.Update(112.5f, Row(48, 47));
  EXPECT_EQ(group.zOffset, -100.0f);
  EXPECT_EQ(group.zoomState, -1);
  group.Update(112.53f, Row(48, 48));
  EXPECT_LT(group.frameCopy, 0.0f);  // not drawn
  EXPECT_FALSE(group.loaded);
}

TEST_F(SceneEffectTest, GroupPicksEachMeshsPictureByTheDigitInItsTextureName) {
  UseScratch();
  w3::SceneDesc desc;
  desc.endFrame = 160;
  const char* maps[] = {"mime02_t.png", "ab.png", "mime03_t.png", "", "xxxxx1.png"};
  const char* names[] = {"Two", "Short", "Three", "NoMap", "One"};
  for (int i = 0; i < 5; ++i) {
    w3::MaterialDesc material;
    material.name = names[i];
    material.texture.fileName = maps[i];
    desc.materials.push_back(material);
  }
  desc.meshes = {Quad("Bare", ""),        Quad("M2", "Two"),
                 Quad("MShort", "Short"), Quad("M3", "Three"),
                 Quad("ByMesh", "Bare"),  // a material group naming a mesh, not a material
                 Quad("MNoMap", "NoMap"), Quad("M1", "One")};
  desc.nodes = {Dummy("Group01", 0)};
  for (std::size_t i = 0; i < desc.meshes.size(); ++i) {
    desc.nodes.push_back(Object(desc.meshes[i].name, static_cast<int>(i) + 1, 0));
  }
  Save("6scian2.3ds", desc);

  GroupSceneEffect group;
  ASSERT_EQ(group.Load(), S_OK);
  group.textures[0] = 101;
  group.textures[1] = 102;
  group.textures[2] = 103;
  GLuint choices[16];
  ASSERT_EQ(group.TextureChoices(choices, 16), 7);
  // None before the first picture; a short name, a record that is not a
  // material and a material without a map keep the previous choice.
  EXPECT_EQ(std::vector<GLuint>(choices, choices + 7),
            (std::vector<GLuint>{0, 102, 102, 103, 103, 103, 101}));
}

// --- Scenes without the entry an effect needs ----------------------------

TEST_F(SceneEffectTest, LoadFailsNamingTheFileAndTheMissingEntry) {
  UseScratch();
  w3::SceneDesc plain;
  plain.meshes = {Quad("Other01", "")};
  plain.nodes = {Object("Other01", 0)};
  Save("styar.3ds", plain);
  Save("6scian2.3ds", plain);
  // A mesh that has the camera's name is not a camera.
  w3::SceneDesc cameraMesh;
  cameraMesh.meshes = {Quad("Camera01", "")};
  cameraMesh.nodes = {Object("Camera01", 0)};
  Save("makai.3ds", cameraMesh);

  struct Case {
    Effect* effect;
    const char* file;
    const char* entry;
  };
  HedraEffect hedra;
  MakaiEffect makai;
  GroupSceneEffect group;
  const Case cases[] = {{&hedra, "styar.3ds", "Hedra01"},
                        {&makai, "makai.3ds", "Camera01"},
                        {&group, "6scian2.3ds", "Group01"}};
  for (const Case& c : cases) {
    sys::null::Log().clear();
    EXPECT_EQ(c.effect->Load(), E_FAIL) << c.file;
    EXPECT_TRUE(DebugSays(std::string("'") + c.file + "' has no " + c.entry)) << c.file;
    c.effect->Update(1.0f, Row(50, 0));  // updates and draws stay harmless
    c.effect->Draw();
    EXPECT_EQ(c.effect->Unload(), S_OK);
  }
  EXPECT_EQ(hedra.scene(), nullptr);
  EXPECT_EQ(makai.scene(), nullptr);
  EXPECT_EQ(group.scene(), nullptr);

  // A file that is not there at all.
  std::filesystem::remove(scratch_ + "/styar.3ds");
  sys::null::Log().clear();
  HedraEffect missing;
  EXPECT_EQ(missing.Load(), E_FAIL);
  EXPECT_TRUE(DebugSays("Scene 'styar.3ds' did not load (not found, or it cannot be opened; scene library result 2)"));
}

TEST_F(SceneEffectTest, LoadOfADamagedSceneSaysWhere) {
  UseScratch();
  // A mesh whose face list points past its three vertices.
  w3::ChunkWriter w;
  w3::BeginWorldFile(w);
  w.Begin(0x4000);
  w.Name("Group01");
  w.Begin(0x4100);
  w.Begin(0x4110);
  w.U16(3);
  for (int i = 0; i < 9; ++i) w.Float(0);
  w.End();
  const std::size_t facesAt = w.size();
  w.Begin(0x4120);
  w.U16(1);
  w.U16(0), w.U16(1), w.U16(3), w.U16(0);
  w.End();
  w.End();
  w.End();
  w.End();
  w.End();
  ASSERT_TRUE(w3::SaveFile(scratch_ + "/6scian2.3ds", w.bytes()));

  GroupSceneEffect group;
  EXPECT_EQ(group.Load(), E_FAIL);
  const std::string line = "Debug Scene '6scian2.3ds' did not load (damaged at offset " + std::to_string(facesAt) +
                           ", in chunk 0x4120 of the world pass; scene library result 3).\n";
  EXPECT_EQ(sys::null::Log(), std::vector<std::string>{line});
  EXPECT_EQ(group.scene(), nullptr);
  EXPECT_EQ(group.Unload(), S_OK);
}

TEST_F(SceneEffectTest, ALongNameIsShortenedSoTheReasonStaysWhole) {
  UseScratch();
  const std::string name = std::string(400, 'n') + ".3ds";
  SceneLibrary library(0);
  Scene* scene = nullptr;
  EXPECT_EQ(LoadEffectScene(&library, name.c_str(), false, &scene), E_FAIL);
  EXPECT_EQ(scene, nullptr);
  ASSERT_EQ(sys::null::Log().size(), 1u);
  const std::string line = sys::null::Log()[0].substr(std::string("Debug ").size());
  const std::string reason = "...' did not load (not found, or it cannot be opened; scene library result 2).\n";
  EXPECT_EQ(line.size(), 255u);  // the line's array, less its terminator
  EXPECT_EQ(line.compare(0, 8, "Scene 'n"), 0) << line;
  ASSERT_GE(line.size(), reason.size());
  EXPECT_EQ(line.substr(line.size() - reason.size()), reason) << line;
}

}  // namespace
