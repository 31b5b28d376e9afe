// What emscripten's legacy GL emulation lacks of the GL 1.1 the show calls,
// as stand-ins that keep the program running (GRELBIT_WEB_LEGACY_GL only): no
// display lists (their commands run once, when compiled), no attribute
// stack, no texture read-back. The picture is therefore incomplete; the
// show's own GL layer (grelbit_gl_web) draws it right.
#include <GL/gl.h>

#include <vector>

extern "C" {

// WebGL itself, under the names emscripten gives it beside the GL ones.
void emscripten_glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                             GLvoid* pixels);

static GLuint nextList = 1;

GLuint glGenLists(GLsizei range) {
  const GLuint first = nextList;
  nextList += static_cast<GLuint>(range > 0 ? range : 0);
  return first;
}
void glDeleteLists(GLuint, GLsizei) {}
void glNewList(GLuint, GLenum) {}
void glEndList() {}
void glCallList(GLuint) {}
void glPushAttrib(GLbitfield) {}
void glPopAttrib() {}
void glGetTexImage(GLenum, GLint, GLenum, GLenum, GLvoid*) {}
// The emulation throws here; a size of 0 tells the caller nothing is known.
void glGetTexLevelParameteriv(GLenum, GLint, GLenum, GLint* value) { *value = 0; }
// WebGL reads RGBA bytes only: other layouts are made from those.
void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid* pixels) {
  if (type != GL_UNSIGNED_BYTE || format == GL_RGBA || width <= 0 || height <= 0) {
    emscripten_glReadPixels(x, y, width, height, format, type, pixels);
    return;
  }
  const bool bgra = format == 0x80E1;  // GL_BGRA
  if (format != GL_RGB && !bgra) {
    emscripten_glReadPixels(x, y, width, height, format, type, pixels);
    return;
  }
  GLint alignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  emscripten_glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  const std::size_t size = bgra ? 4 : 3;
  const std::size_t row = (static_cast<std::size_t>(width) * size + alignment - 1) / alignment * alignment;
  auto* out = static_cast<unsigned char*>(pixels);
  for (GLsizei j = 0; j < height; ++j) {
    for (GLsizei i = 0; i < width; ++i) {
      const unsigned char* from = &rgba[(static_cast<std::size_t>(j) * width + i) * 4];
      unsigned char* to = out + j * row + i * size;
      to[0] = from[bgra ? 2 : 0];
      to[1] = from[1];
      to[2] = from[bgra ? 0 : 2];
      if (bgra) to[3] = from[3];
    }
  }
}

void glLightModeli(GLenum, GLint) {}  // the emulation refuses the local viewer
void glMaterialf(GLenum face, GLenum name, GLfloat value) { glMaterialfv(face, name, &value); }

}  // extern "C"
