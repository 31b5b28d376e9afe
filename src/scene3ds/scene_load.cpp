// Loading, freeing and preparing scenes: the library's face towards the
// effects.
//
// LoadScene reads the file twice through the vfs: the world pass, then the
// keyframer pass, each opening the file anew. A failed pass frees what it
// built (the world list, or the node list) and restores the library's
// previous current scene; a library without one keeps the loaded scene
// current, so the effects need not call SetScene.
//
// Every load starts by forgetting the place of the last damage; only a pass
// that ends in 3 leaves one behind (chunk_reader.cpp notes it).
#include <cmath>
#include <cstdio>
#include <new>

#include "scene3ds/chunk_reader.h"
#include "scene3ds/normals.h"
#include "scene3ds/scene_library.h"
#include "scene3ds/world_reader.h"
#include "vfs/xfile.h"

namespace {

// The text after the first '.' equals "3DS" ignoring case.
bool HasSceneExtension(const char* name) {
  const char* dot = name;
  while (*dot != '\0' && *dot != '.') ++dot;
  if (*dot != '.') return false;
  const char* extension = dot + 1;
  const char expected[] = "3DS";
  for (int i = 0; i < 4; ++i) {
    char c = extension[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != expected[i]) return false;
  }
  return true;
}

// Widens [low, high] on each axis to take in every vertex of the mesh.
void ExtendBox(const Mesh& mesh, Vector3* low, Vector3* high) {
  for (std::int32_t i = 0; i < mesh.vertexCount; ++i) {
    const Vector3& p = mesh.vertices[i].position;
    if (p.x < low->x) low->x = p.x;
    if (p.y < low->y) low->y = p.y;
    if (p.z < low->z) low->z = p.z;
    if (p.x > high->x) high->x = p.x;
    if (p.y > high->y) high->y = p.y;
    if (p.z > high->z) high->z = p.z;
  }
}

}  // namespace

SceneResult SceneLibrary::NewScene(Scene** out) {
  if (out == nullptr) return SceneMissingArgument;
  *out = new (std::nothrow) Scene{};
  return *out != nullptr ? SceneOk : SceneOutOfMemory;
}

SceneResult SceneLibrary::LoadWorld(const char* name, Scene* target) {
  ForgetDamage();
  if (name == nullptr || target == nullptr) return SceneMissingArgument;
  Scene* saved = scene;
  if (!HasSceneExtension(name)) return SceneBadExtension;
  // Earlier contents are freed rather than forgotten, so reloading a scene
  // record never leaks.
  FreeWorld(target);
  FreeMotion(target);
  *target = Scene{};
  const int handle = XF_Open(name);
  if (handle == 0) return SceneOpenFailed;
  SetScene(target);
  const SceneResult result = ReadWorld(handle, this);
  XF_Close(handle);
  if (result != SceneOk) {
    SetScene(saved);
    FreeWorld(target);
    return result;
  }
  ComputeBoundingBoxes();
  if (flags & FlagNormals) ComputeNormals();
  SetScene(saved);
  return SceneOk;
}

SceneResult SceneLibrary::LoadMotion(const char* name, Scene* target) {
  ForgetDamage();
  if (name == nullptr || target == nullptr) return SceneMissingArgument;
  Scene* saved = scene;
  if (target->worldFirst == nullptr) return SceneNoScene;
  if (!HasSceneExtension(name)) return SceneBadExtension;
  const int handle = XF_Open(name);
  if (handle == 0) return SceneOpenFailed;
  SetScene(target);
  const SceneResult result = ReadMotion(handle, this);
  XF_Close(handle);
  if (result != SceneOk) {
    SetScene(saved);
    FreeMotion(target);
    return result;
  }
  SetFrame(0.0f);
  UpdateScene();
  SetScene(saved);
  return SceneOk;
}

SceneResult SceneLibrary::LoadScene(const char* name, Scene* target) {
  const SceneResult result = LoadWorld(name, target);
  if (result != SceneOk) return result;
  return LoadMotion(name, target);
}

SceneDamage SceneLibrary::LastDamage() { return g_reading.damage; }

SceneResultText DescribeLoadResult(SceneResult result, const SceneDamage& damage) {
  SceneResultText words{};
  const char* pass = damage.pass == ScenePassKeyframer ? "keyframer" : "world";
  int length;
  if (result != SceneReadFailed || !damage.known) {
    length = std::snprintf(words.text, sizeof words.text, "%s", SceneResultMeaning(result));
  } else if (damage.chunkId == 0 && damage.offset == 28) {
    length = std::snprintf(words.text, sizeof words.text, "damaged: too short for a scene (it ends before offset 28)");
  } else if (damage.chunkId == 0) {
    length = std::snprintf(words.text, sizeof words.text, "damaged at offset %ld of the %s pass",
                           static_cast<long>(damage.offset), pass);
  } else {
    length = std::snprintf(words.text, sizeof words.text,
                           "damaged at offset %ld, in chunk 0x%04X of the %s pass",
                           static_cast<long>(damage.offset), static_cast<unsigned>(damage.chunkId), pass);
  }
  // The longest text, with an offset of 11 characters, has 68.
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof words.text) {
    std::snprintf(words.text, sizeof words.text, "%s", SceneResultMeaning(result));
  }
  return words;
}

SceneResult SceneLibrary::FreeWorld(Scene* target) {
  if (target == nullptr || target->worldFirst == nullptr) return SceneMissingArgument;
  WorldEntry* entry = target->worldFirst;
  while (entry != nullptr) {
    WorldEntry* next = entry->next;
    DeleteWorldRecord(entry->kind, entry->record);
    delete entry;
    entry = next;
  }
  target->worldFirst = target->worldLast = nullptr;
  return SceneOk;
}

SceneResult SceneLibrary::FreeMotion(Scene* target) {
  if (target == nullptr || target->nodeFirst == nullptr) return SceneMissingArgument;
  KeyframerNode* node = target->nodeFirst;
  while (node != nullptr) {
    KeyframerNode* next = node->next;
    DeleteTrackSet(node->kind, node->tracks);
    delete node;
    node = next;
  }
  target->nodeFirst = target->nodeLast = nullptr;
  return SceneOk;
}

void SceneLibrary::FreeScene(Scene* target) {
  if (FreeWorld(target) == SceneOk) FreeMotion(target);
}

SceneResult SceneLibrary::SetFrame(float frame) {
  if (scene == nullptr || scene->nodeFirst == nullptr) return SceneNoScene;
  if (scene->endFrame - scene->startFrame == 0.0f) return SceneEmptySegment;
  if (!(scene->startFrame <= frame && frame < scene->endFrame)) return SceneFrameOutside;
  scene->frame = frame;
  return SceneOk;
}

void SceneLibrary::ComputeBoundingBoxes() {
  if (scene == nullptr) return;
  for (WorldEntry* entry = scene->worldFirst; entry != nullptr; entry = entry->next) {
    if (entry->kind != WorldMesh) continue;
    auto* mesh = static_cast<Mesh*>(entry->record);
    if (mesh->vertexCount < 1) continue;
    mesh->bboxMin = mesh->vertices[0].position;
    mesh->bboxMax = mesh->bboxMin;
    ExtendBox(*mesh, &mesh->bboxMin, &mesh->bboxMax);
  }
}

void SceneLibrary::ComputeNormals() {
  if (scene == nullptr) return;
  for (WorldEntry* entry = scene->worldFirst; entry != nullptr; entry = entry->next) {
    if (entry->kind == WorldMesh) ComputeMeshNormals(static_cast<Mesh*>(entry->record), false);
  }
}

SceneResult SceneLibrary::NormaliseScene() {
  if (scene == nullptr) return SceneNoScene;
  Vector3 low{1.0e38f, 1.0e38f, 1.0e38f};
  Vector3 high{-1.0e38f, -1.0e38f, -1.0e38f};
  for (WorldEntry* entry = scene->worldFirst; entry != nullptr; entry = entry->next) {
    if (entry->kind != WorldMesh) continue;
    ExtendBox(*static_cast<const Mesh*>(entry->record), &low, &high);
  }
  // An axis without a finite reciprocal of its extent (a flat scene, a
  // single point, no vertices at all, a NaN coordinate) keeps its scale
  // instead of becoming infinite or NaN. An infinite extent has the
  // reciprocal 0 and flattens its axis.
  auto reciprocal = [](float extent) {
    const float k = 1.0f / extent;
    return extent > 0.0f && std::isfinite(k) ? k : 1.0f;
  };
  const Vector3 k{reciprocal(high.x - low.x), reciprocal(high.y - low.y), reciprocal(high.z - low.z)};
  for (WorldEntry* entry = scene->worldFirst; entry != nullptr; entry = entry->next) {
    if (entry->kind != WorldMesh) continue;
    auto* mesh = static_cast<Mesh*>(entry->record);
    for (std::int32_t i = 0; i < mesh->vertexCount; ++i) {
      Vector3Mul(&mesh->vertices[i].position, &k, &mesh->vertices[i].position);
    }
  }
  ComputeBoundingBoxes();
  return SceneOk;
}
