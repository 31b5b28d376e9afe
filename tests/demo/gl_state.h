#pragma once
// The fixed-function GL state the effects set and leave, read back from the
// current context in one record, for tests that compare what an effect left
// or drew with against what it should have.
#include "matrix4.h"
#include "platform/gl_api.h"

struct GLMaterial {
  float ambient[4], diffuse[4], specular[4];
  float shininess;
};

struct GLState {
  GLint matrixMode;
  GLint modelviewDepth, projectionDepth, textureDepth;
  Matrix4 modelview, projection;
  bool lighting, light0, fog, depthTest, blend, texture2D, cullFace, normalize;
  bool depthMask;
  GLint shadeModel;
  GLint texEnvMode;
  GLint blendSrc, blendDst;
  GLint texture;  // bound to GL_TEXTURE_2D
  float colour[4];
  GLint fogMode;
  float fogDensity;
  float fogColour[4];
  GLMaterial front, back;
};

// Must not be called between glBegin and glEnd.
GLState ReadGLState();
