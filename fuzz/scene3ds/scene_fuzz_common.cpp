/*
 * Saves each input to one scratch file, loads it back through the search path and steps the scene
 * through its frames. Set-up must run once first, since it fills the path that every later call
 * overwrites. Broken expectations abort, which the fuzzer records as a crash.
 */
#include "scene_fuzz_common.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "scene3ds/scene_library.h"
#include "vfs/xfile.h"

namespace {

std::string g_path;

}  // namespace

void SceneFuzzSetUp() {
  // A writable array, because mkdtemp replaces the X's in place.
  char pattern[] = "/tmp/scene3ds-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  g_path = std::string(pattern) + "/fuzz.3ds";
  if (!XF_SetSearchPath(pattern)) std::abort();
}

void LoadAndAnimate(const std::vector<std::uint8_t>& bytes, std::uint32_t flags) {
  std::FILE* out = std::fopen(g_path.c_str(), "wb");
  if (out == nullptr) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);

  SceneLibrary library(flags);
  Scene* scene = nullptr;
  if (library.NewScene(&scene) != 0) std::abort();
  const SceneResult result = library.LoadScene("fuzz.3ds", scene);
  // A damaged file always says where it is damaged, inside the file; no
  // other outcome has a place.
  const SceneDamage damage = SceneLibrary::LastDamage();
  if (damage.known != (result == SceneReadFailed)) std::abort();
  // An input of 10 bytes may still report a place up to 28.
  const std::size_t lastPlace = std::max<std::size_t>(bytes.size(), 28);
  if (damage.known && (damage.offset < 0 || static_cast<std::size_t>(damage.offset) > lastPlace)) std::abort();
  if (result == 0) {
    library.NormaliseScene();
    const float span = scene->endFrame - scene->startFrame;
    // For frames 0 to 100 this gives 0, 25, 50 and 99.9, then the jump back below runs time in
    // reverse.
    for (float f : {0.0f, 0.25f, 0.5f, 0.999f}) {
      library.SetFrame(scene->startFrame + f * span);
      library.UpdateScene();
    }
    library.SetFrame(scene->startFrame);
    library.UpdateScene();
  }
  // Reached after a failed load too.
  library.FreeScene(scene);
  library.FreeMotion(scene);
  delete scene;
}
