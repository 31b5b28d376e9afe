// Files from our writer read by the peers: lib3ds must see the same
// vertices, faces, mapping, material names and camera data as our reader
// (in the file's axes: our (x, y, z) is lib3ds's (x, z, y)), and assimp
// must import the same number of faces. The peers are test-only.
#include <assimp/cimport.h>
#include <assimp/scene.h>
#include <lib3ds/camera.h>
#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>

#include <cstring>

#include "scene_fixture.h"

namespace {

class PeerCrossCheck : public SceneFileTest {
 protected:
  // Builds a scene in the file's axes with a mapped mesh, one without mapping, two materials, two
  // cameras and a node hierarchy, so that both outcomes of the comparisons below occur.
  w3::SceneDesc Scene() {
    w3::SceneDesc desc;
    w3::MaterialDesc red, green;
    red.name = "Red";
    red.diffuse[0] = 1;
    green.name = "Green";
    green.diffuse[1] = 1;
    green.texture.fileName = "GREEN.PNG";
    desc.materials = {red, green};
    w3::MeshDesc wave;
    wave.name = "Wave";
    // The grid has 6 rows of 7 vertices, 42 in all, and the vertex in row r and column c has index
    // 7r + c. The mapping runs from 0 to 1 both ways.
    for (int r = 0; r < 6; ++r) {
      for (int c = 0; c < 7; ++c) {
        wave.vertices.insert(wave.vertices.end(), {c * 0.5f, r * 0.25f - 1, (c * r) % 3 * 0.1f});
        wave.mapping.insert(wave.mapping.end(), {c / 6.0f, r / 5.0f});
      }
    }
    for (int r = 0; r + 1 < 6; ++r) {
      for (int c = 0; c + 1 < 7; ++c) {
        // Vertex i + 7 lies one row on and i + 8 diagonally across, so the cell is split along the
        // line from i to i + 8. That makes 5 * 6 * 2 = 60 faces. The first triangle's flags lack
        // the wrap bits 0x08 and 0x10 and the second's have both.
        const auto i = static_cast<std::uint16_t>(r * 7 + c);
        wave.faces.insert(wave.faces.end(), {i, static_cast<std::uint16_t>(i + 1),
                                             static_cast<std::uint16_t>(i + 8), 0x0003});
        wave.faces.insert(wave.faces.end(), {i, static_cast<std::uint16_t>(i + 8),
                                             static_cast<std::uint16_t>(i + 7), 0x001C});
      }
    }
    w3::MaterialGroup reds{"Red", {}}, greens{"Green", {}};
    // A face takes four numbers in the list, hence the division. Faces 0, 3, 6 and so on go to
    // green, 20 of the 60, and the rest to red. No face is left without a material, as the
    // comparison requires.
    for (std::uint16_t f = 0; f < wave.faces.size() / 4; ++f) (f % 3 ? reds : greens).faces.push_back(f);
    wave.groups = {reds, greens};
    w3::MeshDesc quad = QuadMesh("Quad");
    quad.groups = {{"Green", {0, 1}}};
    desc.meshes = {wave, quad};
    // The two lenses should give 2400 / 48 = 50 and 2400 / 30 = 80 degrees.
    for (float lens : {48.0f, 30.0f}) {
      w3::CameraDesc camera;
      camera.name = "Cam" + std::to_string(static_cast<int>(lens));
      camera.position[0] = 1.5f, camera.position[1] = -20, camera.position[2] = 7;
      camera.target[2] = 1;
      camera.bank = 3.5f;
      camera.lens = lens;
      desc.cameras.push_back(camera);
    }
    desc.nodes = {ObjectNode("Wave", 0, -1,
                             {w3::Track(0xB020, {w3::Key(0, 1, 2, 3), w3::Key(50, 4, 5, 6)}),
                              w3::Track(0xB021, {w3::Key(0, 0, 0, 0, 1), w3::Key(50, 1, 0, 0, 1)}),
                              w3::Track(0xB022, {w3::Key(0, 1, 1, 1)})}),
                  ObjectNode("Quad", 1, 0)};
    return desc;
  }
};

TEST_F(PeerCrossCheck, Lib3dsReadsWhatWeRead) {
  ASSERT_EQ(Load(Scene()), 0);
  // The peer opens the very file that Load has just saved, so Load has to come first.
  Lib3dsFile* file = lib3ds_file_load((directory_ + "/test.3ds").c_str());
  ASSERT_NE(file, nullptr);

  int meshes = 0;
  for (Lib3dsMesh* peer = file->meshes; peer != nullptr; peer = peer->next, ++meshes) {
    Mesh* ours = MeshNamed(peer->name);
    ASSERT_NE(ours, nullptr) << peer->name;
    // The counts are asserted before the loops because one index runs through both arrays.
    ASSERT_EQ(static_cast<std::int32_t>(peer->points), ours->vertexCount);
    ASSERT_EQ(static_cast<std::int32_t>(peer->faces), ours->faceCount);
    // The peer has either no mapping, as for the quad, or one pair for each vertex.
    ASSERT_EQ(static_cast<std::int32_t>(peer->texels), peer->texels ? ours->vertexCount : 0);
    for (std::int32_t i = 0; i < ours->vertexCount; ++i) {
      const Vector3& p = ours->vertices[i].position;
      // Exact equality is right here: going from one set of axes to the other moves the numbers
      // about without any arithmetic.
      EXPECT_EQ(peer->pointL[i].pos[0], p.x);
      EXPECT_EQ(peer->pointL[i].pos[1], p.z);
      EXPECT_EQ(peer->pointL[i].pos[2], p.y);
      if (peer->texels) {
        EXPECT_EQ(peer->texelL[i][0], ours->vertices[i].u);
        EXPECT_EQ(peer->texelL[i][1], ours->vertices[i].v);
      }
    }
    for (std::int32_t j = 0; j < ours->faceCount; ++j) {
      const Lib3dsFace& pf = peer->faceL[j];
      const MeshFace& of = ours->faces[j];
      EXPECT_EQ(pf.points[0], of.a);
      EXPECT_EQ(pf.points[1], of.b);
      EXPECT_EQ(pf.points[2], of.c);
      // The peer keeps the file's bits, while our flags have names of their own, so the two are
      // compared as true or false.
      EXPECT_EQ((pf.flags & 0x08) != 0, (of.flags & FaceWrapU) != 0);
      EXPECT_EQ((pf.flags & 0x10) != 0, (of.flags & FaceWrapV) != 0);
      ASSERT_NE(of.material, nullptr);
      EXPECT_STREQ(pf.material, static_cast<Material*>(of.material)->name);
    }
  }
  // A peer that found no meshes would skip the loop without a complaint; the count catches that.
  EXPECT_EQ(meshes, 2);

  int materials = 0;
  for (Lib3dsMaterial* peer = file->materials; peer != nullptr; peer = peer->next, ++materials) {
    Material* ours = MaterialNamed(peer->name);
    ASSERT_NE(ours, nullptr) << peer->name;
    EXPECT_NEAR(peer->diffuse[0], ours->diffuse.x, 1e-6f);
    EXPECT_NEAR(peer->diffuse[1], ours->diffuse.y, 1e-6f);
    // A material without a texture has a null file name in our record and an empty array in the
    // peer's. EXPECT_STREQ treats null and "" as different, so null is turned into "" first.
    const char* ourMap = ours->textureMap.fileName != nullptr ? ours->textureMap.fileName : "";
    EXPECT_STREQ(peer->texture1_map.name, ourMap);
  }
  EXPECT_EQ(materials, 2);

  int cameras = 0;
  for (Lib3dsCamera* peer = file->cameras; peer != nullptr; peer = peer->next, ++cameras) {
    Camera* ours = CameraNamed(peer->name);
    ASSERT_NE(ours, nullptr) << peer->name;
    EXPECT_EQ(peer->position[0], ours->position.x);
    EXPECT_EQ(peer->position[1], ours->position.z);
    EXPECT_EQ(peer->position[2], ours->position.y);
    EXPECT_EQ(peer->target[2], ours->target.y);
    EXPECT_EQ(peer->roll, ours->roll);
    // Off the lens table both compute 2400 / lens degrees.
    EXPECT_FLOAT_EQ(peer->fov, ours->fov);
  }
  EXPECT_EQ(cameras, 2);
  EXPECT_EQ(file->segment_to, 100);
  EXPECT_NE(file->nodes, nullptr);
  lib3ds_file_free(file);
}

TEST_F(PeerCrossCheck, AssimpImportsEveryFace) {
  ASSERT_EQ(Load(Scene()), 0);
  const aiScene* scene = aiImportFile((directory_ + "/test.3ds").c_str(), 0);
  ASSERT_NE(scene, nullptr) << aiGetErrorString();
  unsigned faces = 0;
  // An importer may split a mesh by material, so the faces are summed over whatever meshes it
  // made: 60 + 2 = 62. The flags of 0 ask for no post-processing that could change the number.
  for (unsigned i = 0; i < scene->mNumMeshes; ++i) faces += scene->mMeshes[i]->mNumFaces;
  EXPECT_EQ(faces, static_cast<unsigned>(MeshNamed("Wave")->faceCount + MeshNamed("Quad")->faceCount));
  aiReleaseImport(scene);
}

}  // namespace
