/*
 * Each replacement GL function notes its call and then forwards it to libGL. Note opens a
 * primitive with a snapshot of the GL state, and NoteVertex appends to the newest one, pairing
 * each position with the tracked texture coordinate, normal and colour. These attributes and the
 * primitive list are plain globals without locking, so all GL calls must come from one thread.
 */
#include "gl_call_recorder.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool g_recording = false;
std::vector<RecordedPrimitive> g_primitives;
// These match GL's own initial current values: white, coordinate 0 and a normal along z.
float g_colour[4] = {1, 1, 1, 1};
float g_texCoord[2] = {0, 0};
float g_normal[3] = {0, 0, 1};

// libGL's own entry point of that name.
template <typename Function>
Function Real(const char* name) {
  // A lookup starting after this program skips the replacement functions; finding them again would
  // make each call itself without end.
  void* address = dlsym(RTLD_NEXT, name);
  if (address == nullptr) {
    std::fprintf(stderr, "gl_call_recorder: libGL has no %s\n", name);
    std::abort();
  }
  return reinterpret_cast<Function>(address);
}

void Note(GLenum mode, GLuint list) {
  RecordedPrimitive primitive;
  primitive.mode = mode;
  primitive.list = list;
  primitive.state = ReadGLState();
  // The tracked values are reloaded from GL because they may have been set through calls that are
  // not replaced here.
  for (int i = 0; i < 4; ++i) g_colour[i] = primitive.state.colour[i];
  // GL returns four components, so the buffer needs four even though two are kept.
  float coordinates[4];
  glGetFloatv(GL_CURRENT_TEXTURE_COORDS, coordinates);
  g_texCoord[0] = coordinates[0];
  g_texCoord[1] = coordinates[1];
  glGetFloatv(GL_CURRENT_NORMAL, g_normal);
  GLint compiling = 0;
  glGetIntegerv(GL_LIST_INDEX, &compiling);
  primitive.compiling = static_cast<GLuint>(compiling);
  g_primitives.push_back(primitive);
}

void NoteVertex(float x, float y, float z) {
  // The empty check covers recording that starts after glBegin, when no primitive exists to take
  // the vertex.
  if (!g_recording || g_primitives.empty()) return;
  RecordedVertex v{{x, y, z},
                   g_texCoord[0],
                   g_texCoord[1],
                   {g_normal[0], g_normal[1], g_normal[2]},
                   {g_colour[0], g_colour[1], g_colour[2], g_colour[3]}};
  g_primitives.back().vertices.push_back(v);
}

}  // namespace

void StartGLRecording() {
  g_primitives.clear();
  g_recording = true;
}

std::vector<RecordedPrimitive> StopGLRecording() {
  g_recording = false;
  std::vector<RecordedPrimitive> recorded;
  // Swapping hands over the list without copying and leaves the global one empty.
  recorded.swap(g_primitives);
  return recorded;
}

extern "C" {

void GLAPIENTRY glBegin(GLenum mode) {
  static const auto real = Real<void(GLAPIENTRY*)(GLenum)>("glBegin");
  // The state must be read before the real glBegin, since GL rejects queries between glBegin and
  // glEnd.
  if (g_recording) Note(mode, 0);
  real(mode);
}

void GLAPIENTRY glEnd(void) {
  static const auto real = Real<void(GLAPIENTRY*)(void)>("glEnd");
  real();
}

void GLAPIENTRY glCallList(GLuint list) {
  static const auto real = Real<void(GLAPIENTRY*)(GLuint)>("glCallList");
  // Noted before the call, because running the list can change the state.
  if (g_recording) Note(0, list);
  real(list);
}

void GLAPIENTRY glVertex2f(GLfloat x, GLfloat y) {
  static const auto real = Real<void(GLAPIENTRY*)(GLfloat, GLfloat)>("glVertex2f");
  NoteVertex(x, y, 0.0f);
  real(x, y);
}

void GLAPIENTRY glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
  static const auto real = Real<void(GLAPIENTRY*)(GLfloat, GLfloat, GLfloat)>("glVertex3f");
  NoteVertex(x, y, z);
  real(x, y, z);
}

void GLAPIENTRY glVertex3fv(const GLfloat* v) {
  static const auto real = Real<void(GLAPIENTRY*)(const GLfloat*)>("glVertex3fv");
  NoteVertex(v[0], v[1], v[2]);
  real(v);
}

void GLAPIENTRY glTexCoord2f(GLfloat s, GLfloat t) {
  static const auto real = Real<void(GLAPIENTRY*)(GLfloat, GLfloat)>("glTexCoord2f");
  // Tracked even when not recording.
  g_texCoord[0] = s;
  g_texCoord[1] = t;
  real(s, t);
}

void GLAPIENTRY glNormal3f(GLfloat x, GLfloat y, GLfloat z) {
  static const auto real = Real<void(GLAPIENTRY*)(GLfloat, GLfloat, GLfloat)>("glNormal3f");
  g_normal[0] = x;
  g_normal[1] = y;
  g_normal[2] = z;
  real(x, y, z);
}

void GLAPIENTRY glNormal3fv(const GLfloat* v) {
  static const auto real = Real<void(GLAPIENTRY*)(const GLfloat*)>("glNormal3fv");
  g_normal[0] = v[0];
  g_normal[1] = v[1];
  g_normal[2] = v[2];
  real(v);
}

void GLAPIENTRY glColor3f(GLfloat red, GLfloat green, GLfloat blue) {
  static const auto real = Real<void(GLAPIENTRY*)(GLfloat, GLfloat, GLfloat)>("glColor3f");
  g_colour[0] = red;
  g_colour[1] = green;
  g_colour[2] = blue;
  // glColor3f sets alpha to 1.
  g_colour[3] = 1.0f;
  real(red, green, blue);
}

}  // extern "C"
