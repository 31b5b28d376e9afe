/*
 * Gives each scene test a scratch directory on the vfs search path and builds the files loaded
 * from it. A test describes a scene or writes chunks by hand, and the bytes are saved there and
 * read back through a fresh library into a fresh scene. The lookups then search that library and
 * scene, so they need a load first.
 */
#include "scene_fixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "vfs/xfile.h"

void SceneFileTest::SetUp() {
  // mkdtemp overwrites the X's in place, so this must be a writable array, not a pointer to a
  // literal.
  char pattern[] = "/tmp/scene3ds_test_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  directory_ = pattern;
  XF_Shutdown();
  ASSERT_TRUE(XF_SetSearchPath(directory_.c_str()));
}

void SceneFileTest::TearDown() {
  if (library_ != nullptr) {
    // The library frees what the scene holds, so both calls come before either object is deleted.
    if (scene_ != nullptr) {
      library_->FreeScene(scene_);
      library_->FreeMotion(scene_);  // nodes left when the world was already empty
    }
    delete library_;
  }
  delete scene_;
  XF_Shutdown();
  std::error_code ignored;
  // The error_code overload keeps a failed cleanup from throwing out of TearDown.
  std::filesystem::remove_all(directory_, ignored);
}

void SceneFileTest::Save(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  ASSERT_TRUE(w3::SaveFile(directory_ + "/" + name, bytes));
}

// May be called repeatedly in one test: each call releases the previous library and scene, so
// pointers from earlier lookups die here.
SceneResult SceneFileTest::LoadBytes(const std::vector<std::uint8_t>& bytes, std::uint32_t flags) {
  Save("test.3ds", bytes);
  if (library_ != nullptr) {
    if (scene_ != nullptr) {
      library_->FreeScene(scene_);
      library_->FreeMotion(scene_);
    }
    delete library_;
  }
  delete scene_;
  scene_ = nullptr;
  library_ = new SceneLibrary(flags);
  // EXPECT, since ASSERT cannot be used in a function that returns a value.
  EXPECT_EQ(library_->NewScene(&scene_), 0);
  return library_->LoadScene("test.3ds", scene_);
}

SceneResult SceneFileTest::Load(const w3::SceneDesc& desc, std::uint32_t flags) {
  return LoadBytes(w3::WriteScene(desc), flags);
}

namespace {

template <typename T>
T* Named(SceneLibrary* library, const char* name, std::uint32_t kind) {
  WorldEntry* entry = nullptr;
  EXPECT_EQ(library->FindByName(name, &entry), 0);
  EXPECT_NE(entry, nullptr) << name;
  if (entry == nullptr) return nullptr;
  // The kind decides which type the record is cast to; a mismatch fails the test and yields null.
  EXPECT_EQ(entry->kind, kind) << name;
  return entry->kind == kind ? static_cast<T*>(entry->record) : nullptr;
}

}  // namespace

Mesh* SceneFileTest::MeshNamed(const char* name) { return Named<Mesh>(library_, name, WorldMesh); }
Camera* SceneFileTest::CameraNamed(const char* name) {
  return Named<Camera>(library_, name, WorldCamera);
}
Light* SceneFileTest::LightNamed(const char* name) { return Named<Light>(library_, name, WorldLight); }
Material* SceneFileTest::MaterialNamed(const char* name) {
  return Named<Material>(library_, name, WorldMaterial);
}

KeyframerNode* SceneFileTest::NodeWithId(std::int32_t id) {
  for (KeyframerNode* node = scene_->nodeFirst; node != nullptr; node = node->next) {
    if (node->id == id) return node;
  }
  ADD_FAILURE() << "no node " << id;
  return nullptr;
}

int SceneFileTest::CountWorld() const {
  int count = 0;
  for (WorldEntry* e = scene_->worldFirst; e != nullptr; e = e->next) ++count;
  return count;
}

int SceneFileTest::CountNodes() const {
  int count = 0;
  for (KeyframerNode* n = scene_->nodeFirst; n != nullptr; n = n->next) ++count;
  return count;
}

std::vector<std::uint8_t> HandBuiltFile(const ChunkBody& world, const ChunkBody& motion) {
  w3::ChunkWriter w;
  w3::BeginWorldFile(w);
  if (world) world(w);
  // Closes 3D3D but leaves 4D4D open, so B000 becomes its sibling inside the file chunk.
  w.End();
  if (motion) {
    w.Begin(0xB000);
    w.Begin(0xB008);
    w.U32(0);
    w.U32(100);
    w.End();
    motion(w);
    w.End();
  }
  w.End();
  return w.bytes();
}

w3::MeshDesc QuadMesh(const std::string& name) {
  w3::MeshDesc mesh;
  mesh.name = name;
  mesh.vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  // Four numbers per face, the first three being vertex indices; the two faces share the diagonal
  // 0-2.
  mesh.faces = {0, 1, 2, 7, 0, 2, 3, 7};
  return mesh;
}

w3::MeshDesc PointsMesh(const std::string& name, std::vector<float> xyz) {
  w3::MeshDesc mesh;
  mesh.name = name;
  mesh.vertices = std::move(xyz);
  return mesh;
}

w3::NodeDesc ObjectNode(const std::string& name, int id, std::int16_t parent,
                        std::vector<w3::TrackDesc> tracks) {
  w3::NodeDesc node;
  node.chunk = 0xB002;
  node.id = id;
  node.name = name;
  node.parent = parent;
  node.tracks = std::move(tracks);
  return node;
}

w3::KeyDesc KeyWith(std::uint32_t frame, std::uint16_t flags, std::vector<float> params,
                    std::vector<float> value) {
  w3::KeyDesc key;
  key.frame = frame;
  key.flags = flags;
  std::size_t next = 0;
  for (int bit = 0; bit < 16 && next < params.size(); ++bit) {
    // Params are packed in bit order: flags 0x5 with {0.5, 0.25} sets params[0] to 0.5 and
    // params[2] to 0.25. Surplus params are dropped.
    if (flags & (1u << bit)) key.params[bit] = params[next++];
  }
  for (std::size_t i = 0; i < value.size() && i < 4; ++i) key.value[i] = value[i];
  return key;
}
