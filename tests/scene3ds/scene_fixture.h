#pragma once
// Test support: a scratch directory on the vfs search path, where scene
// files made with the writer are saved and loaded by name.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "scene3ds/scene_library.h"
#include "scene3ds_writer.h"

namespace w3 = scene3ds_writer;

class SceneFileTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Saves `bytes` as `name` in the scratch directory.
  void Save(const std::string& name, const std::vector<std::uint8_t>& bytes);
  // Saves the scene as "test.3ds" and loads it with LoadScene into scene_;
  // returns the result.
  SceneResult Load(const w3::SceneDesc& desc, std::uint32_t flags = 0);
  SceneResult LoadBytes(const std::vector<std::uint8_t>& bytes, std::uint32_t flags = 0);

  // Lookups in the loaded scene (fail the test when absent).
  Mesh* MeshNamed(const char* name);
  Camera* CameraNamed(const char* name);
  Light* LightNamed(const char* name);
  Material* MaterialNamed(const char* name);
  KeyframerNode* NodeWithId(std::int32_t id);
  int CountWorld() const;
  int CountNodes() const;

  std::string directory_;
  SceneLibrary* library_ = nullptr;
  Scene* scene_ = nullptr;
};

// What a test writes into a hand-built file, chunk by chunk.
using ChunkBody = std::function<void(w3::ChunkWriter&)>;
// 4D4D > version, 3D3D > mesh version + `world`, then (with `motion`)
// B000 > segment 0..100 + `motion`.
std::vector<std::uint8_t> HandBuiltFile(const ChunkBody& world, const ChunkBody& motion = nullptr);

// A unit quad (two faces) in the z = 0 plane of the file, named `name`.
w3::MeshDesc QuadMesh(const std::string& name);
// A mesh with one vertex per given (x, y, z) in file axes and no faces.
w3::MeshDesc PointsMesh(const std::string& name, std::vector<float> xyz);
// An object node for `name` with the given tracks.
w3::NodeDesc ObjectNode(const std::string& name, int id, std::int16_t parent,
                        std::vector<w3::TrackDesc> tracks = {});
// A key with TCB/ease parameters set through the key flags.
w3::KeyDesc KeyWith(std::uint32_t frame, std::uint16_t flags, std::vector<float> params,
                    std::vector<float> value);
