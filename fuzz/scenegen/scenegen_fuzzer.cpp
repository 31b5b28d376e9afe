// Feeds arbitrary text to the scene description parser and, when it is
// accepted, to the scene builder and the 3DS writer. A scene that is built
// must fit the format: the counts the writer stores in 16 bits are exact.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "description.h"
#include "scene3ds_writer.h"
#include "scenes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;  // longer descriptions only build bigger scenes
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<scenegen::Command> commands;
  std::vector<scenegen::BuiltScene> scenes;
  std::string error;
  if (!scenegen::ParseDescription(text, &commands, &error)) return 0;
  if (!scenegen::BuildScenes(commands, &scenes, &error)) return 0;
  for (const scenegen::BuiltScene& scene : scenes) {
    for (const auto& mesh : scene.desc.meshes) {
      if (mesh.vertices.size() / 3 > 65535 || mesh.faces.size() / 4 > 65535) std::abort();
    }
    scene3ds_writer::WriteScene(scene.desc);
  }
  return 0;
}
