// The keyframer pass: node ids and parents, special nodes, pivots, track
// modes, key flags, frame truncation, rotation accumulation, hide and morph
// keys, and the segment.
#include <cmath>
#include <string>
#include <vector>

#include "scene_fixture.h"

namespace {

class MotionReaderTest : public SceneFileTest {
 protected:
  // Three quads "A", "B", "C" and the given nodes.
  w3::SceneDesc WithNodes(std::vector<w3::NodeDesc> nodes) {
    w3::SceneDesc desc;
    desc.meshes = {QuadMesh("A"), QuadMesh("B"), QuadMesh("C")};
    desc.nodes = std::move(nodes);
    return desc;
  }
  // The cast is unchecked, so the id must belong to an object node; a light node, for one, carries
  // OmniLightTracks. For an unknown id NodeWithId has already recorded a failure and null comes
  // back.
  ObjectTracks* TracksOf(std::int32_t id) {
    KeyframerNode* node = NodeWithId(id);
    return node != nullptr ? static_cast<ObjectTracks*>(node->tracks) : nullptr;
  }
};

// An id of -1 leaves the numbering to the reader, which goes on from the node before: after 5 come
// 6 and 7. When no node brings an id, the count starts at 0. The node list keeps the file's order.
TEST_F(MotionReaderTest, NodeIdsFromChunksAndCounting) {
  ASSERT_EQ(Load(WithNodes({ObjectNode("A", 5, -1), ObjectNode("B", -1, -1),
                            ObjectNode("C", -1, -1)})),
            0);
  std::vector<int> ids;
  for (KeyframerNode* n = scene_->nodeFirst; n != nullptr; n = n->next) ids.push_back(n->id);
  EXPECT_EQ(ids, (std::vector<int>{5, 6, 7}));
  ASSERT_EQ(Load(WithNodes({ObjectNode("A", -1, -1), ObjectNode("B", -1, -1),
                            ObjectNode("C", -1, -1)})),
            0);
  ids.clear();
  for (KeyframerNode* n = scene_->nodeFirst; n != nullptr; n = n->next) ids.push_back(n->id);
  EXPECT_EQ(ids, (std::vector<int>{0, 1, 2}));
}

// Each new child is put at the head of its parent's list, so B followed by C is walked as C, B.
// The mesh's parentId holds the id of the parent's mesh record, not the node number 5.
TEST_F(MotionReaderTest, ParentsAndChildOrder) {
  ASSERT_EQ(Load(WithNodes({ObjectNode("A", 5, -1), ObjectNode("B", 6, 5),
                            ObjectNode("C", 7, 5)})),
            0);
  KeyframerNode* a = NodeWithId(5);
  KeyframerNode* b = NodeWithId(6);
  KeyframerNode* c = NodeWithId(7);
  EXPECT_EQ(a->firstChild, c);  // the later child heads the list
  EXPECT_EQ(c->nextSibling, b);
  EXPECT_EQ(b->nextSibling, nullptr);
  EXPECT_EQ(b->parent, a);
  EXPECT_EQ(MeshNamed("B")->parentId, MeshNamed("A")->id);
  EXPECT_EQ(MeshNamed("A")->parentId, -1);
}

// Parent 40 does not exist and node 2 names itself. Both become roots, and node 2 must not turn up
// among its own children, since a walk down the tree would then have no end. The update at the end
// goes through the hierarchy to show that it finishes.
TEST_F(MotionReaderTest, UnknownOrSelfParentMakesARoot) {
  ASSERT_EQ(Load(WithNodes({ObjectNode("A", 1, 40), ObjectNode("B", 2, 2)})), 0);
  EXPECT_EQ(NodeWithId(1)->parent, nullptr);
  EXPECT_EQ(NodeWithId(2)->parent, nullptr);
  EXPECT_EQ(NodeWithId(2)->firstChild, nullptr);
  EXPECT_EQ(MeshNamed("B")->parentId, -1);
  library_->SetScene(scene_);
  EXPECT_EQ(library_->UpdateScene(), 0);
}

// A dummy has no mesh in the file, so the reader makes an empty one, found under its instance name
// and not under "$$$DUMMY". Its id is the node id plus 1024, here 1027, and children refer to that
// number. The ambient record is numbered in the same way, 9 giving 1033.
TEST_F(MotionReaderTest, DummyAndAmbientNodes) {
  w3::NodeDesc dummy = ObjectNode("$$$DUMMY", 3, -1);
  dummy.instance = "Group";
  // 0x0800 is bit 11, which must come through as MeshNodeFlag11.
  dummy.flags1 = 0x0800;
  w3::NodeDesc ambient;
  ambient.chunk = 0xB001;
  ambient.id = 9;
  ambient.name = "$AMBIENT$";
  ambient.tracks = {w3::Track(0xB025, {w3::Key(0, 0.2f, 0.4f, 0.6f)})};
  ASSERT_EQ(Load(WithNodes({dummy, ObjectNode("A", 4, 3), ambient})), 0);
  Mesh* group = MeshNamed("Group");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->flags & (MeshDummy | MeshNodeFlag11), MeshDummy | MeshNodeFlag11);
  EXPECT_EQ(group->id, 3 + 1024);
  EXPECT_EQ(group->vertexCount, 0);
  EXPECT_EQ(MeshNamed("A")->parentId, 3 + 1024);
  WorldEntry* entry = nullptr;
  library_->FindByName("$AMBIENT$", &entry);
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->kind, WorldAmbient);
  auto* amb = static_cast<Ambient*>(entry->record);
  EXPECT_EQ(amb->id, 9 + 1024);
  EXPECT_FLOAT_EQ(amb->colour.y, 0.4f);  // colours keep the file's order
  EXPECT_FLOAT_EQ(amb->colour.z, 0.6f);
}

// The file's pivot (1, 2, 3) is (1, 3, 2) after y and z are exchanged. Vertex 2 is (1, 1, 0) in
// the file and (1, 0, 1) in the library, so the subtraction leaves (0, -3, -1).
TEST_F(MotionReaderTest, PivotIsSubtractedFromVertices) {
  w3::NodeDesc node = ObjectNode("A", 0, -1);
  node.hasPivot = true;
  node.pivot[0] = 1, node.pivot[1] = 2, node.pivot[2] = 3;
  ASSERT_EQ(Load(WithNodes({node})), 0);
  Mesh* mesh = MeshNamed("A");
  EXPECT_EQ(mesh->pivot.y, 3.0f);
  EXPECT_EQ(mesh->vertices[2].position.x, 0.0f);   // (1, 1, 0) - (1, 3, 2) in library axes
  EXPECT_EQ(mesh->vertices[2].position.y, -3.0f);
  EXPECT_EQ(mesh->vertices[2].position.z, -1.0f);
}

// The two low bits of the track flags choose the mode: 3 loops, 2 repeats and 1 gives none.
TEST_F(MotionReaderTest, TrackModesFromFlags) {
  w3::NodeDesc node = ObjectNode("A", 0, -1);
  node.tracks = {w3::Track(0xB020, {w3::Key(0, 0)}, 0x0003),
                 w3::Track(0xB022, {w3::Key(0, 1, 1, 1)}, 0x0002),
                 w3::Track(0xB021, {w3::Key(0, 0, 0, 0, 1)}, 0x0001)};
  ASSERT_EQ(Load(WithNodes({node})), 0);
  ObjectTracks* tracks = TracksOf(0);
  EXPECT_EQ(tracks->position->mode, TrackModeLoop);
  EXPECT_EQ(tracks->scale->mode, TrackModeRepeat);
  EXPECT_EQ(tracks->rotation->mode, TrackModeNone);
}

// The optional floats lie packed in bit order, and a reader has to take one for each set bit.
// Flags 0x0005 set bits 0 and 2, so the second float is the bias and continuity stays 0. With bit
// 5 the float 123 is read and thrown away; if it were left unread, it would be taken for the key's
// x instead of 4.
TEST_F(MotionReaderTest, KeyFlagsSelectTheFloatsRead) {
  w3::NodeDesc node = ObjectNode("A", 0, -1);
  w3::KeyDesc tb = KeyWith(0, 0x0005, {0.25f, 0.75f}, {1, 2, 3});      // tension, bias
  w3::KeyDesc dropped = KeyWith(10, 0x0020, {123.0f}, {4, 5, 6});      // bit 5: dropped
  w3::KeyDesc all = KeyWith(70000, 0x001F, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f}, {7, 8, 9});
  node.tracks = {w3::Track(0xB020, {tb, dropped, all})};
  ASSERT_EQ(Load(WithNodes({node})), 0);
  Track* position = TracksOf(0)->position;
  ASSERT_EQ(position->keyCount, 3);
  Key* k = position->first;
  EXPECT_EQ(k->tension, 0.25f);
  EXPECT_EQ(k->bias, 0.75f);
  EXPECT_EQ(k->continuity, 0.0f);
  EXPECT_EQ(k->value[1], 3.0f);  // position keys exchange y and z
  EXPECT_EQ(k->value[2], 2.0f);
  k = k->next;
  EXPECT_EQ(k->tension, 0.0f);
  EXPECT_EQ(k->value[0], 4.0f);
  k = k->next;
  EXPECT_EQ(k->frame, 4464.0f);  // 70000 keeps its low 16 bits
  EXPECT_EQ(position->lastFrame, 4464.0f);
  EXPECT_FLOAT_EQ(k->tension, 0.1f);
  EXPECT_FLOAT_EQ(k->continuity, 0.2f);
  EXPECT_FLOAT_EQ(k->bias, 0.3f);
  EXPECT_FLOAT_EQ(k->easeTo, 0.4f);
  EXPECT_FLOAT_EQ(k->easeFrom, 0.5f);
  EXPECT_EQ(k->value[0], 7.0f);
}

// The file gives each rotation relative to the key before, so the reader adds the angles: 1.0 +
// 0.5 = 1.5. The absolute quaternion then holds the half angle 0.75.
TEST_F(MotionReaderTest, RotationKeysAccumulate) {
  w3::NodeDesc node = ObjectNode("A", 0, -1);
  // About the file's z axis, which is the library's y axis.
  node.tracks = {w3::Track(0xB021, {w3::Key(0, 1.0f, 0, 0, 1), w3::Key(10, 0.5f, 0, 0, 1)})};
  ASSERT_EQ(Load(WithNodes({node})), 0);
  Track* rotation = TracksOf(0)->rotation;
  Key* first = rotation->first;
  Key* second = first->next;
  EXPECT_EQ(first->value[0], 1.0f);
  EXPECT_EQ(second->value[0], 1.5f);
  EXPECT_EQ(second->value[2], 1.0f);  // axis (0, 0, 1) stored as (0, 1, 0)
  EXPECT_NEAR(second->absRotation.w, std::cos(0.75f), 1e-6f);
  EXPECT_NEAR(second->absRotation.y, std::sin(0.75f), 1e-6f);
  EXPECT_NEAR(second->absRotation.x, 0.0f, 1e-7f);
  EXPECT_NEAR(second->absRotation.z, 0.0f, 1e-7f);
}

// A hide key flips the state instead of carrying one, so keys at frames 0, 5 and 9 read as 1, 0,
// 1. A morph key names a mesh, and the reader stores that mesh's id in the key as an integer.
TEST_F(MotionReaderTest, HideAndMorphKeys) {
  w3::NodeDesc node = ObjectNode("A", 0, -1);
  w3::KeyDesc toB = w3::Key(0, 0);
  toB.name = "B";
  w3::KeyDesc toC = w3::Key(10, 0);
  toC.name = "C";
  node.tracks = {w3::Track(0xB029, {w3::Key(0, 0), w3::Key(5, 0), w3::Key(9, 0)}),
                 w3::Track(0xB026, {toB, toC})};
  ASSERT_EQ(Load(WithNodes({node})), 0);
  Track* hide = TracksOf(0)->hide;
  std::vector<int> values;
  for (Key* k = hide->first; k != nullptr; k = k->next) values.push_back(KeyInt(k));
  EXPECT_EQ(values, (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(hide->first->next->frame, 5.0f);
  Track* morph = TracksOf(0)->morph;
  EXPECT_EQ(KeyInt(morph->first), MeshNamed("B")->id);
  EXPECT_EQ(KeyInt(morph->first->next), MeshNamed("C")->id);
}

// Both tracks get the same three numbers. The colour keeps 0.4 in the middle, while the position
// exchanges y and z and has 0.6 there. The values of the first key are in the light record after
// the load, with no update in between.
TEST_F(MotionReaderTest, ColourAndPositionKeyAxes) {
  w3::NodeDesc light;
  light.chunk = 0xB005;
  light.id = 1;
  light.name = "Omni";
  light.tracks = {w3::Track(0xB025, {w3::Key(0, 0.2f, 0.4f, 0.6f)}),
                  w3::Track(0xB020, {w3::Key(0, 0.2f, 0.4f, 0.6f)})};
  w3::SceneDesc desc;
  w3::LightDesc omni;
  omni.name = "Omni";
  desc.lights.push_back(omni);
  desc.nodes = {light};
  ASSERT_EQ(Load(desc), 0);
  auto* tracks = static_cast<OmniLightTracks*>(NodeWithId(1)->tracks);
  EXPECT_FLOAT_EQ(tracks->colour->first->value[1], 0.4f);
  EXPECT_FLOAT_EQ(tracks->position->first->value[1], 0.6f);
  Light* l = LightNamed("Omni");
  EXPECT_FLOAT_EQ(l->colour.y, 0.4f);
  EXPECT_FLOAT_EQ(l->position.y, 0.6f);
}

// The node still gets its ObjectTracks, with the position left null because no such track was
// read.
TEST_F(MotionReaderTest, SegmentAndUnsupportedTracks) {
  w3::SceneDesc desc = WithNodes({ObjectNode("A", 0, -1)});
  desc.startFrame = 0;
  desc.endFrame = 100;
  // A field-of-view track on an object node is dropped; the load succeeds.
  desc.nodes[0].tracks = {w3::Track(0xB023, {w3::Key(0, 45)})};
  ASSERT_EQ(Load(desc), 0);
  EXPECT_EQ(scene_->startFrame, 0.0f);
  EXPECT_EQ(scene_->endFrame, 100.0f);
  ObjectTracks* tracks = TracksOf(0);
  EXPECT_EQ(tracks->position, nullptr);
}

// The camera and its target are two nodes with one name, told apart by their chunk ids. Each keeps
// its own parent, so the one camera record has parentId for the eye and targetParentId for the
// point it looks at. Both hold the mesh's id.
TEST_F(MotionReaderTest, CameraNodesAndTargetParents) {
  w3::SceneDesc desc;
  desc.meshes = {QuadMesh("Base")};
  w3::CameraDesc camera;
  camera.name = "Camera01";
  desc.cameras.push_back(camera);
  w3::NodeDesc cam;
  cam.chunk = 0xB003;
  cam.id = 1;
  cam.name = "Camera01";
  cam.parent = 0;
  // The field-of-view and roll tracks have one key apiece, and the load copies those values into
  // the camera.
  cam.tracks = {w3::Track(0xB023, {w3::Key(0, 60)}), w3::Track(0xB024, {w3::Key(0, 5)})};
  w3::NodeDesc target;
  target.chunk = 0xB004;
  target.id = 2;
  target.name = "Camera01";
  target.parent = 0;
  desc.nodes = {ObjectNode("Base", 0, -1), cam, target};
  ASSERT_EQ(Load(desc), 0);
  Camera* c = CameraNamed("Camera01");
  EXPECT_EQ(c->parentId, MeshNamed("Base")->id);
  EXPECT_EQ(c->targetParentId, MeshNamed("Base")->id);
  EXPECT_EQ(c->fov, 60.0f);
  EXPECT_EQ(c->roll, 5.0f);
  EXPECT_EQ(NodeWithId(2)->kind, NodeCameraTarget);
}

TEST_F(MotionReaderTest, ANodeTakesTheFirstRecordOfItsOwnKind) {
  // Material names are apart from object names in 3DS, and a camera may be
  // named like a mesh: the node finds the record of its kind whatever comes
  // first in the world list (materials, then meshes, then cameras).
  w3::MaterialDesc material;
  material.name = "A";
  w3::CameraDesc camera;
  camera.name = "A";
  w3::NodeDesc cameraNode;
  cameraNode.chunk = 0xB003;
  cameraNode.id = 9;
  cameraNode.name = "A";

  w3::SceneDesc desc = WithNodes({ObjectNode("A", 4, -1), cameraNode});
  desc.materials = {material};
  desc.cameras = {camera};
  ASSERT_EQ(Load(desc), 0);
  // Three records share the name and FindByName hands back a single entry, so the world list is
  // walked here.
  std::vector<std::uint32_t> kindsNamedA;
  void* mesh = nullptr;
  void* cameraRecord = nullptr;
  for (WorldEntry* e = scene_->worldFirst; e != nullptr; e = e->next) {
    // A record may have no name, and building a std::string from null is undefined, so the null
    // test comes first.
    if (WorldRecordName(e) == nullptr || std::string(WorldRecordName(e)) != "A") continue;
    kindsNamedA.push_back(e->kind);
    if (e->kind == WorldMesh) mesh = e->record;
    if (e->kind == WorldCamera) cameraRecord = e->record;
  }
  // The order is checked before the pointers. The material has to come before the mesh, and the
  // mesh before the camera, or the two checks below would not show that records of other kinds are
  // passed over.
  ASSERT_EQ(kindsNamedA, (std::vector<std::uint32_t>{WorldMaterial, WorldMesh, WorldCamera}));
  EXPECT_EQ(NodeWithId(4)->record, mesh);
  EXPECT_EQ(NodeWithId(9)->record, cameraRecord);

  // A name only records of other kinds bear is a damaged file; a name no
  // record bears is not found.
  struct Case {
    const char* nodeName;
    SceneResult expected;
  };
  const Case cases[] = {{"M", SceneReadFailed}, {"Nothing", SceneNotFound}};
  // Load frees the earlier scene, so the record pointers gathered above must not be used from here
  // on.
  for (const Case& c : cases) {
    material.name = "M";
    w3::SceneDesc only = WithNodes({ObjectNode(c.nodeName, 1, -1)});
    only.materials = {material};
    EXPECT_EQ(Load(only), c.expected) << c.nodeName;
  }
}

}  // namespace
