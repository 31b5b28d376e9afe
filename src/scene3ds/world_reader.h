#pragma once
// The world pass and the keyframer pass over an open 3DS file, into the
// library's current scene. Internal to the scene library (scene_load.cpp
// opens the file and cleans up on failure).
#include "scene3ds/scene_library.h"

SceneResult ReadWorld(int handle, SceneLibrary* library);
SceneResult ReadMotion(int handle, SceneLibrary* library);
