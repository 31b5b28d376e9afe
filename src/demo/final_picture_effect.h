#pragma once
// The closing picture, vtl2_t.png, centred (1.36 x 0.8 units, about two
// thirds of the view's width) while the timeline fades the background to
// black. It fades in over the first 3 % of its run, holds, and from 70 % on
// darkens everything drawn before it in the frame (the logo and itself; it
// is drawn second) until, from 80 %, that is black: a negative fade is
// clamped to 0 by GL. The texture is released by the first update after
// the end.

#include "demo/effect.h"
#include "platform/gl_api.h"

class FinalPictureEffect : public Effect {
 public:
  // Loads the picture (a failed load leaves it out of the drawing). Always 0.
  ResultCode Load() override;
  void Update(float time, MusicPosition position) override;
  void Draw() override;

  float frameCopy = 0.0f;
  bool loaded = false;
  GLuint texture = 0;
  float fade = 1.0f;  // brightness factor, 1 = full
};

// The timeline's creator: a new FinalPictureEffect, or null when memory runs out.
Effect* CreateFinalPictureEffect();
