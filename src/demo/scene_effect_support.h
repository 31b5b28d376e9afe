#pragma once
// What the three scene effects share: loading their scene file with a clear
// failure, finding the records they need by name, turning a keyframed
// orientation into a GL rotation, and drawing a mesh in immediate mode.
//
// A load failure is written to the debug output naming the file and what is
// wrong (the scene library's result, or the entry the effect needs and the
// file lacks); the effect returns E_FAIL and the engine reports it.

#include <cstdint>

#include "platform/gl_api.h"
#include "services/result_code.h"
#include "scene3ds/scene_library.h"

// Loads `file` into a new scene record of `library` (which then holds it as
// its current scene) and, when `normalise` is set, scales it to a unit box.
// E_FAIL with the reason on the debug output; *scene is then null and nothing
// is held.
ResultCode LoadEffectScene(SceneLibrary* library, const char* file, bool normalise, Scene** scene);

// Frees the scene's contents and the record itself; *scene becomes null.
void ReleaseEffectScene(SceneLibrary* library, Scene** scene);

// The record of the world entry named `name` when it is of `kind`, else null
// (and, with `file` given, the debug output names the file and the entry).
void* FindSceneRecord(SceneLibrary* library, const char* name, std::uint32_t kind,
                      const char* file);

// glRotatef by the orientation: its angle (radians, as degrees) about its axis.
// The all-zero orientation of an undriven mesh turns nothing.
void RotateByOrientation(const Quaternion& rotation);

// The mesh's faces as GL_TRIANGLES, vertices in the order a, c, b (the
// reversed winding the show's back-face culling expects), each with its
// mapping, vertex normal and position.
void DrawMeshTriangles(const Mesh& mesh);

// The digit character of a mesh's picture: the sixth character of the texture
// map's file name of the material of the mesh's first face, or 0 when the mesh
// has no faces, the face no material record, the material no texture map, or
// the name fewer than six characters. A face's record counts as a material
// only when it is one of the scene's material entries.
char PictureDigit(const Scene& scene, const Mesh& mesh);
