// Writes the seed corpora of the two scene fuzz targets with the 3DS writer:
//   make_scene3ds_seeds <world dir> <motion dir>
// World seeds are a flags byte followed by a whole file; motion seeds are
// a flags byte followed by the body of a keyframer chunk that names the
// motion fuzzer's fixed world (meshes A, B, C, Cam, Omni, Spot).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "scene3ds_writer.h"

namespace w3 = scene3ds_writer;

namespace {

// Fills what every node needs; the instance name and pivot keep their defaults unless the caller
// sets them, as Nodes does for the dummy.
w3::NodeDesc Node(std::uint16_t chunk, const std::string& name, int id, std::int16_t parent,
                  std::vector<w3::TrackDesc> tracks) {
  w3::NodeDesc node;
  node.chunk = chunk;
  node.id = id;
  node.name = name;
  node.parent = parent;
  node.tracks = std::move(tracks);
  return node;
}

// Both kinds of seed use these nodes. Parents are given by node id, with -1 for none, so ids 0, 1,
// 2 and 4 form a chain: dummy, A, camera, spot.
std::vector<w3::NodeDesc> Nodes() {
  w3::KeyDesc tcb = w3::Key(10, 1, 2, 3);
  // Five low bits, one for each of the five spline parameters set next; a 3DS key stores only the
  // parameters whose bit is set.
  tcb.flags = 0x1F;
  tcb.params[0] = 0.3f, tcb.params[1] = -0.2f, tcb.params[2] = 0.5f, tcb.params[3] = 0.2f,
  tcb.params[4] = 0.4f;
  // Morph keys carry a mesh name instead of numbers. B has as many vertices as A, four, while C
  // has three, so the track also covers a morph between unequal meshes.
  w3::KeyDesc toB = w3::Key(0, 0);
  toB.name = "B";
  w3::KeyDesc toC = w3::Key(20, 0);
  toC.name = "C";
  // The rotation ends at 7 radians about the y axis, more than a full turn of about 6.28.
  w3::NodeDesc dummy = Node(0xB002, "$$$DUMMY", 0, -1,
                            {w3::Track(0xB021, {w3::Key(0, 0, 0, 0, 1), w3::Key(30, 7, 0, 1, 0)})});
  dummy.instance = "Group";
  dummy.hasPivot = true;
  dummy.pivot[0] = 0.5f;
  w3::NodeDesc a = Node(0xB002, "A", 1, 0,
                        {w3::Track(0xB020, {w3::Key(0, 0, 0, 0), tcb, w3::Key(30, 5, 5, 5)}, 3),
                         w3::Track(0xB022, {w3::Key(0, 1, 1, 1), w3::Key(30, 2, 2, 2)}, 2),
                         w3::Track(0xB026, {toB, toC}),
                         w3::Track(0xB029, {w3::Key(5, 0), w3::Key(15, 0)})});
  // Camera and spot each appear twice under one name, as the object and as its target; only the
  // chunk id tells the two apart. The spot's target has no tracks at all.
  return {dummy,
          a,
          Node(0xB003, "Cam", 2, 1,
               {w3::Track(0xB020, {w3::Key(0, 0, -5, 0)}), w3::Track(0xB023, {w3::Key(0, 60)}),
                w3::Track(0xB024, {w3::Key(0, 0), w3::Key(30, 90)})}),
          Node(0xB004, "Cam", 3, -1, {w3::Track(0xB020, {w3::Key(0, 0, 0, 0)})}),
          Node(0xB007, "Spot", 4, 2, {w3::Track(0xB025, {w3::Key(0, 1, 0, 0)})}),
          Node(0xB006, "Spot", 5, -1, {}),
          Node(0xB005, "Omni", 6, -1, {w3::Track(0xB020, {w3::Key(0, 1, 2, 3)})}),
          Node(0xB001, "$AMBIENT$", 7, -1, {w3::Track(0xB025, {w3::Key(0, 0.1f, 0.2f, 0.3f)})})};
}

bool Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return w3::SaveFile(path, bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[1], "--help") == 0) {
    std::fprintf(stderr, "usage: make_scene3ds_seeds <world dir> <motion dir>\n");
    return argc == 2 ? 0 : 2;
  }
  const std::string worldDir = argv[1], motionDir = argv[2];

  w3::SceneDesc desc;
  w3::MaterialDesc material;
  material.name = "Mat";
  material.texture.fileName = "tex.png";
  desc.materials = {material};
  w3::MeshDesc a;
  a.name = "A";
  a.vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  // Each face is three vertex indices and a flags value, so this is a square cut into two
  // triangles.
  a.faces = {0, 1, 2, 0x18, 0, 2, 3, 0};
  a.mapping = {0, 0, 1, 0, 1, 1, 0, 1};
  a.hasMatrix = true;
  // In the 3DS layout of three axes followed by an origin, index 9 is the origin's x.
  a.matrix[9] = 1;
  a.groups = {{"Mat", {0, 1}}};
  w3::MeshDesc b = a;
  b.name = "B";
  b.hasMatrix = false;
  w3::MeshDesc c;
  c.name = "C";
  c.vertices = {0, 0, 0, 0, 0, 1, 0, 1, 0};
  c.faces = {0, 1, 2, 0};
  desc.meshes = {a, b, c};
  w3::CameraDesc camera;
  camera.name = "Cam";
  desc.cameras = {camera};
  w3::LightDesc omni, spot;
  omni.name = "Omni";
  spot.name = "Spot";
  spot.spot = true;
  desc.lights = {omni, spot};
  desc.nodes = Nodes();
  // Matches the last keys in Nodes and the segment written by hand for the motion seeds.
  desc.endFrame = 30;

  std::vector<std::uint8_t> full = w3::WriteScene(desc);
  bool ok = true;
  // The fuzz targets keep seven bits of the flags byte, so 0x7F turns on all of them. The file
  // names show the value in decimal: scene-0, scene-19 and scene-127.
  for (std::uint8_t flags : {0x00, 0x13, 0x7F}) {
    std::vector<std::uint8_t> seed{flags};
    seed.insert(seed.end(), full.begin(), full.end());
    // Without short-circuiting, the remaining seeds are still written after one fails, and the
    // exit code reports it.
    ok &= Write(worldDir + "/scene-" + std::to_string(flags) + ".3ds", seed);
  }
  w3::SceneDesc worldOnly = desc;
  worldOnly.keyframer = false;
  std::vector<std::uint8_t> worldSeed{0x02};
  const std::vector<std::uint8_t> world = w3::WriteScene(worldOnly);
  worldSeed.insert(worldSeed.end(), world.begin(), world.end());
  ok &= Write(worldDir + "/world-only.3ds", worldSeed);

  // The keyframer body alone: segment and nodes.
  w3::ChunkWriter w;
  // The segment runs from frame 0 to 30. No enclosing B000 header is written, because the motion
  // fuzzer puts its own in front.
  w.Begin(0xB008);
  w.U32(0);
  w.U32(30);
  w.End();
  for (const w3::NodeDesc& node : Nodes()) w3::WriteNode(w, node);
  for (std::uint8_t flags : {0x00, 0x13, 0x7F}) {
    std::vector<std::uint8_t> seed{flags};
    seed.insert(seed.end(), w.bytes().begin(), w.bytes().end());
    ok &= Write(motionDir + "/nodes-" + std::to_string(flags) + ".bin", seed);
  }
  return ok ? 0 : 1;
}
