// A circle drawn as the cover of its quad against the same circle drawn as
// the whole quad, in a real GL context (Mesa under Xvfb): the pictures must
// agree but for the last bit of rounding, over a busy background, with a
// current colour that shows where the clamped border leaks it in, for
// circles inside the view, larger than it and turned.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "demo/overlay.h"
#include "demo/sprite_cover.h"
#include "gl_window_environment.h"
#include "texture/texture.h"
#include "vfs/xfile.h"

#ifndef GL_CLAMP
#define GL_CLAMP 0x2900
#endif

namespace {

constexpr int Side = 256;

const auto* const environment = ::testing::AddGlobalTestEnvironment(
    new GLWindowEnvironment("sprite cover tests", Side, Side));

// A texture from RGBA texels, set up as the logo sets up its circle.
GLuint UploadTexture(const std::vector<unsigned char>& rgba, int width, int height) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return name;
}

// Colourful noise, so that every pixel of the picture says something.
GLuint BackgroundTexture() {
  std::vector<unsigned char> rgba(64 * 64 * 4);
  std::uint32_t state = 12345;
  for (size_t i = 0; i < rgba.size(); ++i) {
    state = state * 1103515245u + 12345u;
    rgba[i] = i % 4 == 3 ? 255 : static_cast<unsigned char>(40 + (state >> 16) % 180);
  }
  return UploadTexture(rgba, 64, 64);
}

// A ring on opaque black with a translucent speck, 96 x 64 texels.
GLuint RingTexture() {
  const int w = 96, h = 64;
  std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const float u = (2.0f * x + 1.0f) / w - 1.0f, v = (2.0f * y + 1.0f) / h - 1.0f;
      const float r = u * u + v * v;
      unsigned char* texel = &rgba[(static_cast<size_t>(y) * w + x) * 4];
      const bool lit = r > 0.3f && r < 0.45f;
      texel[0] = lit ? 230 : 0;
      texel[1] = lit ? 140 : 0;
      texel[2] = lit ? 60 : 0;
      texel[3] = 255;
    }
  }
  rgba[(20 * w + 48) * 4 + 3] = 100;  // translucent black inside the hole
  return UploadTexture(rgba, w, h);
}

struct Placement {
  float x, y, size, turn;
};

// The frame as the logo draws it: a background, then circles blended as
// destination x (decal colour + 1) in the current colour; read back.
std::vector<unsigned char> Render(GLuint background, GLuint circle, const SpriteCover& cover,
                                  const Placement& p) {
  glViewport(0, 0, Side, Side);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45.0, 1.0, 0.1, 100.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(0.0, 0.0, 2.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
  glEnable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3f(0.9f, 0.6f, 0.3f);  // what the clamped border lets in

  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  glBindTexture(GL_TEXTURE_2D, background);
  DrawTexturedQuad(0.8f, 0.8f);

  glEnable(GL_BLEND);
  glBlendFunc(GL_DST_COLOR, GL_SRC_ALPHA);
  glBindTexture(GL_TEXTURE_2D, circle);
  glPushMatrix();
  glTranslatef(p.x, p.y, 0.0f);
  glRotatef(p.turn, 0.0f, 0.0f, 1.0f);
  glScalef(p.size, p.size, 1.0f);
  DrawSpriteCover(cover, 0.3f, 0.3f);
  glPopMatrix();
  glDisable(GL_BLEND);

  std::vector<unsigned char> pixels(Side * Side * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, Side, Side, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

void ExpectSamePicture(GLuint circle, const char* what) {
  const GLuint background = BackgroundTexture();
  const SpriteCover cover = MeasureTextureCover(circle);
  ASSERT_FALSE(cover.whole) << what << ": nothing of the quad is left out";
  const Placement placements[] = {
      {0.0f, 0.0f, 1.0f, 0.0f},    // inside the view
      {0.3f, -0.2f, 0.45f, 0.0f},  // small, off centre
      {-0.2f, 0.1f, 4.5f, 0.0f},   // the ring across the view, the frame outside it
      {0.1f, 0.2f, 1.7f, 33.0f},   // turned: the pieces' shared edges at odd angles
  };
  for (const Placement& p : placements) {
    const auto whole = Render(background, circle, SpriteCover{}, p);
    const auto cut = Render(background, circle, cover, p);
    const auto plain = Render(background, 0, SpriteCover{}, Placement{0, 0, 0, 0});
    int differing = 0, largest = 0, changed = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
      const int d = std::abs(whole[i] - cut[i]);
      differing += d != 0;
      largest = std::max(largest, d);
      changed += whole[i] != plain[i];
    }
    EXPECT_LE(largest, 1) << what << " at size " << p.size;
    EXPECT_LE(differing, static_cast<int>(whole.size() / 1000)) << what << " at size " << p.size;
    EXPECT_GT(changed, 100) << what << " at size " << p.size << ": the circle drew nothing";
  }
  glDeleteTextures(1, &background);
}

TEST(SpriteCoverGL, TheShowsCircleLooksTheSameCut) {
  ASSERT_TRUE(XF_SetSearchPath(GRELBIT_TEST_RES_DIR));
  const GLuint circle = LoadOverlayTexture("circle.png", KeepImageAlpha);
  ASSERT_NE(circle, 0u);
  ExpectSamePicture(circle, "circle.png");
  glDeleteTextures(1, &circle);
}

TEST(SpriteCoverGL, ARingWithATranslucentSpeckLooksTheSameCut) {
  const GLuint ring = RingTexture();
  ExpectSamePicture(ring, "a drawn ring");
  glDeleteTextures(1, &ring);
}

}  // namespace
