// scenegen: builds the show's 3DS scenes from the description in
// assets/scenes/ with our 3DS writer, byte for byte the same on every run.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "description.h"
#include "scenes.h"

namespace {

void PrintHelp() {
  std::printf(
      "usage: scenegen --assets <description> --out <dir>\n"
      "Builds every scene of the description and writes it into <dir> under its\n"
      "file name. The description's commands are listed in tools/scenegen/scenes.h.\n");
}

}  // namespace

// Returns 0 on success or after --help, 2 for wrong arguments and 1 when reading, building or
// writing fails.
int main(int argc, char** argv) {
  std::string assets, out;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      PrintHelp();
      return 0;
    }
    // The check on i + 1 sends an option without a value to the usage branch.
    if (i + 1 < argc && std::strcmp(argv[i], "--assets") == 0) {
      assets = argv[++i];
    } else if (i + 1 < argc && std::strcmp(argv[i], "--out") == 0) {
      out = argv[++i];
    } else {
      PrintHelp();
      return 2;
    }
  }
  if (assets.empty() || out.empty()) {
    PrintHelp();
    return 2;
  }
  std::vector<scenegen::Command> commands;
  std::vector<scenegen::BuiltScene> scenes;
  std::string error;
  // BuildScenes runs only after a successful read, so error holds the message of whichever step
  // failed.
  if (!scenegen::ReadDescription(assets, &commands, &error) ||
      !scenegen::BuildScenes(commands, &scenes, &error)) {
    std::fprintf(stderr, "scenegen: %s: %s\n", assets.c_str(), error.c_str());
    return 1;
  }
  // Writing starts once every scene has been built and checked, so a bad description changes no
  // file. A failed write stops the loop and leaves the earlier files in place.
  for (const scenegen::BuiltScene& scene : scenes) {
    const std::string path = out + "/" + scene.file;
    if (!scene3ds_writer::SaveFile(path, scene3ds_writer::WriteScene(scene.desc))) {
      std::fprintf(stderr, "scenegen: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
