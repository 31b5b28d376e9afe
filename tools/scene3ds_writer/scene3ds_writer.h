#pragma once
// Writes 3D Studio (.3ds) files: a chunk writer for any layout (tests use it
// for damaged files too) and a scene description that becomes a complete
// file with world chunks (meshes, materials, cameras, lights) and keyframer
// chunks (segment, nodes, tracks).
//
// All coordinates are in the file's axes (z up); the scene library swaps y
// and z when it reads them. Files begin 4D4D > 0002 version > 3D3D > 3D3E
// mesh version, so the mesh version's low byte lands at offset 28, where
// readers check it.
#include <cstdint>
#include <string>
#include <vector>

namespace scene3ds_writer {

class ChunkWriter {
 public:
  void Begin(std::uint16_t id);  // opens a chunk; its length is filled in by End
  void End();
  void U8(std::uint8_t v);
  void U16(std::uint16_t v);
  void U32(std::uint32_t v);
  void Float(float v);
  void Floats(const float* v, std::size_t count);
  void Name(const std::string& name);  // zero-terminated
  void Bytes(const void* data, std::size_t count);
  std::vector<std::uint8_t>& bytes() { return bytes_; }
  std::size_t size() const { return bytes_.size(); }

 private:
  std::vector<std::uint8_t> bytes_;
  std::vector<std::size_t> open_;
};

struct MaterialGroup {
  std::string material;
  std::vector<std::uint16_t> faces;
};

struct MeshDesc {
  std::string name;
  std::vector<float> vertices;        // x, y, z per vertex
  std::vector<std::uint16_t> faces;   // a, b, c, flags per face
  std::vector<float> mapping;         // u, v per vertex; empty: no mapping chunk
  bool hasMatrix = false;
  float matrix[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};  // 3 axis rows, then the origin
  std::vector<MaterialGroup> groups;
};

struct MapDesc {
  std::string fileName;  // empty: the map is not written
  std::uint16_t tiling = 0;
  float uScale = 1, vScale = 1, uOffset = 0, vOffset = 0, rotation = 0;
};

struct MaterialDesc {
  std::string name;
  float ambient[3] = {0, 0, 0}, diffuse[3] = {0, 0, 0}, specular[3] = {0, 0, 0};
  bool byteColours = true;  // 0011 (bytes) instead of 0010 (floats)
  // Percentages 0..100: shininess, strength, transparency, falloff, blur, self-illumination.
  std::uint16_t percent[6] = {0, 0, 0, 0, 0, 0};
  bool twoSided = false, additive = false, wire = false, soft = false;
  std::uint16_t shading = 3;
  MapDesc texture, bump, reflection;
};

struct CameraDesc {
  std::string name;
  float position[3] = {0, 0, 0};
  float target[3] = {0, 1, 0};
  float bank = 0;  // degrees
  float lens = 50; // mm
};

struct LightDesc {
  std::string name;
  float position[3] = {0, 0, 0};
  float colour[3] = {1, 1, 1};
  bool spot = false;
  float target[3] = {0, 0, 0};
  float hotspot = 30, falloff = 45;
};

struct KeyDesc {
  std::uint32_t frame = 0;
  std::uint16_t flags = 0;    // bit i set: params[i] is written (0 tension, 1 continuity,
  float params[16] = {};      // 2 bias, 3 ease to, 4 ease from, 5..15 ignored by readers)
  float value[4] = {0, 0, 0, 0};  // by track: xyz, rgb, angle + axis xyz, or one float
  std::string name;               // morph target
};

struct TrackDesc {
  std::uint16_t chunk = 0xB020;  // B020 position .. B029 hide
  std::uint16_t flags = 0;       // bits 0-1: 3 loop, 2 repeat
  std::vector<KeyDesc> keys;
};

struct NodeDesc {
  std::uint16_t chunk = 0xB002;  // B001 ambient .. B007 spot light
  int id = -1;                   // -1: no node-id chunk
  std::string name;              // world record, "$$$DUMMY" or "$AMBIENT$"
  std::uint16_t flags1 = 0, flags2 = 0;
  std::int16_t parent = -1;
  std::string instance;  // empty: no instance-name chunk
  bool hasPivot = false;
  float pivot[3] = {0, 0, 0};
  std::vector<TrackDesc> tracks;
};

struct SceneDesc {
  std::uint32_t meshVersion = 3;
  std::vector<MaterialDesc> materials;  // written first, so groups can name them
  std::vector<MeshDesc> meshes;
  std::vector<CameraDesc> cameras;
  std::vector<LightDesc> lights;
  bool keyframer = true;
  std::uint32_t startFrame = 0, endFrame = 100;
  std::vector<NodeDesc> nodes;
};

// Opens the main chunk (4D4D) with the file version and the editor chunk
// (3D3D) with the mesh version; the caller adds the world and closes both.
void BeginWorldFile(ChunkWriter& w, std::uint32_t meshVersion = 3);
void WriteMaterial(ChunkWriter& w, const MaterialDesc& material);
void WriteMesh(ChunkWriter& w, const MeshDesc& mesh);     // a whole 4000 named object
void WriteCamera(ChunkWriter& w, const CameraDesc& camera);
void WriteLight(ChunkWriter& w, const LightDesc& light);
void WriteTrack(ChunkWriter& w, const TrackDesc& track);
void WriteNode(ChunkWriter& w, const NodeDesc& node);

std::vector<std::uint8_t> WriteScene(const SceneDesc& scene);
bool SaveFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Helpers for descriptions.
KeyDesc Key(std::uint32_t frame, float v0, float v1 = 0, float v2 = 0, float v3 = 0);
TrackDesc Track(std::uint16_t chunk, std::vector<KeyDesc> keys, std::uint16_t flags = 0);

}  // namespace scene3ds_writer
