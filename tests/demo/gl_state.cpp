/*
 * ReadGLState copies the current context's state into a plain value, so that it can be compared
 * after GL has moved on. It only queries and changes nothing, but needs a current context and must
 * not be called between glBegin and glEnd.
 */
#include "gl_state.h"

namespace {

// The face must be GL_FRONT or GL_BACK, as GL cannot return both in one query.
GLMaterial ReadMaterial(GLenum face) {
  GLMaterial m;
  glGetMaterialfv(face, GL_AMBIENT, m.ambient);
  glGetMaterialfv(face, GL_DIFFUSE, m.diffuse);
  glGetMaterialfv(face, GL_SPECULAR, m.specular);
  glGetMaterialfv(face, GL_SHININESS, &m.shininess);
  return m;
}

GLint Integer(GLenum name) {
  // A rejected query leaves its output untouched, so the result is then 0.
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

}  // namespace

GLState ReadGLState() {
  GLState s;
  s.matrixMode = Integer(GL_MATRIX_MODE);
  s.modelviewDepth = Integer(GL_MODELVIEW_STACK_DEPTH);
  s.projectionDepth = Integer(GL_PROJECTION_STACK_DEPTH);
  s.textureDepth = Integer(GL_TEXTURE_STACK_DEPTH);
  // GL writes 16 floats in column order, with the translation in elements 12 to 14.
  glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview.data());
  glGetFloatv(GL_PROJECTION_MATRIX, s.projection.data());
  s.lighting = glIsEnabled(GL_LIGHTING);
  s.light0 = glIsEnabled(GL_LIGHT0);
  s.fog = glIsEnabled(GL_FOG);
  s.depthTest = glIsEnabled(GL_DEPTH_TEST);
  s.blend = glIsEnabled(GL_BLEND);
  s.texture2D = glIsEnabled(GL_TEXTURE_2D);
  s.cullFace = glIsEnabled(GL_CULL_FACE);
  s.normalize = glIsEnabled(GL_NORMALIZE);
  GLboolean mask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  s.depthMask = mask != GL_FALSE;
  s.shadeModel = Integer(GL_SHADE_MODEL);
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s.texEnvMode);
  s.blendSrc = Integer(GL_BLEND_SRC);
  s.blendDst = Integer(GL_BLEND_DST);
  s.texture = Integer(GL_TEXTURE_BINDING_2D);
  glGetFloatv(GL_CURRENT_COLOR, s.colour);
  s.fogMode = Integer(GL_FOG_MODE);
  glGetFloatv(GL_FOG_DENSITY, &s.fogDensity);
  glGetFloatv(GL_FOG_COLOR, s.fogColour);
  s.front = ReadMaterial(GL_FRONT);
  s.back = ReadMaterial(GL_BACK);
  return s;
}
