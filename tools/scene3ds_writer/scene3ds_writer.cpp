// The 3DS writer. Chunks are written depth first; each chunk's length is
// patched in when it closes.
#include "scene3ds_writer.h"

#include <cstdio>
#include <cstring>

namespace scene3ds_writer {

// Remembers where the chunk starts, then writes its six-byte header: the id and a zero length.
// Nested calls stack up, so End closes the innermost open chunk.
void ChunkWriter::Begin(std::uint16_t id) {
  open_.push_back(bytes_.size());
  U16(id);
  U32(0);
}

void ChunkWriter::End() {
  // Each End needs a matching Begin before it, because back() on an empty stack is undefined.
  const std::size_t start = open_.back();
  open_.pop_back();
  // The length covers the six header bytes and everything nested inside: an empty chunk has length
  // 6, and one holding a single U16 has length 8.
  const auto length = static_cast<std::uint32_t>(bytes_.size() - start);
  // Skips the two id bytes and overwrites the zeros low byte first: a length of 300 becomes 2C 01
  // 00 00.
  for (int i = 0; i < 4; ++i) bytes_[start + 2 + i] = static_cast<std::uint8_t>(length >> (8 * i));
}

void ChunkWriter::U8(std::uint8_t v) { bytes_.push_back(v); }

void ChunkWriter::U16(std::uint16_t v) {
  bytes_.push_back(static_cast<std::uint8_t>(v));
  bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
}

void ChunkWriter::U32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void ChunkWriter::Float(float v) {
  std::uint32_t bits;
  // Copies the bit pattern, since reading the float through an integer pointer would break the
  // aliasing rules. 1.0f goes out as 00 00 80 3F.
  std::memcpy(&bits, &v, sizeof bits);
  U32(bits);
}

void ChunkWriter::Floats(const float* v, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) Float(v[i]);
}

void ChunkWriter::Name(const std::string& name) {
  Bytes(name.data(), name.size());
  U8(0);
}

void ChunkWriter::Bytes(const void* data, std::size_t count) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + count);
}

namespace {

void Colour(ChunkWriter& w, std::uint16_t container, const float* rgb, bool asBytes) {
  w.Begin(container);
  if (asBytes) {
    w.Begin(0x0011);
    for (int i = 0; i < 3; ++i) {
      // Clamping comes before the cast because converting a float outside the range of a byte is
      // undefined. The float branch below writes its values unclamped.
      float c = rgb[i] < 0 ? 0 : (rgb[i] > 1 ? 1 : rgb[i]);
      // Adding 0.5 rounds to the nearest byte: 0.5 gives 128, where plain truncation would give
      // 127.
      w.U8(static_cast<std::uint8_t>(c * 255.0f + 0.5f));
    }
  } else {
    w.Begin(0x0010);
    w.Floats(rgb, 3);
  }
  // Closes the inner colour chunk opened in either branch, then the container.
  w.End();
  w.End();
}

void Percentage(ChunkWriter& w, std::uint16_t container, std::uint16_t value) {
  w.Begin(container);
  w.Begin(0x0030);
  w.U16(value);
  w.End();
  w.End();
}

void Map(ChunkWriter& w, std::uint16_t container, const MapDesc& map) {
  if (map.fileName.empty()) return;
  w.Begin(container);
  w.Begin(0x0030);  // map strength, which the reader consumes and drops
  w.U16(100);
  w.End();
  w.Begin(0xA300);
  w.Name(map.fileName);
  w.End();
  w.Begin(0xA351);
  w.U16(map.tiling);
  w.End();
  // ids and values pair up by index, so both lists must keep the same order.
  const std::uint16_t ids[5] = {0xA354, 0xA356, 0xA358, 0xA35A, 0xA35C};
  const float values[5] = {map.uScale, map.vScale, map.uOffset, map.vOffset, map.rotation};
  for (int i = 0; i < 5; ++i) {
    w.Begin(ids[i]);
    w.Float(values[i]);
    w.End();
  }
  w.End();
}

// The chunk's presence is the value: a set flag is a bare six-byte header, and a clear one leaves
// nothing in the file.
void Flag(ChunkWriter& w, std::uint16_t id, bool set) {
  if (!set) return;
  w.Begin(id);
  w.End();
}

}  // namespace

void WriteMaterial(ChunkWriter& w, const MaterialDesc& m) {
  w.Begin(0xAFFF);
  w.Begin(0xA000);
  w.Name(m.name);
  w.End();
  Colour(w, 0xA010, m.ambient, m.byteColours);
  Colour(w, 0xA020, m.diffuse, m.byteColours);
  Colour(w, 0xA030, m.specular, m.byteColours);
  // These ids follow the order of MaterialDesc::percent, so percent[0], the shininess, goes into
  // 0xA040.
  const std::uint16_t percentIds[6] = {0xA040, 0xA041, 0xA050, 0xA052, 0xA053, 0xA084};
  for (int i = 0; i < 6; ++i) Percentage(w, percentIds[i], m.percent[i]);
  Flag(w, 0xA081, m.twoSided);
  Flag(w, 0xA083, m.additive);
  Flag(w, 0xA085, m.wire);
  Flag(w, 0xA08C, m.soft);
  w.Begin(0xA100);
  w.U16(m.shading);
  w.End();
  Map(w, 0xA200, m.texture);
  Map(w, 0xA230, m.bump);
  Map(w, 0xA220, m.reflection);
  w.End();
}

void WriteMesh(ChunkWriter& w, const MeshDesc& mesh) {
  w.Begin(0x4000);
  // The name belongs to the outer 0x4000 chunk and must come before the mesh chunk nested in it.
  w.Name(mesh.name);
  w.Begin(0x4100);
  w.Begin(0x4110);
  // The count is in vertices while the vector holds floats: 24 floats make 8 vertices. The cast
  // keeps 16 bits, so a caller has to stay within 65535.
  w.U16(static_cast<std::uint16_t>(mesh.vertices.size() / 3));
  w.Floats(mesh.vertices.data(), mesh.vertices.size());
  w.End();
  if (!mesh.mapping.empty()) {
    w.Begin(0x4140);
    w.U16(static_cast<std::uint16_t>(mesh.mapping.size() / 2));
    w.Floats(mesh.mapping.data(), mesh.mapping.size());
    w.End();
  }
  if (mesh.hasMatrix) {
    w.Begin(0x4160);
    w.Floats(mesh.matrix, 12);
    w.End();
  }
  w.Begin(0x4120);
  // Four values make a face, so a box of 12 triangles has 48 values and a count of 12.
  w.U16(static_cast<std::uint16_t>(mesh.faces.size() / 4));
  for (std::uint16_t v : mesh.faces) w.U16(v);
  // Material groups are nested in the face chunk, so they are written before 0x4120 closes.
  for (const MaterialGroup& group : mesh.groups) {
    w.Begin(0x4130);
    w.Name(group.material);
    w.U16(static_cast<std::uint16_t>(group.faces.size()));
    for (std::uint16_t f : group.faces) w.U16(f);
    w.End();
  }
  w.End();
  w.End();
  w.End();
}

void WriteCamera(ChunkWriter& w, const CameraDesc& camera) {
  w.Begin(0x4000);
  w.Name(camera.name);
  w.Begin(0x4700);
  w.Floats(camera.position, 3);
  w.Floats(camera.target, 3);
  w.Float(camera.bank);
  w.Float(camera.lens);
  w.End();
  w.End();
}

void WriteLight(ChunkWriter& w, const LightDesc& light) {
  w.Begin(0x4000);
  w.Name(light.name);
  w.Begin(0x4600);
  w.Floats(light.position, 3);
  w.Begin(0x0010);
  w.Floats(light.colour, 3);
  w.End();
  // Target, hotspot and falloff reach the file only for a spot light; for other lights they are
  // ignored.
  if (light.spot) {
    w.Begin(0x4610);
    w.Floats(light.target, 3);
    w.Float(light.hotspot);
    w.Float(light.falloff);
    w.End();
  }
  w.End();
  w.End();
}

void WriteTrack(ChunkWriter& w, const TrackDesc& track) {
  w.Begin(track.chunk);
  w.U16(track.flags);
  w.U32(0);
  w.U32(0);
  w.U32(static_cast<std::uint32_t>(track.keys.size()));
  for (const KeyDesc& key : track.keys) {
    // A hide key is just these four bytes; the key's flags, parameters and value are left out.
    if (track.chunk == 0xB029) {  // hide keys: u16 frame, two unused bytes
      w.U16(static_cast<std::uint16_t>(key.frame));
      w.U16(0);
      continue;
    }
    w.U32(key.frame);
    w.U16(key.flags);
    // The parameters follow in bit order with no gaps, so a reader needs the flags to know how
    // many there are. Flags 5 writes params[0] and params[2], eight bytes.
    for (int bit = 0; bit < 16; ++bit) {
      if (key.flags & (1u << bit)) w.Float(key.params[bit]);
    }
    // The track's chunk id decides how much of the value is written; an id not listed here gets
    // keys without a value.
    switch (track.chunk) {
      case 0xB020: case 0xB022: case 0xB025: w.Floats(key.value, 3); break;
      case 0xB021: w.Floats(key.value, 4); break;
      case 0xB023: case 0xB024: w.Float(key.value[0]); break;
      case 0xB026: w.Name(key.name); break;
      default: break;
    }
  }
  w.End();
}

void WriteNode(ChunkWriter& w, const NodeDesc& node) {
  w.Begin(node.chunk);
  if (node.id >= 0) {
    w.Begin(0xB030);
    w.U16(static_cast<std::uint16_t>(node.id));
    w.End();
  }
  w.Begin(0xB010);
  w.Name(node.name);
  w.U16(node.flags1);
  w.U16(node.flags2);
  // The cast keeps the bit pattern, so parent -1 is stored as FFFF.
  w.U16(static_cast<std::uint16_t>(node.parent));
  w.End();
  if (node.hasPivot) {
    w.Begin(0xB013);
    w.Floats(node.pivot, 3);
    w.End();
  }
  if (!node.instance.empty()) {
    w.Begin(0xB011);
    w.Name(node.instance);
    w.End();
  }
  for (const TrackDesc& track : node.tracks) WriteTrack(w, track);
  w.End();
}

// Leaves 0x4D4D and 0x3D3D open. The version value lands at 6 + 10 + 6 + 6 = 28: the main header,
// the whole version chunk, the editor header and its own header.
void BeginWorldFile(ChunkWriter& w, std::uint32_t meshVersion) {
  w.Begin(0x4D4D);
  w.Begin(0x0002);  // file version
  w.U32(3);
  w.End();
  w.Begin(0x3D3D);
  w.Begin(0x3D3E);
  w.U32(meshVersion);
  w.End();
}

std::vector<std::uint8_t> WriteScene(const SceneDesc& scene) {
  ChunkWriter w;
  BeginWorldFile(w, scene.meshVersion);
  for (const MaterialDesc& material : scene.materials) WriteMaterial(w, material);
  w.Begin(0x0100);  // master scale
  w.Float(1.0f);
  w.End();
  for (const MeshDesc& mesh : scene.meshes) WriteMesh(w, mesh);
  for (const CameraDesc& camera : scene.cameras) WriteCamera(w, camera);
  for (const LightDesc& light : scene.lights) WriteLight(w, light);
  // Closes the editor chunk, so the keyframer chunk becomes its sibling inside 0x4D4D, which the
  // last End closes.
  w.End();
  if (scene.keyframer) {
    w.Begin(0xB000);
    w.Begin(0xB00A);  // keyframer header: revision, file name, length
    w.U16(5);
    w.Name("MAXSCENE");
    w.U32(scene.endFrame);
    w.End();
    w.Begin(0xB008);
    w.U32(scene.startFrame);
    w.U32(scene.endFrame);
    w.End();
    w.Begin(0xB009);  // current frame
    w.U32(scene.startFrame);
    w.End();
    for (const NodeDesc& node : scene.nodes) WriteNode(w, node);
    w.End();
  }
  w.End();
  return w.bytes();
}

bool SaveFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The close comes first in the condition so that it also runs after a short write. Its result
  // counts because buffered data may fail to reach the disk only then.
  return std::fclose(file) == 0 && written;
}

KeyDesc Key(std::uint32_t frame, float v0, float v1, float v2, float v3) {
  KeyDesc key;
  key.frame = frame;
  key.value[0] = v0;
  key.value[1] = v1;
  key.value[2] = v2;
  key.value[3] = v3;
  return key;
}

TrackDesc Track(std::uint16_t chunk, std::vector<KeyDesc> keys, std::uint16_t flags) {
  TrackDesc track;
  track.chunk = chunk;
  track.flags = flags;
  track.keys = std::move(keys);
  return track;
}

}  // namespace scene3ds_writer
