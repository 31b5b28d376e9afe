/*
 * Loads textures and emits immediate-mode quads for flat overlays, leaving blending, depth and
 * texture state to the caller.
 */
#include "demo/overlay.h"

#include "texture/texture.h"

GLuint LoadOverlayTexture(const char* fileName, int alphaMode) {
  // A failed load has already been explained by the loader, with its reason.
  return LoadTexture(fileName, 0, alphaMode, nullptr, GL_CLAMP, GL_LINEAR, GL_LINEAR);
}

void DrawTexturedQuad(float halfWidth, float halfHeight) {
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 0.0f);
  glVertex3f(-halfWidth, halfHeight, 0.0f);
  glTexCoord2f(0.0f, 1.0f);
  glVertex3f(-halfWidth, -halfHeight, 0.0f);
  glTexCoord2f(1.0f, 1.0f);
  glVertex3f(halfWidth, -halfHeight, 0.0f);
  glTexCoord2f(1.0f, 0.0f);
  glVertex3f(halfWidth, halfHeight, 0.0f);
  glEnd();
}

// Sets no colour or texture coordinates, so the current ones apply to all four corners.
void QuadVertices(float left, float top, float right, float bottom) {
  glVertex2f(left, top);
  glVertex2f(left, bottom);
  glVertex2f(right, bottom);
  glVertex2f(right, top);
}

// Without the caller's blending this would cover the frame with a solid colour.
void DrawFadeQuad() {
  glBegin(GL_QUADS);
  QuadVertices(-1.3333334f, 1.0f, 1.3333334f, -1.0f);
  glEnd();
}
