/*
 * Loads, looks up, draws and frees 3D scenes for the effects. A scene record is allocated through
 * the library but deleted here, so each release empties it through the library, clears the
 * library's current-scene pointer if it matches, and only then deletes the record. Lookups return
 * pointers into the loaded scene, which callers must drop when they release it. Failures go to the
 * debug output as one line of bounded length.
 */
#include "demo/scene_effect_support.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/system.h"

namespace {

constexpr float kDegreesPerRadian = 57.29578f;

// One line on the debug output: `format` with the file's name and the
// reason. A name too long for the line is shortened (its end marked "...")
// so that the reason, with its numbers, stays whole.
void Explain(const char* format, const char* file, const char* what) {
  char text[256];
  const int length = std::snprintf(text, sizeof text, format, file, what);
  if (length >= 0 && static_cast<std::size_t>(length) >= sizeof text) {
    // snprintf returns the length the full line needs, so the excess can be cut from the name.
    // With a 300-character line and a 120-character name, over is 45 and kept is 72; with the dots
    // the name takes 75, and the line fits in 255.
    const std::size_t over = static_cast<std::size_t>(length) - (sizeof text - 1);
    const std::size_t nameLength = std::strlen(file);
    char name[sizeof text];
    const std::size_t kept = nameLength > over + 3 ? nameLength - over - 3 : 0;
    std::snprintf(name, sizeof name, "%.*s...", static_cast<int>(kept), file);
    std::snprintf(text, sizeof text, format, name, what);
  }
  sys::DebugOutput(text);
}

}  // namespace

ResultCode LoadEffectScene(SceneLibrary* library, const char* file, bool normalise, Scene** scene) {
  *scene = nullptr;
  Scene* loaded = nullptr;
  if (library->NewScene(&loaded) != SceneOk) {
    Explain("Scene '%s': %s.\n", file, "out of memory");
    return E_FAIL;
  }
  const SceneResult result = library->LoadScene(file, loaded);
  if (result != SceneOk) {
    // Within the array: the words take at most 95 characters, the rest 34.
    char code[160];
    std::snprintf(code, sizeof code, "%s; scene library result %d",
                  DescribeLoadResult(result, SceneLibrary::LastDamage()).text, static_cast<int>(result));
    Explain("Scene '%s' did not load (%s).\n", file, code);
    library->FreeScene(loaded);
    if (library->scene == loaded) library->scene = nullptr;
    delete loaded;
    return E_FAIL;
  }
  if (normalise) library->NormaliseScene();
  *scene = loaded;
  return S_OK;
}

// Does nothing once *scene is null, so an effect's Unload and its destructor can both call it.
void ReleaseEffectScene(SceneLibrary* library, Scene** scene) {
  if (*scene == nullptr) return;
  library->FreeScene(*scene);
  // FreeScene keeps the nodes of a scene whose world is already empty.
  library->FreeMotion(*scene);
  if (library->scene == *scene) library->scene = nullptr;
  delete *scene;
  *scene = nullptr;
}

void* FindSceneRecord(SceneLibrary* library, const char* name, std::uint32_t kind,
                      const char* file) {
  WorldEntry* entry = nullptr;
  // The kind must match because callers cast the untyped record; an entry of another kind is
  // reported as missing.
  if (library->FindByName(name, &entry) == SceneOk && entry != nullptr && entry->kind == kind) {
    return entry->record;
  }
  if (file != nullptr) {
    Explain("Scene '%s' has no %s it needs.\n", file, name);
  }
  return nullptr;
}

void RotateByOrientation(const Quaternion& rotation) {
  float angle, x, y, z;
  QuaternionToAngleAxis(&rotation, &angle, &x, &y, &z);
  // A zero axis gives no direction to rotate about, so the matrix is left as it is.
  if (x == 0.0f && y == 0.0f && z == 0.0f) return;
  glRotatef(angle * kDegreesPerRadian, x, y, z);
}

void DrawMeshTriangles(const Mesh& mesh) {
  glBegin(GL_TRIANGLES);
  for (int f = 0; f < mesh.faceCount; ++f) {
    const MeshFace& face = mesh.faces[f];
    for (const MeshVertex* vertex : {face.va, face.vc, face.vb}) {
      // glVertex takes the current mapping and normal, so both are set before it.
      glTexCoord2f(vertex->u, vertex->v);
      glNormal3fv(&vertex->normal.x);
      glVertex3fv(&vertex->position.x);
    }
  }
  glEnd();
}

char PictureDigit(const Scene& scene, const Mesh& mesh) {
  if (mesh.faceCount < 1 || mesh.faces[0].material == nullptr) return 0;
  const void* record = mesh.faces[0].material;
  for (const WorldEntry* entry = scene.worldFirst; entry != nullptr; entry = entry->next) {
    if (entry->record != record) continue;
    if (entry->kind != WorldMaterial) return 0;
    const char* name = static_cast<const Material*>(record)->textureMap.fileName;
    if (name == nullptr) return 0;
    // Stops at an early terminator before reading index 5: "mime01_t.png" gives '1', while a
    // five-character name gives its terminator, 0.
    for (int i = 0; i < 5; ++i) {
      if (name[i] == '\0') return 0;
    }
    return name[5];
  }
  return 0;
}
