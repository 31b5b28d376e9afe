// The per-frame update: object matrices, the hierarchy with and without
// FlagHierarchy, cameras and lights under parents, hide and morph flags,
// transformed vertices and morph blending.
#include <cmath>

#include "scene_fixture.h"

namespace {

// Loads scenes built in memory and checks the matrices, positions, flags and transformed vertices
// that an update leaves in meshes, cameras and lights. Load already runs one update, so several
// tests read results straight after it; the others call Update, which sets the frame first. Track
// values are written in file axes, where y and z are swapped against the library's. A parent's
// translation reaches its children when the scene was loaded with FlagHierarchy.
class SceneUpdateTest : public SceneFileTest {
 protected:
  // A failed assertion ends just this helper, so the calling test still goes on to its own checks.
  void Update(float frame) {
    ASSERT_EQ(library_->SetFrame(frame), 0);
    ASSERT_EQ(library_->UpdateScene(), 0);
  }
};

// A single key at frame 0 holds its value at every later frame, so this track is a constant.
w3::TrackDesc Position(float x, float y, float z) {
  return w3::Track(0xB020, {w3::Key(0, x, y, z)});
}
w3::TrackDesc Scale(float s) { return w3::Track(0xB022, {w3::Key(0, s, s, s)}); }
// A zero angle about the axis (0, 0, 1), which gives the identity quaternion with w = 1.
w3::TrackDesc NoRotation() { return w3::Track(0xB021, {w3::Key(0, 0, 0, 0, 1)}); }

TEST_F(SceneUpdateTest, NothingToUpdate) {
  SceneLibrary library(0);
  EXPECT_EQ(library.UpdateScene(), 9);
  // A record with empty lists, and further down a world without nodes, give the same 9 as no scene
  // at all.
  Scene empty{};
  library.SetScene(&empty);
  EXPECT_EQ(library.UpdateScene(), 9);
  w3::SceneDesc desc;
  desc.meshes = {QuadMesh("A")};
  ASSERT_EQ(Load(desc), 0);  // a world without nodes
  library_->SetScene(scene_);
  EXPECT_EQ(library_->UpdateScene(), 9);
}

TEST_F(SceneUpdateTest, ObjectMatrixFromPositionScaleRotation) {
  w3::SceneDesc desc;
  desc.meshes = {QuadMesh("A")};
  // File position (1, 3, 2) is library (1, 2, 3).
  desc.nodes = {ObjectNode("A", 0, -1, {Position(1, 3, 2), Scale(2), NoRotation()})};
  ASSERT_EQ(Load(desc), 0);
  Mesh* mesh = MeshNamed("A");
  // Each row holds three rotation and scale values and one translation: the scale 2 is on the
  // diagonal, and the position (1, 2, 3) sits at indices 3, 7 and 11.
  const float expected[12] = {2, 0, 0, 1, 0, 2, 0, 2, 0, 0, 2, 3};
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(mesh->matrix.m[i], expected[i]) << i;
  EXPECT_EQ(mesh->position.y, 2.0f);
  EXPECT_EQ(mesh->rotation.w, 1.0f);
}

TEST_F(SceneUpdateTest, ChildMatrixGainsParentTranslationOnlyWithHierarchy) {
  w3::SceneDesc desc;
  desc.meshes = {QuadMesh("Parent"), QuadMesh("Child")};
  desc.nodes = {ObjectNode("Parent", 0, -1, {Position(10, 0, 0), Scale(1), NoRotation()}),
                ObjectNode("Child", 1, 0, {Position(0, 0, 1), Scale(1), NoRotation()})};
  for (std::uint32_t flags : {0u, FlagHierarchy}) {
    ASSERT_EQ(Load(desc, flags), 0);
    Mesh* child = MeshNamed("Child");
    // The child's own position is library (0, 1, 0); the parent's 10 is added to x in the matrix
    // alone.
    EXPECT_FLOAT_EQ(child->matrix.m[3], flags ? 10.0f : 0.0f);
    EXPECT_FLOAT_EQ(child->matrix.m[7], 1.0f);
    EXPECT_EQ(child->position.x, 0.0f);  // its own value stays
  }
}

TEST_F(SceneUpdateTest, CamerasAndLightsUnderParents) {
  w3::SceneDesc desc;
  desc.meshes = {QuadMesh("Base")};
  w3::CameraDesc camera;
  camera.name = "Cam";
  desc.cameras.push_back(camera);
  w3::LightDesc spot;
  spot.name = "Spot";
  spot.spot = true;
  desc.lights.push_back(spot);
  w3::NodeDesc cam;
  cam.chunk = 0xB003;
  cam.id = 1;
  cam.name = "Cam";
  cam.parent = 0;
  cam.tracks = {w3::Track(0xB020, {w3::Key(0, 0, 0, 5)})};  // library (0, 5, 0)
  w3::NodeDesc target;
  target.chunk = 0xB004;
  target.id = 2;
  // The target node carries the camera's name, so its chunk is what sends the track to the
  // camera's target instead of its position.
  target.name = "Cam";
  target.parent = 0;
  target.tracks = {w3::Track(0xB020, {w3::Key(0, 1, 0, 0)})};
  w3::NodeDesc light;
  light.chunk = 0xB007;
  light.id = 3;
  light.name = "Spot";
  light.parent = 1;
  light.tracks = {w3::Track(0xB020, {w3::Key(0, 1, 0, 0)})};
  desc.nodes = {ObjectNode("Base", 0, -1, {Position(10, 0, 0), Scale(1), NoRotation()}), cam,
                target, light};
  ASSERT_EQ(Load(desc, FlagHierarchy), 0);
  Camera* c = CameraNamed("Cam");
  // The camera's (0, 5, 0) plus the base's (10, 0, 0) is (10, 5, 0), and the target's x is 1 + 10
  // = 11. The light then adds its own (1, 0, 0) to the camera's finished position, so a parent has
  // to be updated before its children.
  EXPECT_FLOAT_EQ(c->position.x, 10.0f);
  EXPECT_FLOAT_EQ(c->position.y, 5.0f);
  EXPECT_FLOAT_EQ(c->target.x, 11.0f);
  // The light is placed by the camera's (world) position, translation only.
  Light* l = LightNamed("Spot");
  EXPECT_FLOAT_EQ(l->position.x, 11.0f);
  EXPECT_FLOAT_EQ(l->position.y, 5.0f);

  ASSERT_EQ(Load(desc, 0), 0);
  // Without the flag each position is just the value of its own track.
  c = CameraNamed("Cam");
  EXPECT_FLOAT_EQ(c->position.x, 0.0f);
  EXPECT_FLOAT_EQ(LightNamed("Spot")->position.x, 1.0f);
}

TEST_F(SceneUpdateTest, CameraWithoutTrackMovesAgainAtEveryUpdate) {
  w3::SceneDesc desc;
  desc.meshes = {QuadMesh("Base")};
  w3::CameraDesc camera;
  camera.name = "Cam";
  desc.cameras.push_back(camera);
  w3::NodeDesc cam;
  cam.chunk = 0xB003;
  cam.id = 1;
  cam.name = "Cam";
  cam.parent = 0;
  desc.nodes = {ObjectNode("Base", 0, -1, {Position(10, 0, 0), Scale(1), NoRotation()}), cam};
  ASSERT_EQ(Load(desc, FlagHierarchy), 0);  // loading updates once
  Camera* c = CameraNamed("Cam");
  EXPECT_FLOAT_EQ(c->position.x, 10.0f);
  Update(1);
  // No track rewrites the position, so the parent's 10 is added to the previous result: 0 + 10
  // after loading, 10 + 10 here.
  EXPECT_FLOAT_EQ(c->position.x, 20.0f);
}

TEST_F(SceneUpdateTest, HideFlagFollowsTheTrack) {
  w3::SceneDesc desc;
  desc.meshes = {QuadMesh("A"), QuadMesh("B")};
  desc.nodes = {ObjectNode("A", 0, -1, {w3::Track(0xB029, {w3::Key(0, 0), w3::Key(10, 0)})}),
                ObjectNode("B", 1, -1)};
  ASSERT_EQ(Load(desc), 0);
  Mesh* a = MeshNamed("A");
  Mesh* b = MeshNamed("B");
  for (int frame = 0; frame <= 12; ++frame) {
    Update(static_cast<float>(frame));
    // Frame 10 is still hidden because a forward search stays in the segment that ends there. The
    // frames have to be taken in order: coming back from beyond 10 would give the other state.
    EXPECT_EQ((a->flags & MeshHidden) != 0, frame <= 10) << frame;
    EXPECT_EQ(b->flags & (MeshHidden | MeshMorphing), 0u) << frame;
  }
}

class MorphUpdateTest : public SceneUpdateTest {
 protected:
  w3::SceneDesc MorphScene() {
    w3::SceneDesc desc;
    w3::MeshDesc from = QuadMesh("From");
    w3::MeshDesc to = QuadMesh("To");
    for (std::size_t i = 0; i < to.vertices.size(); ++i) to.vertices[i] *= 3.0f;
    // Starts with the same shape as From, while To is the quad at three times the size. The key
    // names pick the two shapes to blend.
    w3::MeshDesc morphing = QuadMesh("Morphing");
    w3::KeyDesc k0 = w3::Key(0, 0);
    k0.name = "From";
    w3::KeyDesc k1 = w3::Key(10, 0);
    k1.name = "To";
    desc.meshes = {from, to, morphing};
    desc.nodes = {ObjectNode("Morphing", 0, -1,
                             {Position(5, 0, 0), Scale(1), NoRotation(),
                              w3::Track(0xB026, {k0, k1})})};
    return desc;
  }
};

TEST_F(MorphUpdateTest, HalfwayBlendPlacedByTheMorphingMesh) {
  ASSERT_EQ(Load(MorphScene(), FlagTransform | FlagMorph | FlagNormals | FlagMorphNormalsLerp), 0);
  Update(5);
  Mesh* mesh = MeshNamed("Morphing");
  EXPECT_TRUE(mesh->flags & MeshMorphing);
  EXPECT_FLOAT_EQ(mesh->morphFactor, 0.5f);
  // Vertex 2 is (1, 1, 0) in From and (3, 3, 0) in To (file axes): halfway
  // is (2, 0, 2) in library axes, moved by the position (5, 0, 0).
  EXPECT_FLOAT_EQ(mesh->vertices[2].xformPosition.x, 7.0f);
  EXPECT_FLOAT_EQ(mesh->vertices[2].xformPosition.z, 2.0f);
  EXPECT_FLOAT_EQ(mesh->xformBboxMax.x, 7.0f);
  EXPECT_NEAR(std::fabs(mesh->faces[0].xformNormal.y), 1.0f, 1e-4f);
}

TEST_F(MorphUpdateTest, MorphNeedsTheFlagAndAMeshThatFits) {
  ASSERT_EQ(Load(MorphScene(), FlagTransform), 0);
  Update(5);
  Mesh* mesh = MeshNamed("Morphing");
  EXPECT_FLOAT_EQ(mesh->vertices[2].xformPosition.x, 6.0f);  // own vertex (1, 0, 1) + 5

  // A target with fewer vertices than the morphing mesh: unmorphed.
  w3::SceneDesc desc = MorphScene();
  // Vertex 2 of the morphing mesh has no counterpart in a one-vertex target, so blending would
  // read past the target's end. The mesh keeps its own shape, and the normals have to fall back
  // with it.
  desc.meshes[1] = PointsMesh("To", {0, 0, 0});
  ASSERT_EQ(Load(desc, FlagTransform | FlagMorph | FlagNormals | FlagMorphNormalsRecompute), 0);
  Update(5);
  mesh = MeshNamed("Morphing");
  EXPECT_FLOAT_EQ(mesh->vertices[2].xformPosition.x, 6.0f);
  for (std::int32_t i = 0; i < mesh->vertexCount; ++i) {
    EXPECT_TRUE(std::isfinite(mesh->vertices[i].xformNormal.x));
  }
}

TEST_F(MorphUpdateTest, RecomputedNormalsMatchTheMorphedShape) {
  ASSERT_EQ(Load(MorphScene(), FlagTransform | FlagMorph | FlagNormals | FlagMorphNormalsRecompute),
            0);
  Update(5);
  Mesh* mesh = MeshNamed("Morphing");
  for (std::int32_t i = 0; i < mesh->vertexCount; ++i) {
    EXPECT_NEAR(std::fabs(mesh->vertices[i].xformNormal.y), 1.0f, 1e-4f) << i;
  }
}

TEST_F(SceneUpdateTest, IdentityTransformKeepsPositionsAndBoxes) {
  w3::SceneDesc desc;
  desc.meshes = {QuadMesh("A")};
  desc.nodes = {ObjectNode("A", 0, -1, {Position(0, 0, 0), Scale(1), NoRotation()})};
  ASSERT_EQ(Load(desc, FlagTransform | FlagNormals), 0);
  Mesh* mesh = MeshNamed("A");
  for (std::int32_t i = 0; i < mesh->vertexCount; ++i) {
    // Exact comparison holds because multiplying by 1 and adding 0 do not round.
    EXPECT_EQ(mesh->vertices[i].xformPosition.x, mesh->vertices[i].position.x);
    EXPECT_EQ(mesh->vertices[i].xformPosition.y, mesh->vertices[i].position.y);
    EXPECT_EQ(mesh->vertices[i].xformPosition.z, mesh->vertices[i].position.z);
    EXPECT_EQ(mesh->vertices[i].xformNormal.y, mesh->vertices[i].normal.y);
  }
  EXPECT_EQ(mesh->xformBboxMin.x, mesh->bboxMin.x);
  EXPECT_EQ(mesh->xformBboxMax.z, mesh->bboxMax.z);
}

TEST_F(SceneUpdateTest, RepeatedUpdatesAtOneFrameAgree) {
  w3::SceneDesc desc;
  desc.meshes = {QuadMesh("A"), QuadMesh("B")};
  desc.nodes = {
      ObjectNode("A", 0, -1,
                 {w3::Track(0xB020, {w3::Key(0, 0, 0, 0), w3::Key(50, 10, 0, 5)}), Scale(1),
                  w3::Track(0xB021, {w3::Key(0, 0, 0, 0, 1), w3::Key(50, 2.0f, 0, 0, 1)})}),
      ObjectNode("B", 1, 0, {Position(1, 0, 0), Scale(1), NoRotation()})};
  ASSERT_EQ(Load(desc, FlagHierarchy | FlagTransform), 0);
  Update(20);
  // A copy, since the second update writes to the same matrix. Equal results show that the
  // parent's matrix is applied afresh at each update and does not accumulate.
  const Matrix3x4 first = MeshNamed("B")->matrix;
  Update(20);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(MeshNamed("B")->matrix.m[i], first.m[i]);
}

}  // namespace
