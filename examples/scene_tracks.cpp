// scene_tracks: loads a .3ds file with Grelbit's scene library, prints its
// meshes and the position of one keyframer node at frames through the
// animation.
//   scene_tracks FILE.3ds [NODE_ID]   (default: the first node)
#include <cstdio>
#include <cstdlib>

#include "scene3ds/scene_library.h"
#include "vfs/xfile.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: scene_tracks FILE.3ds [NODE_ID]\n");
    return 2;
  }
  // An empty search path: the name is opened as given, from the current folder.
  XF_SetSearchPath("");
  SceneLibrary library(FlagHierarchy | FlagSlerpRotation);
  Scene* scene = nullptr;
  if (library.NewScene(&scene) != SceneOk) return 1;
  const SceneResult loaded = library.LoadScene(argv[1], scene);
  if (loaded != SceneOk) {
    std::fprintf(stderr, "scene_tracks: %s: the scene did not load (%s; result %d)\n", argv[1],
                 DescribeLoadResult(loaded, SceneLibrary::LastDamage()).text, loaded);
    delete scene;
    return 1;
  }

  for (const WorldEntry* entry = scene->worldFirst; entry; entry = entry->next) {
    if (entry->kind != WorldMesh) continue;
    const Mesh* mesh = static_cast<const Mesh*>(entry->record);
    std::printf("mesh %s: %d vertices, %d faces\n", mesh->name ? mesh->name : "(unnamed)", mesh->vertexCount,
                mesh->faceCount);
  }

  KeyframerNode* node = scene->nodeFirst;
  if (argc == 3) {
    const long id = std::strtol(argv[2], nullptr, 10);
    while (node && node->id != id) node = node->next;
  }
  Track** slot = node ? NodeTrackSlot(node, TrackPosition) : nullptr;
  if (slot == nullptr || *slot == nullptr) {
    std::fprintf(stderr, "scene_tracks: %s: no such node with a position track\n", argv[1]);
  } else {
    std::printf("node %d, frames %g to %g:\n", node->id, scene->startFrame, scene->endFrame);
    const int steps = 8;
    for (int i = 0; i <= steps; ++i) {
      const float frame = scene->startFrame + (scene->endFrame - scene->startFrame) * i / steps;
      Vector3 position;
      if (library.EvalVectorTrack(*slot, frame, &position) == SceneOk) {
        std::printf("  frame %7.2f  position %.4f %.4f %.4f\n", frame, position.x, position.y, position.z);
      }
    }
  }
  library.FreeScene(scene);
  delete scene;
  return slot && *slot ? 0 : 1;
}
