#pragma once
// The picture-textured scene: 6scian2.3ds in the Timeline's fog, seen by the
// Timeline's camera. Every mesh takes one of three pictures (mime01_t.png,
// mime02_t.png, mime03_t.png) by the digit in its material's texture-map
// name, moves by its own keys and turns with the node "Group01" (a 150-frame
// loop). At order 48 the scene flies 10 units away in 2 s, jumps to 100 and
// the effect ends.

#include <memory>

#include "demo/effect.h"
#include "platform/gl_api.h"
#include "scene3ds/scene_library.h"

constexpr MusicPosition GroupZoomCue = MakeMusicPosition(48, 0);
constexpr float GroupZoomSeconds = 2.0f;
constexpr float GroupZoomDistance = -10.0f;  // reached at the end of the zoom
constexpr float GroupGoneDistance = -100.0f;
constexpr float GroupSceneScale = 0.026f;

class GroupSceneEffect : public Effect {
 public:
  GroupSceneEffect();
  ~GroupSceneEffect() override;

  // Loads 6scian2.3ds (in its own units) and the three pictures. E_FAIL when
  // the scene does not load or has no "Group01".
  ResultCode Load() override;
  ResultCode Unload() override;  // frees the scene
  void Update(float time, MusicPosition position) override;
  void Draw() override;

  float frameCopy = 0.0f;
  int zoomState = 0;  // 0 idle, 1 flying away, -1 done
  bool loaded = false;
  GLuint textures[3] = {0, 0, 0};
  float zOffset = 0.0f;
  float zoomStart = 0.0f;  // seconds of local time
  float zoomEnd = 0.0f;

  Scene* scene() { return scene_; }
  SceneLibrary* library() { return library_.get(); }
  // The texture each mesh of the scene is drawn with, in world-list order of
  // the meshes with vertices (what Draw binds).
  int TextureChoices(GLuint* choices, int capacity) const;

 private:
  // The picture a mesh names by its digit, or `previous` when it names none.
  GLuint PictureFor(const Mesh& mesh, GLuint previous) const;

  std::unique_ptr<SceneLibrary> library_;
  Scene* scene_ = nullptr;
  Mesh* group_ = nullptr;  // "Group01" in scene_
};

Effect* CreateGroupSceneEffect();
