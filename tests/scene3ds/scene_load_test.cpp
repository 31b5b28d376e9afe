// Loading and lifecycle: the extension test, current-scene rules, SetFrame
// bounds, NormaliseScene, normals, free paths and list operations.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "scene3ds/normals.h"
#include "scene_fixture.h"

namespace {

// Writes small generated scenes to disk and checks how the library loads, switches, normalises and
// frees them, by result code and by the mesh data left behind. Tests about the current scene or an
// empty library build a SceneLibrary of their own, while the others call Load first and then work
// on meshes looked up by name. The normals tests compare the library's result with a slower
// reference scan that keeps its output in xformNormal.
class SceneLoadTest : public SceneFileTest {};

w3::SceneDesc SimpleScene() {
  w3::SceneDesc desc;
  desc.meshes = {QuadMesh("Quad")};
  desc.nodes = {ObjectNode("Quad", 0, -1)};
  return desc;
}

TEST_F(SceneLoadTest, ExtensionTest) {
  const std::vector<std::uint8_t> bytes = w3::WriteScene(SimpleScene());
  struct Case {
    const char* name;
    SceneResult expected;
  } cases[] = {{"makai.3ds", 0},    {"MAKAI.3DS", 0},  {"Makai.3dS", 0},
               {"makai.3dsx", 5},   {"makai", 5},      {"makai.b.3ds", 5},
               {"missing.3ds", 2}};
  // The bytes are the same valid scene in every case, so the name alone decides the result. Letter
  // case is ignored, and a second dot is refused with 5 even though makai.b.3ds ends in the right
  // extension.
  for (const Case& c : cases) {
    Save(c.name, bytes);
    // Deleted again after saving, so the name passes the extension test and the load fails on the
    // absent file, with 2 rather than 5.
    if (std::string(c.name) == "missing.3ds") std::remove((directory_ + "/missing.3ds").c_str());
    SceneLibrary library(0);
    Scene* scene = nullptr;
    ASSERT_EQ(library.NewScene(&scene), 0);
    EXPECT_EQ(library.LoadScene(c.name, scene), c.expected) << c.name;
    // FreeScene releases what the record holds but not the record, which the caller deletes
    // afterwards.
    library.FreeScene(scene);
    delete scene;
  }
}

TEST_F(SceneLoadTest, LoadedSceneStaysCurrentOnlyWithoutAnother) {
  Save("a.3ds", w3::WriteScene(SimpleScene()));
  SceneLibrary library(0);
  Scene* first = nullptr;
  Scene* second = nullptr;
  library.NewScene(&first);
  library.NewScene(&second);
  ASSERT_EQ(library.LoadScene("a.3ds", first), 0);
  // Nothing was current before this load, so the loaded scene stays current and FindByName can
  // search it without SetScene.
  EXPECT_EQ(library.scene, first);
  WorldEntry* entry = nullptr;
  EXPECT_EQ(library.FindByName("Quad", &entry), 0);
  EXPECT_NE(entry, nullptr);
  ASSERT_EQ(library.LoadScene("a.3ds", second), 0);
  // With first already current, loading into second makes first current again at the end.
  EXPECT_EQ(library.scene, first);
  EXPECT_EQ(library.SetScene(nullptr), 10);
  EXPECT_EQ(library.scene, first);
  // A failed load also restores the saved scene.
  EXPECT_EQ(library.LoadScene("none.3ds", second), 2);
  EXPECT_EQ(library.scene, first);
  for (Scene* s : {first, second}) {
    library.FreeScene(s);
    delete s;
  }
}

TEST_F(SceneLoadTest, LoadMotionNeedsAWorld) {
  SceneLibrary library(0);
  Scene* scene = nullptr;
  library.NewScene(&scene);
  // The missing world is reported before the name matters: neither an absent file nor a wrong
  // extension changes the 9.
  EXPECT_EQ(library.LoadMotion("nothing-opened.3ds", scene), 9);
  EXPECT_EQ(library.LoadMotion("bad.ext", scene), 9);
  delete scene;
}

TEST_F(SceneLoadTest, SetFrameBounds) {
  w3::SceneDesc desc = SimpleScene();
  desc.startFrame = 10;
  desc.endFrame = 20;
  ASSERT_EQ(Load(desc), 0);
  EXPECT_EQ(library_->SetFrame(10), 0);
  EXPECT_EQ(library_->SetFrame(15.5f), 0);
  EXPECT_EQ(library_->SetFrame(20), 6);
  EXPECT_EQ(library_->SetFrame(9.9f), 6);
  // NaN is false in every ordered comparison, so the range test has to accept only values proven
  // to lie inside.
  EXPECT_EQ(library_->SetFrame(NAN), 6);
  EXPECT_EQ(scene_->frame, 15.5f);
  // With start equal to end no frame fits a range that excludes its end, and this has its own
  // result, 8.
  desc.startFrame = desc.endFrame = 30;
  ASSERT_EQ(Load(desc), 0);
  EXPECT_EQ(library_->SetFrame(30), 8);
  SceneLibrary none(0);
  EXPECT_EQ(none.SetFrame(0), 9);
}

TEST_F(SceneLoadTest, NormaliseScalesEachAxisByItsExtent) {
  w3::SceneDesc desc;
  // Library x in [-2, 2], y in [0, 1], z in [5, 6]: file (x, z, y).
  desc.meshes = {PointsMesh("Wide", {-2, 5, 0, 2, 6, 1}), PointsMesh("Other", {0, 5.5f, 0.5f})};
  desc.keyframer = false;
  ASSERT_EQ(Load(desc), 0);
  library_->SetScene(scene_);
  EXPECT_EQ(library_->NormaliseScene(), 0);
  Mesh* wide = MeshNamed("Wide");
  // The x extent is 2 - (-2) = 4, so -2 becomes -0.5. Positions are scaled but not centred: z has
  // extent 1 and stays at 5. Other lies inside Wide's box and leaves the extents alone.
  EXPECT_EQ(wide->vertices[0].position.x, -0.5f);
  EXPECT_EQ(wide->vertices[0].position.z, 5.0f);
  EXPECT_EQ(wide->vertices[1].position.y, 1.0f);
  EXPECT_EQ(wide->bboxMin.x, -0.5f);
}

TEST_F(SceneLoadTest, NormaliseWithoutExtentLeavesTheAxis) {
  w3::SceneDesc desc;
  desc.meshes = {PointsMesh("Flat", {-2, 7, 3, 2, 7, 3})};  // y and z have no extent
  desc.keyframer = false;
  ASSERT_EQ(Load(desc), 0);
  library_->SetScene(scene_);
  EXPECT_EQ(library_->NormaliseScene(), 0);
  Mesh* flat = MeshNamed("Flat");
  // Only x has an extent, 4, so 2 becomes 0.5; y and z cannot be divided by an extent of 0.
  EXPECT_EQ(flat->vertices[1].position.x, 0.5f);
  EXPECT_EQ(flat->vertices[1].position.y, 3.0f);
  EXPECT_EQ(flat->vertices[1].position.z, 7.0f);
  desc.meshes = {PointsMesh("None", {})};
  ASSERT_EQ(Load(desc), 0);
  library_->SetScene(scene_);
  EXPECT_EQ(library_->NormaliseScene(), 0);
}

TEST_F(SceneLoadTest, NormalsOfAQuadAndAnUnusedVertex) {
  w3::SceneDesc desc = SimpleScene();
  desc.meshes[0].vertices.insert(desc.meshes[0].vertices.end(), {5, 5, 5});
  ASSERT_EQ(Load(desc, FlagNormals), 0);
  Mesh* mesh = MeshNamed("Quad");
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(std::fabs(mesh->vertices[i].normal.y), 1.0f, 1e-4f);
    EXPECT_EQ(mesh->vertices[i].normal.x, 0.0f);
  }
  // No face uses this vertex, so its normal must stay zero instead of becoming NaN through a count
  // of 0.
  EXPECT_EQ(mesh->vertices[4].normal.x, 0.0f);
  EXPECT_EQ(mesh->vertices[4].normal.y, 0.0f);
  EXPECT_EQ(mesh->vertices[4].normal.z, 0.0f);
  EXPECT_NEAR(std::fabs(mesh->faces[1].normal.y), 1.0f, 1e-4f);
}

// The per-vertex scan that the linear computation must reproduce bit for bit.
void ReferenceNormals(Mesh* mesh) {
  // Reads the face normals left by the load and writes to xformNormal, so the vertex normals under
  // test survive for comparison.
  for (std::int32_t i = 0; i < mesh->vertexCount; ++i) {
    Vector3 sum{0, 0, 0};
    int count = 0;
    for (std::int32_t j = 0; j < mesh->faceCount; ++j) {
      const MeshFace& f = mesh->faces[j];
      const auto v = static_cast<std::uint32_t>(i);
      // A face that repeats a corner is still added once, and in face order, because float sums
      // depend on the order.
      if (f.a == v || f.b == v || f.c == v) {
        Vector3Add(&sum, &f.normal, &sum);
        ++count;
      }
    }
    if (count == 0) {
      mesh->vertices[i].xformNormal = Vector3{0, 0, 0};
    } else {
      const Vector3 mean{sum.x / count, sum.y / count, sum.z / count};
      Vector3Normalize(&mean, &mesh->vertices[i].xformNormal);
    }
  }
}

TEST_F(SceneLoadTest, LinearNormalsMatchThePerVertexScanBitForBit) {
  // A bumpy grid with degenerate faces (repeated corners) and shared vertices.
  w3::MeshDesc grid;
  grid.name = "Grid";
  const int n = 12;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      grid.vertices.insert(grid.vertices.end(),
                           {x * 0.7f, y * 1.3f, std::sin(x * 0.9f) * std::cos(y * 1.7f) * 3.1f});
    }
  }
  for (int y = 0; y + 1 < n; ++y) {
    for (int x = 0; x + 1 < n; ++x) {
      const auto i = static_cast<std::uint16_t>(y * n + x);
      grid.faces.insert(grid.faces.end(), {i, static_cast<std::uint16_t>(i + 1),
                                           static_cast<std::uint16_t>(i + n), 0});
      grid.faces.insert(grid.faces.end(), {static_cast<std::uint16_t>(i + 1),
                                           static_cast<std::uint16_t>(i + n + 1),
                                           static_cast<std::uint16_t>(i + n), 0});
    }
  }
  // Two faces without area: one names vertex 3 twice, the other vertex 5 three times. A
  // computation that walks corners must not add such a face more than once per vertex.
  grid.faces.insert(grid.faces.end(), {3, 3, 4, 0, 5, 5, 5, 0});
  w3::SceneDesc desc;
  desc.meshes = {grid};
  desc.keyframer = false;
  ASSERT_EQ(Load(desc, FlagNormals), 0);
  Mesh* mesh = MeshNamed("Grid");
  ReferenceNormals(mesh);
  for (std::int32_t i = 0; i < mesh->vertexCount; ++i) {
    const MeshVertex& v = mesh->vertices[i];
    // Comparing bytes also tells 0 from -0, which a float comparison would not.
    EXPECT_EQ(std::memcmp(&v.normal, &v.xformNormal, sizeof(Vector3)), 0) << i;
  }
  // The same on transformed positions.
  for (std::int32_t i = 0; i < mesh->vertexCount; ++i) {
    // Equal inputs are filled in by hand, so the recomputed normals must equal those made by the
    // load.
    mesh->vertices[i].xformPosition = mesh->vertices[i].position;
  }
  library_->RecomputeXformNormals(mesh);
  for (std::int32_t j = 0; j < mesh->faceCount; ++j) {
    EXPECT_EQ(std::memcmp(&mesh->faces[j].xformNormal, &mesh->faces[j].normal, sizeof(Vector3)), 0);
  }
  for (std::int32_t i = 0; i < mesh->vertexCount; ++i) {
    EXPECT_EQ(std::memcmp(&mesh->vertices[i].xformNormal, &mesh->vertices[i].normal,
                          sizeof(Vector3)),
              0)
        << i;
  }
}

TEST_F(SceneLoadTest, FreePaths) {
  ASSERT_EQ(Load(SimpleScene()), 0);
  EXPECT_EQ(library_->FreeMotion(scene_), 0);
  EXPECT_EQ(library_->FreeMotion(scene_), 10);
  EXPECT_EQ(library_->FreeWorld(scene_), 0);
  EXPECT_EQ(library_->FreeWorld(scene_), 10);
  EXPECT_EQ(library_->FreeWorld(nullptr), 10);
  library_->FreeScene(scene_);  // nothing left: nothing happens
  // The scene record can be loaded again.
  EXPECT_EQ(library_->LoadScene("test.3ds", scene_), 0);
  EXPECT_EQ(CountNodes(), 1);
}

TEST_F(SceneLoadTest, ListOperationsOnAnEmptyLibrary) {
  SceneLibrary library(0);
  // A marker that is never dereferenced: finding it unchanged shows that the failed lookup wrote
  // no output.
  WorldEntry* entry = reinterpret_cast<WorldEntry*>(0x1);
  EXPECT_EQ(library.FindByName("x", &entry), 9);
  EXPECT_EQ(entry, reinterpret_cast<WorldEntry*>(0x1));
  EXPECT_EQ(library.AddWorldEntry(WorldMesh, nullptr), 9);
  EXPECT_EQ(library.AddNode(NodeObject, 0, -1, nullptr, nullptr), 9);
  Track* track = NewTrack();
  EXPECT_EQ(library.AttachTrack(TrackPosition, 0, track), 9);  // the track is freed
  EXPECT_EQ(AppendKey(nullptr, nullptr, 0), 10);
}

TEST_F(SceneLoadTest, FindByNameIsCaseSensitiveAndAttachTrackFollowsTheTable) {
  w3::SceneDesc desc = SimpleScene();
  w3::CameraDesc camera;
  camera.name = "Camera01";
  desc.cameras.push_back(camera);
  ASSERT_EQ(Load(desc), 0);
  library_->SetScene(scene_);
  WorldEntry* entry = nullptr;
  // An unknown name is not an error: the result is 0 with a null entry, so callers have to check
  // the pointer.
  EXPECT_EQ(library_->FindByName("camera01", &entry), 0);
  EXPECT_EQ(entry, nullptr);
  EXPECT_EQ(library_->FindByName("Camera01", &entry), 0);
  EXPECT_NE(entry, nullptr);
  EXPECT_EQ(library_->FindById(1, &entry), 0);
  EXPECT_EQ(WorldRecordId(entry), 1);

  auto* tracks = static_cast<ObjectTracks*>(scene_->nodeFirst->tracks);
  EXPECT_EQ(library_->AttachTrack(TrackColour, 0, NewTrack()), 0);  // not for objects: dropped
  Track* first = NewTrack();
  Track* second = NewTrack();
  EXPECT_EQ(library_->AttachTrack(TrackPosition, 0, first), 0);
  EXPECT_EQ(tracks->position, first);
  EXPECT_EQ(library_->AttachTrack(TrackPosition, 0, second), 0);  // replaces (and frees) first
  EXPECT_EQ(tracks->position, second);
  EXPECT_EQ(library_->AttachTrack(TrackPosition, 77, NewTrack()), 256);
}

TEST_F(SceneLoadTest, AppendKeyKeepsFileOrder) {
  std::unique_ptr<Track, void (*)(Track*)> track(NewTrack(), DeleteTrack);
  AppendKey(track.get(), new Key{}, 10);
  AppendKey(track.get(), new Key{}, 5);
  // Keys stay in the order they were appended, so lastFrame is 5, the frame of the newest key, and
  // not the largest frame. The cursor moves to that key too.
  EXPECT_EQ(track->first->frame, 10.0f);
  EXPECT_EQ(track->first->next->frame, 5.0f);
  EXPECT_EQ(track->lastFrame, 5.0f);
  EXPECT_EQ(track->keyCount, 2);
  EXPECT_EQ(track->cursor, track->first->next);
}

}  // namespace
