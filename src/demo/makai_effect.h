#pragma once
// The animated camera scene: makai.3ds seen through its own camera
// "Camera01", every mesh lit and textured at its keyframed position and
// rotation (a 100-frame loop). Meshes whose name has '5' as its fifth
// character are reddish with makai1.png, the others grey with makai2.png. The
// scene is hidden from order 22 to order 26, drawn in fog after it, and ends
// itself at order 34.

#include <memory>

#include "demo/effect.h"
#include "platform/gl_api.h"
#include "scene3ds/scene_library.h"

constexpr MusicPosition MakaiHideCue = MakeMusicPosition(22, 0);
constexpr MusicPosition MakaiFogCue = MakeMusicPosition(26, 0);
constexpr MusicPosition MakaiEndCue = MakeMusicPosition(34, 0);
constexpr float MakaiFogDensity = 0.03f;

class MakaiEffect : public Effect {
 public:
  MakaiEffect();
  ~MakaiEffect() override;

  // Loads makai.3ds (normalised to a unit box) and both textures. E_FAIL when
  // the scene does not load or has no camera "Camera01".
  ResultCode Load() override;
  ResultCode Unload() override;  // frees the scene
  void Update(float time, MusicPosition position) override;
  void Draw() override;

  float frameCopy = 0.0f;
  int step = 0;  // 0 drawn, 1 hidden, 2 drawn in fog, 3 ending
  bool loaded = false;
  GLuint textures[2] = {0, 0};  // makai1.png (marked meshes), makai2.png
  bool fog = false;

  Scene* scene() { return scene_; }
  SceneLibrary* library() { return library_.get(); }

 private:
  std::unique_ptr<SceneLibrary> library_;
  Scene* scene_ = nullptr;
  Camera* camera_ = nullptr;  // "Camera01" in scene_
};

// Marked meshes: the fifth character of the name is '5'.
bool IsMarkedMeshName(const char* name);

Effect* CreateMakaiEffect();
