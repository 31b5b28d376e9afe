#pragma once
// The table of GL 1.1 scenes the layer is compared on (see gl_scenes.cpp).

#include <string>

struct Scene {
  const char* name;
  void (*draw)();  // draws into the current viewport from a cleared state
};

extern const Scene Scenes[];
extern const int SceneCount;

// Answers to the state queries the show makes, one line each.
std::string QueryReport();
