#pragma once
// The textured polyhedron: the mesh "Hedra01" of styar.3ds, flat-shaded and
// textured with styar.png, turning with its keyframed rotation (a 100-frame
// loop). It stands left of centre, jumps right at order 14, row 1, and slides
// off to the right from order 15, row 32. The mesh is compiled once into a
// display list; only the rotation is animated, so its keyframed position and
// scale play no part.

#include <memory>

#include "demo/effect.h"
#include "platform/gl_api.h"
#include "scene3ds/scene_library.h"

constexpr MusicPosition HedraJumpCue = MakeMusicPosition(14, 0);   // right from the next row
constexpr MusicPosition HedraSlideCue = MakeMusicPosition(15, 32);
constexpr float HedraLeftX = -0.2f;
constexpr float HedraRightX = 0.2f;
constexpr float HedraSlideDistance = 20.0f;  // units per run of the effect
constexpr float HedraY = -0.07f;

class HedraEffect : public Effect {
 public:
  HedraEffect();
  ~HedraEffect() override;

  // Loads styar.3ds (normalised to a unit box), the texture and the display
  // list. E_FAIL when the scene does not load or has no mesh "Hedra01"; the
  // debug output says which.
  ResultCode Load() override;
  ResultCode Unload() override;  // frees the scene
  void Update(float time, MusicPosition position) override;
  void Draw() override;

  float frameCopy = 0.0f;
  bool loaded = false;
  GLuint texture = 0;
  GLuint displayList = 0;
  float xOffset = HedraLeftX;
  // Local time at which the slide starts: the last update at the slide cue,
  // or, when the music skips that row, the first update past it.
  float slideStart = 0.0f;
  bool slideStartSeen = false;

  SceneLibrary* library() { return library_.get(); }
  Scene* scene() { return scene_; }
  Mesh* mesh() { return mesh_; }

 private:
  std::unique_ptr<SceneLibrary> library_;
  Scene* scene_ = nullptr;
  Mesh* mesh_ = nullptr;  // "Hedra01" in scene_
};

Effect* CreateHedraEffect();
