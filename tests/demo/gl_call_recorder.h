#pragma once
// What the effects send to GL, recorded in a real context: every primitive
// (glBegin ... glEnd, and every glCallList) with the GL state it was drawn in
// (modelview matrix, material, texture, capabilities) and its vertices as
// given, with the texture coordinate and colour current for each.
//
// The recorder stands in for a few GL entry points in the test program
// (glBegin, glEnd, glVertex2f, glVertex3f, glVertex3fv, glTexCoord2f,
// glNormal3f, glNormal3fv, glColor3f, glCallList): the program's own definitions take precedence
// over libGL's for the code linked into it, note the call while recording
// and pass it on to libGL's (found with dlsym RTLD_NEXT). Nothing changes for
// the code under test; outside a recording the calls only pass through.
#include <vector>

#include "gl_state.h"

struct RecordedVertex {
  Point3 position;  // as given, in the primitive's object coordinates
  float s, t;       // texture coordinate
  float normal[3];  // current normal
  float colour[4];  // current colour (what glColor3f set; lighting not applied)
};

struct RecordedPrimitive {
  GLenum mode;    // GL_QUADS, GL_TRIANGLES, GL_LINE_STRIP, ...; 0 for glCallList
  GLuint list;    // the display list called, for mode 0
  GLuint compiling;  // the display list being compiled (GL_LIST_INDEX), 0 for none
  GLState state;  // as it stood at glBegin or glCallList
  std::vector<RecordedVertex> vertices;
};

void StartGLRecording();
std::vector<RecordedPrimitive> StopGLRecording();
