#pragma once
// The opening effect: the logo picture fills the screen and ten circles grow
// over it from nothing to large, each reappearing at a random place once it
// passes size 5, brightening the logo where they pass. The whole frame fades
// in from black over the first tenth of the run and out over the last tenth.
//
// The circles are blended as destination x (decal colour + 1) with the
// current colour left by earlier frames (the logo never sets it before the
// circles), so where a circle texture is transparent the quad still brightens
// by whatever colour the last effect or fade left behind. That is the look of
// the show and stays.
//
// The textures are released by the first update after the end; the circle
// records belong to the effect and go with it.
#include <vector>

#include "demo/effect.h"
#include "demo/sprite_cover.h"
#include "platform/gl_api.h"

struct CircleSprite {
  float x;
  float y;
  float size;      // scale of the circle quad; grows by 2 per second
  float lastTime;  // show time of the previous step; 0 = never stepped
};

constexpr int LogoCircleCount = 10;
constexpr float CircleGrowthPerSecond = 2.0f;
constexpr float CircleMaxSize = 5.0f;

class LogoEffect : public Effect {
 public:
  // Loads both textures (a failed one is left out of the drawing) and places
  // the circles from the shared random generator. Always 0.
  ResultCode Load() override;
  void Update(float time, MusicPosition position) override;
  void Draw() override;

  float frameCopy = 0.0f;
  bool loaded = false;
  GLuint logoTexture = 0;
  GLuint circleTexture = 0;
  float fade = 1.0f;                  // brightness factor, 1 = full
  std::vector<CircleSprite> circles;  // LogoCircleCount once loaded
  SpriteCover circleCover;            // the part of a circle quad that can change the picture
};

// The timeline's creator: a new LogoEffect, or null when memory runs out.
Effect* CreateLogoEffect();
