#include "demo/logo_effect.h"

#include <new>

#include "demo/overlay.h"
#include "demo/random.h"
#include "demo/sprite_cover.h"

namespace {

// A position in [-0.5, 0.499] from the shared generator.
float RandomCircleCoordinate() { return static_cast<float>(RandomNext() % 1000) * 0.001f - 0.5f; }

}  // namespace

Effect* CreateLogoEffect() { return new (std::nothrow) LogoEffect; }

ResultCode LogoEffect::Load() {
  logoTexture = LoadOverlayTexture("vtl_logo.png", DropImageAlpha);
  circleTexture = LoadOverlayTexture("circle.png", KeepImageAlpha);
  circleCover = MeasureTextureCover(circleTexture);
  loaded = true;

  circles.assign(LogoCircleCount, CircleSprite{});
  for (CircleSprite& circle : circles) {
    // Each circle reseeds the generator with its own next value first, so
    // the ten draw from ten successive streams.
    RandomSeed(static_cast<std::uint32_t>(RandomNext()));
    circle.lastTime = 0.0f;
    circle.size = static_cast<float>(RandomNext() % 5000) * 0.001f;
    circle.x = RandomCircleCoordinate();
    circle.y = RandomCircleCoordinate();
  }
  fade = 0.5f;  // the first frames are drawn fading in
  WarmUpDraw(this);
  fade = 1.0f;
  return 0;
}

void LogoEffect::Update(float time, MusicPosition newPosition) {
  Effect::Update(time, newPosition);
  frameCopy = localFrame;
  if (frameCopy < 0.0f) {
    if (!(frameCopy < -1.0f && loaded)) return;
    glDeleteTextures(1, &logoTexture);
    glDeleteTextures(1, &circleTexture);
    loaded = false;
    // The rest of this update still runs (the circles keep drawing from the
    // shared generator), but nothing of it is drawn.
  }

  float u = EffectFraction(*this);
  fade = 1.0f;
  if (u < 0.1f) fade = 10.0f * u;
  if (u > 0.9f) fade = 1.0f - (u - 0.9f) * 10.0f;

  for (CircleSprite& circle : circles) {
    if (circle.lastTime < 1e-9f) circle.lastTime = time;  // the first step only records the time
    float dt = time - circle.lastTime;
    circle.lastTime = time;
    circle.size += CircleGrowthPerSecond * dt;
    if (circle.size > CircleMaxSize) {
      circle.x = RandomCircleCoordinate();
      circle.size = 0.0f;
      circle.y = RandomCircleCoordinate();
    }
  }
}

void LogoEffect::Draw() {
  if (frameCopy < 0.0f) return;
  glPushMatrix();
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);

  glBindTexture(GL_TEXTURE_2D, logoTexture);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  if (logoTexture != 0) DrawTexturedQuad(1.0666667f, 0.8f);  // 4:3, fills the view to a few percent

  glEnable(GL_BLEND);
  glBindTexture(GL_TEXTURE_2D, circleTexture);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  // destination x decal colour + destination x 1 (the current colour's alpha)
  glBlendFunc(GL_DST_COLOR, GL_SRC_ALPHA);
  if (circleTexture != 0) {
    for (const CircleSprite& circle : circles) {
      glPushMatrix();
      glTranslatef(circle.x, circle.y, 0.0f);
      glScalef(circle.size, circle.size, 1.0f);
      DrawSpriteCover(circleCover, 0.3f, 0.3f);  // the quad, less what cannot change
      glPopMatrix();
    }
  }

  if (fade < 1.0f) {
    // Multiplies everything drawn so far in this frame by the fade.
    glDisable(GL_TEXTURE_2D);
    glBlendFunc(GL_ZERO, GL_SRC_COLOR);
    glColor3f(fade, fade, fade);
    DrawFadeQuad();
  }

  // GL_TEXTURE_2D stays enabled when no fade quad was drawn.
  glDisable(GL_BLEND);
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glPopMatrix();
}
