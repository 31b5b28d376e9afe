/*
 * Shows a textured picture and darkens the frame with a multiplying quad. Update derives fade from
 * the elapsed fraction of the run, and Draw applies it after the picture.
 */
#include "demo/final_picture_effect.h"

#include <new>

#include "demo/overlay.h"

Effect* CreateFinalPictureEffect() { return new (std::nothrow) FinalPictureEffect; }

ResultCode FinalPictureEffect::Load() {
  texture = LoadOverlayTexture("vtl2_t.png", DropImageAlpha);
  loaded = true;
  return 0;
}

void FinalPictureEffect::Update(float time, MusicPosition newPosition) {
  Effect::Update(time, newPosition);
  frameCopy = localFrame;
  if (frameCopy < 0.0f) {
    if (!(frameCopy < -1.0f && loaded)) return;
    glDeleteTextures(1, &texture);
    loaded = false;
    // The rest of this update still runs, but nothing of it is drawn.
  }

  float u = EffectFraction(*this);
  fade = 1.0f;
  if (u < 0.03f) fade = 33.33f * u;
  // At u = 0.75 this gives 0.5, at 0.8 it reaches 0.
  if (u > 0.7f) fade = 1.0f - (u - 0.7f) * 10.0f;
}

void FinalPictureEffect::Draw() {
  if (frameCopy < 0.0f) return;
  glPushMatrix();
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glBindTexture(GL_TEXTURE_2D, texture);
  glEnable(GL_TEXTURE_2D);
  // GL_DECAL ignores the current colour, so fading needs the separate quad below.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  if (texture != 0) DrawTexturedQuad(0.68f, 0.4f);

  if (fade < 1.0f) {
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    // The result is the colour already there times fade: 0.5 halves it.
    glBlendFunc(GL_ZERO, GL_SRC_COLOR);
    glColor3f(fade, fade, fade);  // below 0 GL clamps it: black
    DrawFadeQuad();
    glDisable(GL_BLEND);
  }

  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glPopMatrix();
}
