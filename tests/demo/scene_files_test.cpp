// The show's three scene files, as built from assets/scenes: each loads
// through the file system (from res/ and from the archive) with the flags of
// the effect that shows it, and holds what that effect reads: the names and
// kinds it looks up, keyed tracks that loop over the effect's period, a
// segment that admits the period's last frame, mapping, and the extents the
// effect's scaling assumes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "demo/makai_effect.h"
#include "scene3ds/scene_library.h"
#include "vfs/xfile.h"

namespace {

struct LoadedScene {
  explicit LoadedScene(std::uint32_t flags) : library(flags) {}
  ~LoadedScene() {
    if (scene != nullptr) {
      library.FreeScene(scene);
      library.FreeMotion(scene);
    }
    delete scene;
  }
  SceneResult Load(const char* name) {
    if (library.NewScene(&scene) != SceneOk) return SceneOutOfMemory;
    return library.LoadScene(name, scene);
  }
  template <typename Record>
  Record* Find(const char* name, std::uint32_t kind) {
    WorldEntry* entry = nullptr;
    if (library.FindByName(name, &entry) != SceneOk || entry == nullptr || entry->kind != kind) {
      return nullptr;
    }
    return static_cast<Record*>(entry->record);
  }
  KeyframerNode* Node(const void* record, std::uint32_t kind) {
    for (KeyframerNode* node = scene->nodeFirst; node != nullptr; node = node->next) {
      if (node->record == record && node->kind == kind) return node;
    }
    return nullptr;
  }
  // Brings the scene to `frame` and returns a copy of what `read` takes from it.
  template <typename Read>
  auto At(float frame, Read read) {
    EXPECT_EQ(library.SetFrame(frame), SceneOk) << "frame " << frame;
    library.UpdateScene();
    return read();
  }

  SceneLibrary library;
  Scene* scene = nullptr;
};

float Distance(const Vector3& a, const Vector3& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// The angle between two orientations, in radians (0 for the same one).
float AngleBetween(const Quaternion& a, const Quaternion& b) {
  Quaternion na, nb;
  QuaternionNormalize(&a, &na);
  QuaternionNormalize(&b, &nb);
  const float dot = std::fabs(QuaternionDot(&na, &nb));
  return 2.0f * std::acos(dot > 1.0f ? 1.0f : dot);
}

// What the effects' glRotatef does with an orientation: a right-handed turn
// by its angle about its axis (Rodrigues' formula).
Vector3 Rotate(const Quaternion& q, Vector3 v) {
  float angle, x, y, z;
  QuaternionToAngleAxis(&q, &angle, &x, &y, &z);
  const float length = std::sqrt(x * x + y * y + z * z);
  if (length == 0.0f) return v;
  const Vector3 k{x / length, y / length, z / length};
  const float c = std::cos(angle), s = std::sin(angle);
  const float kv = k.x * v.x + k.y * v.y + k.z * v.z;
  const Vector3 kxv{k.y * v.z - k.z * v.y, k.z * v.x - k.x * v.z, k.x * v.y - k.y * v.x};
  return {v.x * c + kxv.x * s + k.x * kv * (1 - c), v.y * c + kxv.y * s + k.y * kv * (1 - c),
          v.z * c + kxv.z * s + k.z * kv * (1 - c)};
}

struct Extents {
  Vector3 min{1e30f, 1e30f, 1e30f}, max{-1e30f, -1e30f, -1e30f};
  void Add(const Vector3& p) {
    min = {std::fmin(min.x, p.x), std::fmin(min.y, p.y), std::fmin(min.z, p.z)};
    max = {std::fmax(max.x, p.x), std::fmax(max.y, p.y), std::fmax(max.z, p.z)};
  }
  Vector3 Size() const { return {max.x - min.x, max.y - min.y, max.z - min.z}; }
};

bool HasMapping(const Mesh& mesh) {
  for (int i = 0; i < mesh.vertexCount; ++i) {
    if (mesh.vertices[i].u != 0.0f || mesh.vertices[i].v != 0.0f) return true;
  }
  return false;
}

class ShowSceneTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    XF_Shutdown();
    const std::string source = GetParam();
    if (source == "folder") {
      ASSERT_TRUE(XF_SetSearchPath(GRELBIT_TEST_SHOW_DIR "/res"));
    } else {
      // Only the archive: a folder holding nothing but a link to res.vtl.
      char pattern[] = "/tmp/grelbit_scenes_XXXXXX";
      ASSERT_NE(mkdtemp(pattern), nullptr);
      folder_ = pattern;
      ASSERT_EQ(symlink(GRELBIT_TEST_SHOW_DIR "/res.vtl", (folder_ + "/res.vtl").c_str()), 0);
      ASSERT_TRUE(XF_SetSearchPath((folder_ + "/res").c_str()));
    }
  }
  void TearDown() override {
    XF_Shutdown();
    if (!folder_.empty()) {
      unlink((folder_ + "/res.vtl").c_str());
      rmdir(folder_.c_str());
    }
  }
  std::string folder_;
};

TEST_P(ShowSceneTest, PolyhedronSceneHoldsAStarThatTurnsInALoop) {
  LoadedScene s(FlagHierarchy | FlagNormals);
  ASSERT_EQ(s.Load("styar.3ds"), SceneOk);
  Mesh* hedra = s.Find<Mesh>("Hedra01", WorldMesh);
  ASSERT_NE(hedra, nullptr);
  EXPECT_GE(hedra->faceCount, 24);
  EXPECT_TRUE(HasMapping(*hedra));

  // Equal extents: the unit box of the normalisation keeps its proportions.
  const Vector3 size{hedra->bboxMax.x - hedra->bboxMin.x, hedra->bboxMax.y - hedra->bboxMin.y,
                     hedra->bboxMax.z - hedra->bboxMin.z};
  EXPECT_NEAR(size.x, size.y, 1e-4f);
  EXPECT_NEAR(size.x, size.z, 1e-4f);
  ASSERT_EQ(s.library.NormaliseScene(), SceneOk);
  EXPECT_NEAR(hedra->bboxMax.x - hedra->bboxMin.x, 1.0f, 1e-4f);

  // Every face, drawn a, c, b, faces away from the centre: its normal (which
  // the show's culling and lighting use) points outward.
  for (int f = 0; f < hedra->faceCount; ++f) {
    const MeshFace& face = hedra->faces[f];
    const Vector3 centroid{(face.va->position.x + face.vb->position.x + face.vc->position.x) / 3,
                           (face.va->position.y + face.vb->position.y + face.vc->position.y) / 3,
                           (face.va->position.z + face.vb->position.z + face.vc->position.z) / 3};
    const float outward = face.normal.x * centroid.x + face.normal.y * centroid.y + face.normal.z * centroid.z;
    EXPECT_GT(outward, 0.0f) << "face " << f;
  }

  // The effect passes frame 100 itself; the segment admits it. The rotation
  // loops: frame 100 is frame 0, and the last step into it is small.
  EXPECT_GT(s.scene->endFrame, 100.0f);
  KeyframerNode* node = s.Node(hedra, NodeObject);
  ASSERT_NE(node, nullptr);
  EXPECT_NE(static_cast<ObjectTracks*>(node->tracks)->scale, nullptr);
  auto rotation = [&] { return hedra->rotation; };
  const Quaternion at0 = s.At(0.0f, rotation), at100 = s.At(100.0f, rotation);
  const Quaternion at99 = s.At(99.0f, rotation), at1 = s.At(1.0f, rotation);
  EXPECT_LT(AngleBetween(at0, at100), 1e-3f);
  EXPECT_GT(AngleBetween(at0, at1), 0.01f);  // it turns
  EXPECT_NEAR(AngleBetween(at99, at100), AngleBetween(at0, at1), 0.02f);
  EXPECT_NEAR(hedra->scale.x, 1.0f, 1e-6f);
}

TEST_P(ShowSceneTest, CameraSceneFliesRoundALoopThroughItsMeshes) {
  LoadedScene s(FlagHierarchy | FlagNormals | FlagSlerpRotation);
  ASSERT_EQ(s.Load("makai.3ds"), SceneOk);
  Camera* camera = s.Find<Camera>("Camera01", WorldCamera);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->parentId, -1);
  EXPECT_EQ(camera->targetParentId, -1);
  KeyframerNode* eye = s.Node(camera, NodeCamera);
  KeyframerNode* target = s.Node(camera, NodeCameraTarget);
  ASSERT_NE(eye, nullptr);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(eye->parent, nullptr);
  EXPECT_EQ(target->parent, nullptr);
  EXPECT_GT(static_cast<CameraTracks*>(eye->tracks)->position->keyCount, 2);
  EXPECT_GT(static_cast<TargetTracks*>(target->tracks)->position->keyCount, 2);

  int marked = 0, plain = 0;
  Extents own;
  for (WorldEntry* e = s.scene->worldFirst; e != nullptr; e = e->next) {
    if (e->kind != WorldMesh) continue;
    const Mesh& mesh = *static_cast<Mesh*>(e->record);
    EXPECT_TRUE(HasMapping(mesh)) << mesh.name;
    (IsMarkedMeshName(mesh.name) ? marked : plain) += 1;
    for (int i = 0; i < mesh.vertexCount; ++i) own.Add(mesh.vertices[i].position);
  }
  EXPECT_GE(marked, 2);
  EXPECT_GE(plain, 2);
  // Normalised and scaled back by 20, the meshes keep their authored size.
  EXPECT_NEAR(own.Size().x, 20.0f, 1e-3f);
  EXPECT_NEAR(own.Size().y, 20.0f, 1e-3f);
  EXPECT_NEAR(own.Size().z, 20.0f, 1e-3f);

  // Frame 100 (passed on unwrapped) is where frame 0 was; the flight moves.
  EXPECT_GT(s.scene->endFrame, 100.0f);
  auto where = [&] { return *camera; };
  const Camera at0 = s.At(0.0f, where), at100 = s.At(100.0f, where), at50 = s.At(50.0f, where);
  EXPECT_LT(Distance(at0.position, at100.position), 1e-2f);
  EXPECT_LT(Distance(at0.target, at100.target), 1e-2f);
  EXPECT_GT(Distance(at0.position, at50.position), 20.0f);

  // Every gate stands across the path: its axis (the mesh's z) turned by its
  // orientation is at right angles to the direction from the path's centre.
  int gates = 0;
  s.At(37.0f, [] { return 0; });
  for (WorldEntry* e = s.scene->worldFirst; e != nullptr; e = e->next) {
    const Mesh& mesh = *static_cast<Mesh*>(e->record);
    if (e->kind != WorldMesh || !IsMarkedMeshName(mesh.name)) continue;
    const Vector3 axis = Rotate(mesh.rotation, {0, 0, 1});
    const float radial = std::hypot(mesh.position.x, mesh.position.z);
    EXPECT_NEAR((axis.x * mesh.position.x + axis.z * mesh.position.z) / radial, 0.0f, 1e-3f) << mesh.name;
    EXPECT_NEAR(axis.y, 0.0f, 1e-3f) << mesh.name;
    ++gates;
  }
  EXPECT_GT(gates, 0);
}

// The show's light stands behind the viewer, who looks along the flight.
// A wall of a gate's hole that ran along the line of sight would face away
// from that light on the hole's far side and get nothing but the global
// ambient: black. So every wall of every hole leans towards the side the
// camera comes from, by 30 degrees at least (the authored 45 less margin),
// in the vertex normals the effect lights it with.
TEST_P(ShowSceneTest, CameraSceneGateHolesOpenTowardsTheCamera) {
  LoadedScene s(FlagHierarchy | FlagNormals | FlagSlerpRotation);
  ASSERT_EQ(s.Load("makai.3ds"), SceneOk);
  Camera* camera = s.Find<Camera>("Camera01", WorldCamera);
  ASSERT_NE(camera, nullptr);

  int gates = 0;
  for (WorldEntry* e = s.scene->worldFirst; e != nullptr; e = e->next) {
    const Mesh& mesh = *static_cast<Mesh*>(e->record);
    if (e->kind != WorldMesh || !IsMarkedMeshName(mesh.name)) continue;
    ++gates;
    int walls = 0;
    for (int f = 0; f < mesh.faceCount; ++f) {
      const MeshFace& face = mesh.faces[f];
      // The gate's own axis is its z; a wall is a face whose normal has a
      // part towards that axis.
      const Vector3 centre{(face.va->position.x + face.vb->position.x + face.vc->position.x) / 3,
                           (face.va->position.y + face.vb->position.y + face.vc->position.y) / 3, 0};
      for (const MeshVertex* v : {face.va, face.vb, face.vc}) {
        const float towardsAxis = -(v->normal.x * centre.x + v->normal.y * centre.y);
        if (towardsAxis <= 0.0f) continue;
        ++walls;
        EXPECT_LT(v->normal.z, -0.5f) << mesh.name << " face " << f;
      }
    }
    EXPECT_GT(walls, 0) << mesh.name;
  }
  EXPECT_GT(gates, 0);

  // The camera comes from that side: it flies along the axis of the gate
  // nearest to it, at every stage of the loop.
  for (float frame = 0.0f; frame < 100.0f; frame += 12.5f) {
    const Vector3 from = s.At(frame, [&] { return camera->position; });
    const Vector3 to = s.At(frame + 1.0f, [&] { return camera->position; });
    const Mesh* nearest = nullptr;
    for (WorldEntry* e = s.scene->worldFirst; e != nullptr; e = e->next) {
      const Mesh* mesh = static_cast<Mesh*>(e->record);
      if (e->kind != WorldMesh || !IsMarkedMeshName(mesh->name)) continue;
      if (nearest == nullptr || Distance(mesh->position, from) < Distance(nearest->position, from)) {
        nearest = mesh;
      }
    }
    ASSERT_NE(nearest, nullptr);
    s.At(frame, [] { return 0; });
    const Vector3 axis = Rotate(nearest->rotation, {0, 0, 1});
    const Vector3 step{to.x - from.x, to.y - from.y, to.z - from.z};
    EXPECT_GT((axis.x * step.x + axis.y * step.y + axis.z * step.z) / Distance(from, to), 0.9f)
        << "frame " << frame << ", " << nearest->name;
  }
}

TEST_P(ShowSceneTest, GroupSceneTurnsPictureMeshesUnderGroup01) {
  LoadedScene s(FlagHierarchy | FlagNormals | FlagSlerpRotation);
  ASSERT_EQ(s.Load("6scian2.3ds"), SceneOk);
  Mesh* group = s.Find<Mesh>("Group01", WorldMesh);
  ASSERT_NE(group, nullptr);
  KeyframerNode* groupNode = s.Node(group, NodeObject);
  ASSERT_NE(groupNode, nullptr);
  ASSERT_NE(static_cast<ObjectTracks*>(groupNode->tracks)->rotation, nullptr);
  EXPECT_GT(s.scene->endFrame, 150.0f);

  std::set<std::string> pictures;
  bool firstMeshHasPicture = false, first = true;
  float reach = 0.0f, across = 0.0f, nearest = -1e30f, farthest = 1e30f;
  for (WorldEntry* e = s.scene->worldFirst; e != nullptr; e = e->next) {
    if (e->kind != WorldMesh) continue;
    Mesh& mesh = *static_cast<Mesh*>(e->record);
    if (mesh.vertexCount == 0) continue;
    ASSERT_GT(mesh.faceCount, 0) << mesh.name;
    const auto* material = static_cast<const Material*>(mesh.faces[0].material);
    ASSERT_NE(material, nullptr) << mesh.name;
    ASSERT_NE(material->textureMap.fileName, nullptr) << mesh.name;
    pictures.insert(material->textureMap.fileName);
    if (first) firstMeshHasPicture = true;
    first = false;
    EXPECT_TRUE(HasMapping(mesh)) << mesh.name;
    // Each mesh moves by its own keys: its state differs across the loop
    // and comes back at its end.
    auto state = [&] { return std::make_pair(mesh.position, mesh.rotation); };
    const auto at0 = s.At(0.0f, state), at40 = s.At(40.0f, state), at150 = s.At(150.0f, state);
    EXPECT_GT(Distance(at0.first, at40.first) + AngleBetween(at0.second, at40.second), 0.1f) << mesh.name;
    EXPECT_LT(Distance(at0.first, at150.first), 1e-2f) << mesh.name;
    EXPECT_LT(AngleBetween(at0.second, at150.second), 1e-3f) << mesh.name;
    for (float frame = 0.0f; frame < 150.0f; frame += 15.0f) {
      s.At(frame, [] { return 0; });
      for (int i = 0; i < mesh.vertexCount; ++i) {
        const Vector3 r = Rotate(mesh.rotation, mesh.vertices[i].position);
        const Vector3 p{r.x + mesh.position.x, r.y + mesh.position.y, r.z + mesh.position.z};
        reach = std::fmax(reach, Distance({0, 0, 0}, p));
        across = std::fmax(across, std::hypot(p.x, p.y));
      }
      const float depth = mesh.position.z;
      nearest = std::fmax(nearest, depth);
      farthest = std::fmin(farthest, depth);
    }
  }
  EXPECT_TRUE(firstMeshHasPicture);
  EXPECT_EQ(pictures, (std::set<std::string>{"mime01_t.png", "mime02_t.png", "mime03_t.png"}));
  // The view's axis is the scene's z (the file's y), which Group01 turns
  // about: the cluster is a wheel across it, 20 to 30 units out from it, so
  // that at the effect's 0.026 it fills the middle of the view, and every
  // mesh's centre stands 10 to 20 units nearer the viewer than the group's,
  // within 6 units of one another, out of the thickest of the fog.
  EXPECT_GT(across, 20.0f);
  EXPECT_LT(across, 30.0f);
  EXPECT_LT(reach, 36.0f);
  EXPECT_GT(farthest, 10.0f);
  EXPECT_LT(nearest, 20.0f);
  EXPECT_LT(nearest - farthest, 6.0f);

  auto groupTurn = [&] { return group->rotation; };
  const Quaternion g0 = s.At(0.0f, groupTurn), g75 = s.At(75.0f, groupTurn), g150 = s.At(150.0f, groupTurn);
  EXPECT_LT(AngleBetween(g0, g150), 1e-3f);
  EXPECT_GT(AngleBetween(g0, g75), 2.0f);  // half a turn
}

INSTANTIATE_TEST_SUITE_P(FromFolderAndArchive, ShowSceneTest, ::testing::Values("folder", "archive"));

}  // namespace
