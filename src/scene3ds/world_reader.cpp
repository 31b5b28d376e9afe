// The world pass of the 3DS reader: meshes, materials, cameras and lights.
//
// Layout of the chunks read here (ids in hex; "(x,z,y)" means three floats
// read as x, y, z and stored with y and z exchanged, the library's y-up axes):
//   4D4D file > 3D3D editor > 4000 named object: name, then
//     4100 mesh > 4110 vertices: u16 n, n * 3 floats (x,z,y)
//                 4120 faces:    u16 n, n * (u16 a, b, c, flags), then
//                                4130 material group: name, u16 n, n * u16 face
//                 4140 mapping:  u16 n, n * (float u, v)
//                 4160 matrix:   3 axis rows of 3 floats, origin (file axes)
//     4600 light: position (x,z,y), then 4610 spot: target (x,z,y), hotspot, falloff
//     4700 camera: position, target (x,z,y), bank angle, lens (mm)
//   AFFF material > A000 name, A010/A020/A030 colours (0010 floats, 0011 bytes),
//     A040.. percentages (0030 u16), A200/A220/A230 maps (A300 file name,
//     A351 tiling, A354.. floats), A081.. flags, A100 shading.
// Colours, percentages and map fields go to the field that the enclosing
// chunk (the walk's parent id) selects, or are consumed and dropped.
//
// Arrays are read with one XF_Read each. Face indices must lie inside the
// mesh's vertex list (the file is refused with 3 otherwise, also for a face
// list before any vertex list), so no face ever points outside its mesh's
// vertex array; a repeated vertex or face list replaces the earlier one and
// the faces are re-pointed at the new vertices.
#include <cstring>
#include <new>
#include <utility>

#include "scene3ds/chunk_reader.h"
#include "scene3ds/world_reader.h"

namespace {

void MakeCurrent(std::uint32_t kind, void* record) {
  g_reading.currentKind = kind;
  g_reading.currentRecord = record;
}

// Appends a new record to the world list; on failure the record is freed.
SceneResult AppendRecord(SceneLibrary* library, std::uint32_t kind, void* record) {
  const SceneResult result = library->AddWorldEntry(kind, record);
  if (result != SceneOk) {
    DeleteWorldRecord(kind, record);
    return result;
  }
  MakeCurrent(kind, record);
  return SceneOk;
}

// A colour goes to the light or material field that the enclosing chunk
// selects; under any other chunk it is dropped.
void StoreColour(const Vector3& colour) {
  if (g_reading.parentId == 0x4600) {
    if (Light* light = CurrentRecord<Light>(WorldLight)) light->colour = colour;
  } else if (Material* material = CurrentRecord<Material>(WorldMaterial)) {
    if (g_reading.parentId == 0xA010) material->ambient = colour;
    if (g_reading.parentId == 0xA020) material->diffuse = colour;
    if (g_reading.parentId == 0xA030) material->specular = colour;
  }
}

SceneResult ReadFloatColour(int handle, SceneLibrary*) {
  float rgb[3];
  if (ReadFloats(handle, rgb, 3) != SceneOk) return SceneReadFailed;
  StoreColour(Vector3{rgb[0], rgb[1], rgb[2]});
  return SceneOk;
}

SceneResult ReadByteColour(int handle, SceneLibrary*) {
  unsigned char rgb[3];
  if (ReadData(handle, rgb, 3) != SceneOk) return SceneReadFailed;
  const double scale = 0.00392156862745098;  // 1/255
  StoreColour(Vector3{static_cast<float>(rgb[0] * scale), static_cast<float>(rgb[1] * scale),
                      static_cast<float>(rgb[2] * scale)});
  return SceneOk;
}

SceneResult ReadPercentage(int handle, SceneLibrary*) {
  std::uint16_t raw;
  if (ReadU16(handle, &raw) != SceneOk) return SceneReadFailed;
  const float value = static_cast<float>(raw * 0.01);
  Material* material = CurrentRecord<Material>(WorldMaterial);
  if (material == nullptr) return SceneOk;
  switch (g_reading.parentId) {
    case 0xA040: material->shininess = value; break;
    case 0xA041: material->shininessStrength = value; break;
    case 0xA050: material->transparency = value; break;
    case 0xA052: material->transparencyFalloff = value; break;
    case 0xA053: material->reflectionBlur = value; break;
    case 0xA084: material->selfIllumination = value; break;
    default: break;
  }
  return SceneOk;
}

SceneResult ReadObjectName(int handle, SceneLibrary*) { return ReadName(handle); }

SceneResult ReadNewMesh(int, SceneLibrary* library) {
  Mesh* mesh = NewMeshRecord(g_reading.nameBuffer, g_reading.nextId++);
  if (mesh == nullptr) return SceneOutOfMemory;
  return AppendRecord(library, WorldMesh, mesh);
}

// Points every face at the mesh's current vertex array; 3 when an index lies
// outside it.
SceneResult BindFaces(Mesh* mesh, MeshFace* faces, std::int32_t faceCount) {
  const auto vertexCount = static_cast<std::uint32_t>(mesh->vertexCount);
  for (std::int32_t i = 0; i < faceCount; ++i) {
    MeshFace& face = faces[i];
    if (face.a >= vertexCount || face.b >= vertexCount || face.c >= vertexCount) {
      return SceneReadFailed;
    }
    face.va = &mesh->vertices[face.a];
    face.vb = &mesh->vertices[face.b];
    face.vc = &mesh->vertices[face.c];
  }
  return SceneOk;
}

// Reads `count` records of `recordBytes` bytes each in one read, after
// checking that the chunk holds them; `data` then points into the scratch
// buffer.
SceneResult ReadRecordArray(int handle, std::uint16_t count, std::size_t recordBytes, unsigned char** data) {
  const std::size_t bytes = std::size_t{count} * recordBytes;
  if (bytes > ChunkBytesLeft(handle)) return SceneReadFailed;
  *data = ScratchBuffer(bytes);
  if (*data == nullptr) return SceneOutOfMemory;
  return ReadData(handle, *data, bytes) == SceneOk ? SceneOk : SceneReadFailed;
}

SceneResult ReadVertexList(int handle, SceneLibrary*) {
  std::uint16_t count;
  if (ReadU16(handle, &count) != SceneOk) return SceneReadFailed;
  unsigned char* data = nullptr;
  if (const SceneResult read = ReadRecordArray(handle, count, 12, &data); read != SceneOk) return read;
  Mesh* mesh = CurrentRecord<Mesh>(WorldMesh);
  if (mesh == nullptr) return SceneOk;

  MeshVertex* vertices = nullptr;
  if (count > 0) {
    vertices = new (std::nothrow) MeshVertex[count];
    if (vertices == nullptr) return SceneOutOfMemory;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char* p = data + 12 * i;
    MeshVertex& vertex = vertices[i];
    vertex.position = LoadFileAxes(p);
    vertex.xformPosition = Vector3{};
    vertex.normal = Vector3{};
    vertex.xformNormal = Vector3{};
    vertex.u = 0.0f;
    vertex.v = 0.0f;
  }
  MeshVertex* old = mesh->vertices;
  const std::int32_t oldCount = mesh->vertexCount;
  mesh->vertices = vertices;
  mesh->vertexCount = count;
  // Faces read before this list must fit the new one too.
  if (BindFaces(mesh, mesh->faces, mesh->faceCount) != SceneOk) {
    mesh->vertices = old;
    mesh->vertexCount = oldCount;
    delete[] vertices;
    return SceneReadFailed;
  }
  delete[] old;
  return SceneOk;
}

SceneResult ReadFaceList(int handle, SceneLibrary*) {
  std::uint16_t count;
  if (ReadU16(handle, &count) != SceneOk) return SceneReadFailed;
  unsigned char* data = nullptr;
  if (const SceneResult read = ReadRecordArray(handle, count, 8, &data); read != SceneOk) return read;
  Mesh* mesh = CurrentRecord<Mesh>(WorldMesh);
  if (mesh == nullptr) return SceneOk;

  MeshFace* faces = nullptr;
  if (count > 0) {
    faces = new (std::nothrow) MeshFace[count];
    if (faces == nullptr) return SceneOutOfMemory;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char* p = data + 8 * i;
    MeshFace& face = faces[i];
    face.a = LoadU16(p);
    face.b = LoadU16(p + 2);
    face.c = LoadU16(p + 4);
    const std::uint16_t fileFlags = LoadU16(p + 6);
    face.flags = ((fileFlags & 0x08) ? FaceWrapU : 0u) | ((fileFlags & 0x10) ? FaceWrapV : 0u);
    face.materialId = 0;
    face.material = nullptr;
    face.normal = Vector3{};
    face.xformNormal = Vector3{};
  }
  if (BindFaces(mesh, faces, count) != SceneOk) {
    delete[] faces;
    return SceneReadFailed;
  }
  delete[] mesh->faces;
  mesh->faces = faces;
  mesh->faceCount = count;
  return SceneOk;
}

SceneResult ReadMaterialGroup(int handle, SceneLibrary* library) {
  if (ReadName(handle) != SceneOk) return SceneReadFailed;
  std::uint16_t count;
  if (ReadU16(handle, &count) != SceneOk) return SceneReadFailed;
  WorldEntry* found = nullptr;
  if (library->FindByName(g_reading.nameBuffer, &found) != SceneOk || found == nullptr) {
    return SceneNotFound;
  }
  unsigned char* data = nullptr;
  if (const SceneResult read = ReadRecordArray(handle, count, 2, &data); read != SceneOk) return read;
  Mesh* mesh = CurrentRecord<Mesh>(WorldMesh);
  if (mesh == nullptr) return SceneOk;
  const std::int32_t id = WorldRecordId(found);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint16_t index = LoadU16(data + 2 * i);
    if (index >= mesh->faceCount) continue;
    mesh->faces[index].materialId = id;
    mesh->faces[index].material = found->record;
  }
  return SceneOk;
}

SceneResult ReadMapping(int handle, SceneLibrary*) {
  std::uint16_t count;
  if (ReadU16(handle, &count) != SceneOk) return SceneReadFailed;
  unsigned char* data = nullptr;
  if (const SceneResult read = ReadRecordArray(handle, count, 8, &data); read != SceneOk) return read;
  Mesh* mesh = CurrentRecord<Mesh>(WorldMesh);
  if (mesh == nullptr) return SceneOk;
  const std::size_t used = count < mesh->vertexCount ? count : mesh->vertexCount;
  for (std::size_t i = 0; i < used; ++i) {
    mesh->vertices[i].u = LoadFloat(data + 8 * i);
    mesh->vertices[i].v = LoadFloat(data + 8 * i + 4);
  }
  return SceneOk;
}

// The file holds a mesh's vertices in world coordinates; the matrix gives the
// mesh's local axes and origin O. Each vertex p becomes M (p - O), M being
// the axes (in library order) with each row divided by its squared length:
// the inverse placement for orthogonal axes.
SceneResult ReadMeshMatrix(int handle, SceneLibrary*) {
  float f[12];
  if (ReadFloats(handle, f, 12) != SceneOk) return SceneReadFailed;
  Mesh* mesh = CurrentRecord<Mesh>(WorldMesh);
  if (mesh == nullptr) return SceneOk;
  Matrix3x4 axes;
  Matrix3x4Identity(&axes);
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) axes.m[4 * row + col] = f[3 * row + col];
  }
  const Vector3 origin = FileAxes(f + 9);
  // The matrix maps file axes to file axes: exchange y and z on both sides.
  for (int row = 0; row < 3; ++row) std::swap(axes.m[4 * row + 1], axes.m[4 * row + 2]);
  for (int col = 0; col < 4; ++col) std::swap(axes.m[4 + col], axes.m[8 + col]);
  Matrix3x4 inverse;
  Matrix3x4InvertAxes(&axes, &inverse);  // the identity when an axis is zero
  const float* m = inverse.m;
  for (std::int32_t i = 0; i < mesh->vertexCount; ++i) {
    Vector3& p = mesh->vertices[i].position;
    const Vector3 d{p.x - origin.x, p.y - origin.y, p.z - origin.z};
    p = Vector3{m[0] * d.x + m[1] * d.y + m[2] * d.z, m[4] * d.x + m[5] * d.y + m[6] * d.z,
                m[8] * d.x + m[9] * d.y + m[10] * d.z};
  }
  return SceneOk;
}

SceneResult ReadNewLight(int handle, SceneLibrary* library) {
  float xyz[3];
  if (ReadFloats(handle, xyz, 3) != SceneOk) return SceneReadFailed;
  auto* light = new (std::nothrow) Light{};
  if (light == nullptr) return SceneOutOfMemory;
  light->name = DuplicateName(g_reading.nameBuffer);
  if (light->name == nullptr) {
    delete light;
    return SceneOutOfMemory;
  }
  light->id = g_reading.nextId++;
  light->kind = LightOmni;
  light->position = FileAxes(xyz);
  light->parentId = -1;
  light->targetParentId = -1;
  return AppendRecord(library, WorldLight, light);
}

SceneResult ReadSpotLight(int handle, SceneLibrary*) {
  float f[5];
  if (ReadFloats(handle, f, 5) != SceneOk) return SceneReadFailed;
  if (Light* light = CurrentRecord<Light>(WorldLight)) {
    light->target = FileAxes(f);
    light->hotspot = f[3];
    light->falloff = f[4];
    light->roll = 0.0f;
    light->kind = LightSpot;
  }
  return SceneOk;
}

float FovFromLens(float lens) {
  static const float kLens[] = {15.0f, 20.0f, 24.0f, 28.0f, 35.0f, 50.0f, 85.0f, 135.0f, 200.0f};
  static const float kFov[] = {115.0f, 94.28571f, 84.0f, 76.36364f, 63.0f,
                               46.0f,  28.0f,     18.0f, 12.0f};
  for (std::size_t i = 0; i < sizeof kLens / sizeof kLens[0]; ++i) {
    if (lens == kLens[i]) return kFov[i];
  }
  return 15.0f / lens * 160.0f;
}

SceneResult ReadNewCamera(int handle, SceneLibrary* library) {
  float f[8];
  if (ReadFloats(handle, f, 8) != SceneOk) return SceneReadFailed;
  auto* camera = new (std::nothrow) Camera{};
  if (camera == nullptr) return SceneOutOfMemory;
  camera->name = DuplicateName(g_reading.nameBuffer);
  if (camera->name == nullptr) {
    delete camera;
    return SceneOutOfMemory;
  }
  camera->id = g_reading.nextId++;
  camera->parentId = -1;
  camera->targetParentId = -1;
  camera->position = FileAxes(f);
  camera->target = FileAxes(f + 3);
  camera->roll = f[6];
  camera->fov = FovFromLens(f[7]);
  return AppendRecord(library, WorldCamera, camera);
}

SceneResult ReadNewMaterial(int, SceneLibrary* library) {
  auto* material = new (std::nothrow) Material{};
  if (material == nullptr) return SceneOutOfMemory;
  material->id = g_reading.nextId++;
  return AppendRecord(library, WorldMaterial, material);
}

// Replaces an owned string with a copy of the name buffer.
SceneResult StoreName(char** field) {
  char* copy = DuplicateName(g_reading.nameBuffer);
  if (copy == nullptr) return SceneOutOfMemory;
  delete[] *field;
  *field = copy;
  return SceneOk;
}

SceneResult ReadMaterialName(int handle, SceneLibrary*) {
  if (ReadName(handle) != SceneOk) return SceneReadFailed;
  Material* material = CurrentRecord<Material>(WorldMaterial);
  return material != nullptr ? StoreName(&material->name) : SceneOk;
}

MaterialMap* SelectedMap() {
  Material* material = CurrentRecord<Material>(WorldMaterial);
  if (material == nullptr) return nullptr;
  switch (g_reading.parentId) {
    case 0xA200: return &material->textureMap;
    case 0xA220: return &material->reflectionMap;
    case 0xA230: return &material->bumpMap;
    default: return nullptr;
  }
}

SceneResult ReadMapFileName(int handle, SceneLibrary*) {
  if (ReadName(handle) != SceneOk) return SceneReadFailed;
  MaterialMap* map = SelectedMap();
  return map != nullptr ? StoreName(&map->fileName) : SceneOk;
}

SceneResult ReadMapTiling(int handle, SceneLibrary*) {
  std::uint16_t tiling;
  if (ReadU16(handle, &tiling) != SceneOk) return SceneReadFailed;
  if (MaterialMap* map = SelectedMap()) map->tiling = tiling;
  return SceneOk;
}

template <float MaterialMap::*Field>
SceneResult ReadMapFloat(int handle, SceneLibrary*) {
  float value;
  if (ReadFloats(handle, &value, 1) != SceneOk) return SceneReadFailed;
  if (MaterialMap* map = SelectedMap()) map->*Field = value;
  return SceneOk;
}

template <std::uint32_t Flag>
SceneResult ReadMaterialFlag(int, SceneLibrary*) {
  if (Material* material = CurrentRecord<Material>(WorldMaterial)) material->flags |= Flag;
  return SceneOk;
}

SceneResult ReadShading(int handle, SceneLibrary*) {
  std::uint16_t shading;
  if (ReadU16(handle, &shading) != SceneOk) return SceneReadFailed;
  if (Material* material = CurrentRecord<Material>(WorldMaterial)) material->shading = shading;
  return SceneOk;
}

const ChunkEntry kWorldTable[] = {
    {0x0010, false, ReadFloatColour},
    {0x0011, false, ReadByteColour},
    {0x0030, false, ReadPercentage},
    {0xC23D, true, ReadNothing},
    {0x3DAA, true, ReadNothing},
    {0x4D4D, true, ReadNothing},
    {0x3D3D, true, ReadNothing},
    {0x1200, true, ReadNothing},
    {0x2100, true, ReadNothing},
    {0x4000, true, ReadObjectName},
    {0x4100, true, ReadNewMesh},
    {0x4110, false, ReadVertexList},
    {0x4111, false, ReadNothing},
    {0x4120, true, ReadFaceList},
    {0x4165, false, ReadNothing},
    {0x4130, false, ReadMaterialGroup},
    {0x4140, false, ReadMapping},
    {0x4170, false, ReadNothing},
    {0x4150, false, ReadNothing},
    {0x4160, false, ReadMeshMatrix},
    {0x4600, true, ReadNewLight},
    {0x4610, false, ReadSpotLight},
    {0x4700, false, ReadNewCamera},
    {0x4F00, true, ReadNothing},
    {0x7001, false, ReadNothing},
    {0xAFFF, true, ReadNewMaterial},
    {0xA000, false, ReadMaterialName},
    {0xA010, true, ReadNothing},
    {0xA020, true, ReadNothing},
    {0xA030, true, ReadNothing},
    {0xA200, true, ReadNothing},
    {0xA230, true, ReadNothing},
    {0xA220, true, ReadNothing},
    {0xA300, false, ReadMapFileName},
    {0xA351, false, ReadMapTiling},
    {0xA354, false, ReadMapFloat<&MaterialMap::uScale>},
    {0xA356, false, ReadMapFloat<&MaterialMap::vScale>},
    {0xA358, false, ReadMapFloat<&MaterialMap::uOffset>},
    {0xA35A, false, ReadMapFloat<&MaterialMap::vOffset>},
    {0xA35C, false, ReadMapFloat<&MaterialMap::rotation>},
    {0xA040, true, ReadNothing},
    {0xA041, true, ReadNothing},
    {0xA050, true, ReadNothing},
    {0xA052, true, ReadNothing},
    {0xA053, true, ReadNothing},
    {0xA084, true, ReadNothing},
    {0xA081, false, ReadMaterialFlag<MaterialTwoSided>},
    {0xA083, false, ReadMaterialFlag<MaterialAdditive>},
    {0xA085, false, ReadMaterialFlag<MaterialWire>},
    {0xA08C, false, ReadMaterialFlag<MaterialSoft>},
    {0xA100, false, ReadShading},
};

static_assert(sizeof kWorldTable / sizeof kWorldTable[0] == 51, "the world pass knows 51 chunks");

}  // namespace

SceneResult ReadWorld(int handle, SceneLibrary* library) {
  BeginPass(0, ScenePassWorld);
  int size = 0;
  SceneResult result = CheckVersion(handle, &size);
  if (result == SceneOk) {
    result = WalkChunks(handle, size, 0, kWorldTable, sizeof kWorldTable / sizeof kWorldTable[0],
                        library);
  }
  ReleaseScratchBuffer();
  BeginPass(0, 0);
  if (result != SceneReadFailed) ForgetDamage();
  return result;
}
