// The world pass on small files made with the writer: axes, colours,
// percentages, maps, the lens table, the mesh matrix, material groups,
// skipped chunks and the version byte.
#include <cmath>

#include "scene_fixture.h"

namespace {

// Turns small scene descriptions into file bytes, loads them through the fixture and checks the
// records that end up in scene_. Descriptions go through Load; layouts a description does not
// spell out are written chunk by chunk and go through LoadBytes. The load result is asserted
// before records are looked up by kind and name, because a failed pass leaves the world list
// empty. Ids are one running count over materials, meshes, cameras and lights in reading order, so
// adding a record to a test shifts the ids expected of those after it.
class WorldReaderTest : public SceneFileTest {};

w3::SceneDesc WorldOnly() {
  w3::SceneDesc desc;
  desc.keyframer = false;
  return desc;
}

TEST_F(WorldReaderTest, VerticesAreStoredWithYAndZExchanged) {
  w3::SceneDesc desc = WorldOnly();
  // The numbers are in file order x, y, z. The second point (-4, 5, -6) is stored as (-4, -6, 5),
  // which is why its y is expected to be -6.
  desc.meshes.push_back(PointsMesh("Box", {1, 2, 3, -4, 5, -6}));
  // The world alone loads; LoadMotion then finds no keyframer: no nodes, 0.
  ASSERT_EQ(Load(desc), 0);
  Mesh* mesh = MeshNamed("Box");
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->vertexCount, 2);
  EXPECT_EQ(mesh->vertices[0].position.x, 1.0f);
  EXPECT_EQ(mesh->vertices[0].position.y, 3.0f);
  EXPECT_EQ(mesh->vertices[0].position.z, 2.0f);
  EXPECT_EQ(mesh->vertices[1].position.y, -6.0f);
  EXPECT_EQ(mesh->vertices[0].u, 0.0f);
  EXPECT_EQ(mesh->id, 0);
  EXPECT_EQ(mesh->parentId, -1);
  // The box is measured after the exchange: its largest y is 3, the first point's file z, and not
  // the file y of 5.
  EXPECT_EQ(mesh->bboxMin.x, -4.0f);
  EXPECT_EQ(mesh->bboxMax.y, 3.0f);
  EXPECT_EQ(CountNodes(), 0);
}

TEST_F(WorldReaderTest, FacesMappingAndMaterialGroups) {
  w3::SceneDesc desc = WorldOnly();
  w3::MaterialDesc red;
  red.name = "Red";
  w3::MaterialDesc blue;
  blue.name = "Blue";
  desc.materials = {red, blue};
  w3::MeshDesc quad = QuadMesh("Quad");
  // Four numbers make a face: three vertex indices, then a flags word. 0x0018 comes out as both
  // wrap flags; 0x0007 holds just the low three bits and comes out as 0.
  quad.faces = {0, 1, 2, 0x0018, 0, 2, 3, 0x0007};
  // One u, v pair per vertex, in vertex order, so vertex 2 gets (1, 1) and vertex 3 gets (0, 1).
  quad.mapping = {0, 0, 1, 0, 1, 1, 0, 1};
  quad.groups = {{"Blue", {1, 9}}};  // face 9 does not exist: ignored
  desc.meshes.push_back(quad);
  ASSERT_EQ(Load(desc), 0);
  Mesh* mesh = MeshNamed("Quad");
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->faceCount, 2);
  EXPECT_EQ(mesh->id, 2);  // materials 0 and 1 come first
  EXPECT_EQ(mesh->faces[0].flags, FaceWrapU | FaceWrapV);
  EXPECT_EQ(mesh->faces[1].flags, 0u);  // visibility bits are not kept
  // Faces hold pointers into the mesh's own vertex array, not indices, so addresses are compared.
  EXPECT_EQ(mesh->faces[0].va, &mesh->vertices[0]);
  EXPECT_EQ(mesh->faces[1].vc, &mesh->vertices[3]);
  // Face 0 is in no group and still has materialId 0, the same id as Red. The null material
  // pointer is what tells "no material" from "the first material".
  EXPECT_EQ(mesh->faces[0].materialId, 0);
  EXPECT_EQ(mesh->faces[0].material, nullptr);
  Material* material = MaterialNamed("Blue");
  EXPECT_EQ(mesh->faces[1].materialId, 1);
  EXPECT_EQ(mesh->faces[1].material, material);
  EXPECT_EQ(mesh->vertices[2].u, 1.0f);
  EXPECT_EQ(mesh->vertices[3].v, 1.0f);
}

// A material group takes the first world record of its name read so far,
// whatever its kind: a mesh's name gives the face that mesh (ids count up in
// reading order: materials 0-1, meshes 2-4, the camera 5). A name no record
// read before the group carries, such as a camera's written after the mesh,
// ends the pass with 256 and leaves no world.
TEST_F(WorldReaderTest, MaterialGroupTakesTheFirstRecordOfItsName) {
  struct Case {
    const char* what;
    const char* group;
    SceneResult result;
    WorldKind kind;
    std::int32_t id;
  };
  // Both kind and id go unused in the SceneNotFound rows, because the loop moves on before reading
  // them. In the "Twin" row the material has id 1 and the mesh of that name id 3, so the expected
  // 1 shows that the earlier record wins.
  const Case cases[] = {
      {"a material", "Blue", 0, WorldMaterial, 0},
      {"a mesh read before", "Box", 0, WorldMesh, 2},
      {"the mesh itself", "Quad", 0, WorldMesh, 4},
      {"a material and a later mesh of one name", "Twin", 0, WorldMaterial, 1},
      {"a camera read after the mesh", "Cam", SceneNotFound, WorldMaterial, 0},
      {"a material's name in other letter case", "blue", SceneNotFound, WorldMaterial, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w3::SceneDesc desc = WorldOnly();
    w3::MaterialDesc blue, twin;
    blue.name = "Blue";
    twin.name = "Twin";
    desc.materials = {blue, twin};
    w3::MeshDesc quad = QuadMesh("Quad");
    // Just face 1 is put in the group; face 0 stays outside it as the check that the group touches
    // no other face.
    quad.groups = {{c.group, {1}}};
    desc.meshes = {PointsMesh("Box", {0, 0, 0}), PointsMesh("Twin", {0, 0, 0}), quad};
    w3::CameraDesc camera;
    camera.name = "Cam";
    desc.cameras = {camera};
    ASSERT_EQ(Load(desc), c.result);
    if (c.result != 0) {
      EXPECT_EQ(scene_->worldFirst, nullptr);
      continue;
    }
    const std::string name = c.group;
    // Each arm is cast because Material* and Mesh* have no common type for the conditional.
    // Choosing the lookup by kind also keeps the two records named "Twin" apart.
    const void* record = c.kind == WorldMaterial ? static_cast<void*>(MaterialNamed(name.c_str()))
                                                 : static_cast<void*>(MeshNamed(name.c_str()));
    Mesh* mesh = MeshNamed("Quad");
    ASSERT_EQ(mesh->faceCount, 2);
    EXPECT_EQ(mesh->faces[1].material, record);
    EXPECT_EQ(mesh->faces[1].materialId, c.id);
    EXPECT_EQ(mesh->faces[0].material, nullptr);
    EXPECT_EQ(mesh->faces[0].materialId, 0);
  }
}

TEST_F(WorldReaderTest, MaterialFieldsColoursPercentagesAndMaps) {
  w3::SceneDesc desc = WorldOnly();
  w3::MaterialDesc m;
  m.name = "Shiny";
  m.diffuse[0] = 1.0f;
  // 128/255 is a value a colour byte can hold exactly, so it survives the byte form this material
  // is written in and returns as about 0.50196.
  m.diffuse[1] = 128.0f / 255.0f;
  m.ambient[2] = 1.0f;
  // Gives the six percentages the values 10 to 60, all different, so two fields swapped by the
  // reader would show. They are expected back as fractions, 10 as 0.1 and 60 as 0.6.
  for (int i = 0; i < 6; ++i) m.percent[i] = static_cast<std::uint16_t>(10 * (i + 1));
  m.twoSided = m.wire = true;
  m.shading = 2;
  m.texture.fileName = "MIME01_T.PNG";
  m.texture.uScale = 2.0f;
  m.texture.tiling = 0x10;
  m.reflection.fileName = "env.png";
  m.reflection.rotation = 45.0f;
  desc.materials.push_back(m);
  w3::MaterialDesc f = m;
  f.name = "Floats";
  f.byteColours = false;
  // A quarter would be 63.75 as a byte, so getting exactly 0.25 back shows that the float colour
  // was read without passing through bytes.
  f.specular[1] = 0.25f;
  desc.materials.push_back(f);
  ASSERT_EQ(Load(desc), 0);
  Material* shiny = MaterialNamed("Shiny");
  ASSERT_NE(shiny, nullptr);
  EXPECT_EQ(shiny->diffuse.x, 1.0f);
  EXPECT_FLOAT_EQ(shiny->diffuse.y, 0.50196078f);
  EXPECT_EQ(shiny->diffuse.z, 0.0f);
  EXPECT_EQ(shiny->ambient.z, 1.0f);
  EXPECT_FLOAT_EQ(shiny->shininess, 0.1f);
  EXPECT_FLOAT_EQ(shiny->shininessStrength, 0.2f);
  EXPECT_FLOAT_EQ(shiny->transparency, 0.3f);
  EXPECT_FLOAT_EQ(shiny->transparencyFalloff, 0.4f);
  EXPECT_FLOAT_EQ(shiny->reflectionBlur, 0.5f);
  EXPECT_FLOAT_EQ(shiny->selfIllumination, 0.6f);
  EXPECT_EQ(shiny->flags, MaterialTwoSided | MaterialWire);
  EXPECT_EQ(shiny->shading, 2u);
  ASSERT_NE(shiny->textureMap.fileName, nullptr);
  EXPECT_STREQ(shiny->textureMap.fileName, "MIME01_T.PNG");
  EXPECT_EQ(shiny->textureMap.uScale, 2.0f);
  EXPECT_EQ(shiny->textureMap.tiling, 0x10u);
  EXPECT_EQ(shiny->bumpMap.fileName, nullptr);
  EXPECT_STREQ(shiny->reflectionMap.fileName, "env.png");
  EXPECT_EQ(shiny->reflectionMap.rotation, 45.0f);
  EXPECT_EQ(MaterialNamed("Floats")->specular.y, 0.25f);
}

TEST_F(WorldReaderTest, LensTable) {
  const float lenses[] = {15, 20, 24, 28, 35, 50, 85, 135, 200, 48, 30};
  // Must stay as long as lenses, whose size alone bounds both loops. The last two angles equal
  // 2400 / lens: 2400/48 = 50 and 2400/30 = 80. Lens 50 expects 46 where that quotient would be
  // 48, so it cannot come from the division.
  const float fovs[] = {115, 94.28571f, 84, 76.36364f, 63, 46, 28, 18, 12, 50, 80};
  w3::SceneDesc desc = WorldOnly();
  for (std::size_t i = 0; i < sizeof lenses / sizeof lenses[0]; ++i) {
    w3::CameraDesc camera;
    camera.name = "Cam" + std::to_string(i);
    camera.lens = lenses[i];
    desc.cameras.push_back(camera);
  }
  ASSERT_EQ(Load(desc), 0);
  for (std::size_t i = 0; i < sizeof lenses / sizeof lenses[0]; ++i) {
    Camera* camera = CameraNamed(("Cam" + std::to_string(i)).c_str());
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(camera->fov, fovs[i]) << lenses[i];
  }
}

TEST_F(WorldReaderTest, CameraAndLights) {
  w3::SceneDesc desc = WorldOnly();
  w3::CameraDesc camera;
  camera.name = "Camera01";
  camera.position[0] = 1, camera.position[1] = 2, camera.position[2] = 3;
  // Targets get the same y and z exchange as positions: (4, 5, 6) is expected with y = 6.
  camera.target[0] = 4, camera.target[1] = 5, camera.target[2] = 6;
  camera.bank = 12.5f;
  desc.cameras.push_back(camera);
  w3::LightDesc omni;
  omni.name = "Omni";
  omni.position[1] = 7;
  omni.colour[0] = 0.5f;
  w3::LightDesc spot;
  spot.name = "Spot";
  spot.spot = true;
  spot.target[2] = -9;
  spot.hotspot = 20;
  spot.falloff = 40;
  desc.lights = {omni, spot};
  ASSERT_EQ(Load(desc), 0);
  Camera* c = CameraNamed("Camera01");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->position.y, 3.0f);
  EXPECT_EQ(c->position.z, 2.0f);
  EXPECT_EQ(c->target.y, 6.0f);
  EXPECT_EQ(c->roll, 12.5f);
  EXPECT_EQ(c->parentId, -1);
  EXPECT_EQ(c->targetParentId, -1);
  Light* o = LightNamed("Omni");
  EXPECT_EQ(o->kind, LightOmni);
  EXPECT_EQ(o->position.z, 7.0f);
  EXPECT_EQ(o->colour.x, 0.5f);
  // The camera is read before the lights and takes id 0, so the first light gets 1.
  EXPECT_EQ(o->id, 1);
  Light* s = LightNamed("Spot");
  EXPECT_EQ(s->kind, LightSpot);
  EXPECT_EQ(s->target.y, -9.0f);
  EXPECT_EQ(s->hotspot, 20.0f);
  EXPECT_EQ(s->falloff, 40.0f);
}

TEST_F(WorldReaderTest, MeshMatrixMovesVerticesIntoTheMeshFrame) {
  w3::SceneDesc desc = WorldOnly();
  w3::MeshDesc moved = PointsMesh("Moved", {10, 20, 30, 11, 22, 33});
  moved.hasMatrix = true;
  // Elements 9 to 11 are the origin, in file axes. The second point minus it is (1, 2, 3), and the
  // exchange of y and z comes after that, giving (1, 3, 2).
  moved.matrix[9] = 10, moved.matrix[10] = 20, moved.matrix[11] = 30;
  w3::MeshDesc scaled = PointsMesh("Scaled", {2, 0, 0, 0, 4, 0});
  scaled.hasMatrix = true;
  // Three axes of three numbers, then the origin. The point (0, 4, 0) lies along the second axis,
  // halves to 2 and lands in z after the exchange.
  const float axes[12] = {2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0};
  std::copy(axes, axes + 12, scaled.matrix);
  w3::MeshDesc zeroAxis = PointsMesh("Zero", {5, 6, 7});
  zeroAxis.hasMatrix = true;
  zeroAxis.matrix[0] = 0;  // the x axis has length 0: identity, origin still subtracted
  zeroAxis.matrix[9] = 1;
  desc.meshes = {moved, scaled, zeroAxis};
  ASSERT_EQ(Load(desc), 0);
  Mesh* m = MeshNamed("Moved");
  EXPECT_EQ(m->vertices[0].position.x, 0.0f);
  EXPECT_EQ(m->vertices[0].position.y, 0.0f);
  EXPECT_EQ(m->vertices[1].position.x, 1.0f);
  EXPECT_EQ(m->vertices[1].position.y, 3.0f);
  EXPECT_EQ(m->vertices[1].position.z, 2.0f);
  Mesh* s = MeshNamed("Scaled");  // axes of length 2: coordinates along them halve
  EXPECT_EQ(s->vertices[0].position.x, 1.0f);
  EXPECT_EQ(s->vertices[1].position.z, 2.0f);
  Mesh* z = MeshNamed("Zero");
  EXPECT_EQ(z->vertices[0].position.x, 4.0f);
  // With the identity in place of the axes, file z 7 passes through unchanged as y, while x is 5 -
  // 1 = 4.
  EXPECT_EQ(z->vertices[0].position.y, 7.0f);
}

TEST_F(WorldReaderTest, UnknownChunksAreSkippedWhole) {
  w3::ChunkWriter w;
  w3::BeginWorldFile(w);
  w.Begin(0x1200);  // background colour: read and dropped
  w.Begin(0x0010);
  w.Float(1), w.Float(1), w.Float(1);
  w.End();
  w.End();
  w.Begin(0x4000);
  w.Name("Lamp");
  w.Begin(0x4600);
  w.Float(0), w.Float(0), w.Float(0);
  // The reader has to step over this chunk by its full length, nested chunk included; otherwise
  // the colour that follows inside the light would be missed.
  w.Begin(0x0012);  // an unlisted colour kind holding what looks like a vertex list
  w.Begin(0x4110);
  w.U16(1);
  w.Float(9), w.Float(9), w.Float(9);
  w.End();
  w.End();
  w.Begin(0x4620);  // light off flag
  w.End();
  w.Begin(0x0011);
  w.U8(255), w.U8(128), w.U8(0);
  w.End();
  w.End();
  w.End();
  w.End();
  w.End();
  ASSERT_EQ(LoadBytes(w.bytes()), 0);
  // The lamp is the sole record: neither the background colour nor the skipped vertex list adds
  // one.
  EXPECT_EQ(CountWorld(), 1);
  Light* lamp = LightNamed("Lamp");
  EXPECT_EQ(lamp->colour.x, 1.0f);
  EXPECT_NEAR(lamp->colour.y, 0.50196f, 1e-5f);
  EXPECT_EQ(lamp->colour.z, 0.0f);
}

TEST_F(WorldReaderTest, MeshWithoutVertexListStays) {
  w3::ChunkWriter w;
  w3::BeginWorldFile(w);
  w.Begin(0x4000);
  w.Name("Empty");
  w.Begin(0x4100);
  w.End();
  w.End();
  w.End();
  w.End();
  ASSERT_EQ(LoadBytes(w.bytes()), 0);
  Mesh* mesh = MeshNamed("Empty");
  EXPECT_EQ(mesh->vertexCount, 0);
  // A mesh record can therefore have a null vertex array, and code walking its vertices must go by
  // vertexCount.
  EXPECT_EQ(mesh->vertices, nullptr);
}

TEST_F(WorldReaderTest, VersionByte) {
  w3::SceneDesc desc = WorldOnly();
  desc.meshVersion = 1;
  desc.meshes.push_back(QuadMesh("Quad"));
  EXPECT_EQ(Load(desc), 4);
  EXPECT_EQ(scene_->worldFirst, nullptr);
  std::vector<std::uint8_t> bytes = w3::WriteScene(WorldOnly());
  // Leaves offsets 0 to 27. A file this short gives 3, distinct from the 4 of the refused mesh
  // version above.
  bytes.resize(28);
  EXPECT_EQ(LoadBytes(bytes), 3);
}

TEST_F(WorldReaderTest, LongNamesAreCutTo63Characters) {
  w3::SceneDesc desc = WorldOnly();
  const std::string longName(100, 'n');
  desc.meshes.push_back(QuadMesh(longName));
  w3::MaterialDesc m;
  m.name = std::string(70, 'm');
  m.texture.fileName = std::string(200, 't');
  desc.materials.push_back(m);
  ASSERT_EQ(Load(desc), 0);
  // The name stands ahead of the mesh's own chunks, so the reader must pass over all 100
  // characters even though it keeps 63.
  EXPECT_NE(MeshNamed(longName.substr(0, 63).c_str()), nullptr);
  Material* material = MaterialNamed(std::string(63, 'm').c_str());
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(std::string(material->textureMap.fileName), std::string(63, 't'));
}

TEST_F(WorldReaderTest, RepeatedListsReplaceEarlierOnes) {
  w3::ChunkWriter w;
  w3::BeginWorldFile(w);
  w.Begin(0x4000);
  w.Name("Twice");
  w.Begin(0x4100);
  // Writes a vertex list of n points whose x runs from base upwards, so a vertex's x tells which
  // list it came from: 0 to 2 for the first, 100 to 103 for the second.
  auto vertices = [&](int n, float base) {
    w.Begin(0x4110);
    w.U16(static_cast<std::uint16_t>(n));
    for (int i = 0; i < n; ++i) w.Float(base + i), w.Float(0), w.Float(0);
    w.End();
  };
  vertices(3, 0);
  w.Begin(0x4120);
  w.U16(1);
  w.U16(0), w.U16(1), w.U16(2), w.U16(0);
  w.End();
  vertices(4, 100);  // the face must now point into the new array
  w.Begin(0x4120);
  w.U16(2);
  w.U16(0), w.U16(1), w.U16(2), w.U16(0);
  // Index 3 is valid only against the second list, since the first has just vertices 0 to 2.
  w.U16(1), w.U16(2), w.U16(3), w.U16(0);
  w.End();
  w.End();
  w.End();
  w.End();
  w.End();
  ASSERT_EQ(LoadBytes(w.bytes(), FlagNormals), 0);
  Mesh* mesh = MeshNamed("Twice");
  ASSERT_EQ(mesh->vertexCount, 4);
  ASSERT_EQ(mesh->faceCount, 2);
  EXPECT_EQ(mesh->faces[0].va->position.x, 100.0f);
  EXPECT_EQ(mesh->faces[1].vc, &mesh->vertices[3]);
}

}  // namespace
