// A peer check of the scene files we ship: lib3ds reads each of them and
// finds the same meshes (names, vertex and face counts), materials with
// their texture maps, cameras, segment and number of keyframer nodes as the
// scene library does.
#include <gtest/gtest.h>

#include <lib3ds/camera.h>
#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <map>
#include <string>

#include "scene3ds/scene_library.h"
#include "vfs/xfile.h"

namespace {

// Siblings are walked by the loop and children by recursion, so an empty list gives 0. A root with
// two children, followed by a childless sibling, gives 1 + 2 + 1 = 4. The total is comparable with
// the scene library's flat nodeFirst list.
int CountNodes(Lib3dsNode* node) {
  int count = 0;
  for (; node != nullptr; node = node->next) count += 1 + CountNodes(node->childs);
  return count;
}

class ShippedSceneTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ShippedSceneTest, Lib3dsReadsWhatWeRead) {
  XF_Shutdown();
  ASSERT_TRUE(XF_SetSearchPath(GRELBIT_TEST_SHOW_DIR "/res"));
  SceneLibrary library(FlagHierarchy | FlagNormals | FlagSlerpRotation);
  Scene* scene = nullptr;
  ASSERT_EQ(library.NewScene(&scene), SceneOk);
  ASSERT_EQ(library.LoadScene(GetParam(), scene), SceneOk);
  // lib3ds opens the path itself, so it needs the full name under res/, where LoadScene finds the
  // same file by its bare name through the search path.
  Lib3dsFile* peer = lib3ds_file_load((std::string(GRELBIT_TEST_SHOW_DIR "/res/") + GetParam()).c_str());
  ASSERT_NE(peer, nullptr);

  std::map<std::string, const Mesh*> meshes;
  std::map<std::string, const Material*> materials;
  std::map<std::string, const Camera*> cameras;
  int nodes = 0;
  for (WorldEntry* e = scene->worldFirst; e != nullptr; e = e->next) {
    // A mesh record without vertices stays out of the map, so it takes no part in the lookups or
    // in the count compared with the peer's mesh list.
    if (e->kind == WorldMesh && static_cast<Mesh*>(e->record)->vertexCount > 0) {
      meshes[static_cast<Mesh*>(e->record)->name] = static_cast<Mesh*>(e->record);
    }
    if (e->kind == WorldMaterial) materials[static_cast<Material*>(e->record)->name] = static_cast<Material*>(e->record);
    if (e->kind == WorldCamera) cameras[static_cast<Camera*>(e->record)->name] = static_cast<Camera*>(e->record);
  }
  for (KeyframerNode* n = scene->nodeFirst; n != nullptr; n = n->next) ++nodes;

  std::size_t peerMeshes = 0, peerMaterials = 0, peerCameras = 0;
  for (Lib3dsMesh* m = peer->meshes; m != nullptr; m = m->next, ++peerMeshes) {
    // This has to stop the test on a missing name: operator[] below would insert a null pointer,
    // and the next line would read through it.
    ASSERT_EQ(meshes.count(m->name), 1u) << m->name;
    EXPECT_EQ(static_cast<std::int32_t>(m->points), meshes[m->name]->vertexCount) << m->name;
    EXPECT_EQ(static_cast<std::int32_t>(m->faces), meshes[m->name]->faceCount) << m->name;
    EXPECT_EQ(static_cast<std::int32_t>(m->texels), meshes[m->name]->vertexCount) << m->name;
  }
  for (Lib3dsMaterial* m = peer->materials; m != nullptr; m = m->next, ++peerMaterials) {
    ASSERT_EQ(materials.count(m->name), 1u) << m->name;
    // EXPECT_STREQ tells a null pointer from an empty string, so a material whose fileName is null
    // fails even if the peer's name is empty.
    EXPECT_STREQ(m->texture1_map.name, materials[m->name]->textureMap.fileName);
  }
  for (Lib3dsCamera* c = peer->cameras; c != nullptr; c = c->next, ++peerCameras) {
    EXPECT_EQ(cameras.count(c->name), 1u) << c->name;
  }
  // The loops prove only that the peer's names are known here; equal counts rule out extra records
  // on this side. The maps merge equal names while the peer counters don't, so two peer meshes
  // sharing a name would give 2 against 1.
  EXPECT_EQ(peerMeshes, meshes.size());
  EXPECT_EQ(peerMaterials, materials.size());
  EXPECT_EQ(peerCameras, cameras.size());
  EXPECT_EQ(static_cast<float>(peer->segment_to), scene->endFrame);
  EXPECT_EQ(CountNodes(peer->nodes), nodes);

  lib3ds_file_free(peer);
  library.FreeScene(scene);
  delete scene;
  XF_Shutdown();
}

INSTANTIATE_TEST_SUITE_P(ShowScenes, ShippedSceneTest,
                         ::testing::Values("styar.3ds", "makai.3ds", "6scian2.3ds"));

}  // namespace
