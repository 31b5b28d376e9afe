// The input is the body of the keyframer chunk (B000) of a file whose world
// is fixed and valid: meshes of different sizes (so morphs can mismatch), a
// dummy-free hierarchy to name, a camera, lights and a material. The fuzzer
// thus spends its time on nodes, tracks and keys instead of the world.
#include <cstdint>
#include <vector>

#include "scene3ds_writer.h"
#include "scene_fuzz_common.h"

namespace w3 = scene3ds_writer;

namespace {

std::vector<std::uint8_t> g_prefix;

void BuildWorld() {
  w3::ChunkWriter w;
  w3::BeginWorldFile(w);
  w3::MaterialDesc material;
  material.name = "Mat";
  w3::WriteMaterial(w, material);
  w3::MeshDesc a;
  a.name = "A";
  a.vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  a.faces = {0, 1, 2, 0, 0, 2, 3, 0};
  w3::WriteMesh(w, a);
  w3::MeshDesc b = a;
  b.name = "B";
  for (float& v : b.vertices) v *= 2;
  w3::WriteMesh(w, b);
  w3::MeshDesc c;
  c.name = "C";
  c.vertices = {0, 0, 0, 0, 0, 1, 0, 1, 0};
  c.faces = {0, 1, 2, 0};
  w3::WriteMesh(w, c);
  w3::CameraDesc camera;
  camera.name = "Cam";
  w3::WriteCamera(w, camera);
  w3::LightDesc omni;
  omni.name = "Omni";
  w3::WriteLight(w, omni);
  w3::LightDesc spot;
  spot.name = "Spot";
  spot.spot = true;
  w3::WriteLight(w, spot);
  w.End();
  // The 4D4D and B000 lengths are patched per input.
  w.Begin(0xB000);
  g_prefix = w.bytes();
}

void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SceneFuzzSetUp();
  BuildWorld();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::vector<std::uint8_t> bytes = g_prefix;
  bytes.insert(bytes.end(), data + 1, data + size);
  PutU32(bytes, 2, static_cast<std::uint32_t>(bytes.size()));
  PutU32(bytes, g_prefix.size() - 4, static_cast<std::uint32_t>(size - 1 + 6));
  LoadAndAnimate(bytes, data[0] & 0x7F);
  return 0;
}
