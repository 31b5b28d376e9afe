#pragma once
// The OpenGL 1.1 and GLU subset the show draws with, for the web build.
//
// WebGL has no fixed-function pipeline, so the grelbit_gl_web library defines
// the GL 1.1 entry points the show calls (glBegin, glLightfv, glPushAttrib,
// gluLookAt, ...) itself, over WebGL 1. The declarations are the usual ones:
// emscripten's <GL/gl.h> and <GL/glu.h>. The library reaches WebGL only
// through emscripten's emscripten_gl* names, so its own gl* definitions do not
// collide with emscripten's WebGL bindings.
//
// The context: whoever makes the WebGL context (SDL on the canvas) makes it
// current; the layer sets itself up on the first call that needs WebGL in a
// current context, and again when a different context becomes current. No
// init call is needed. Link with -sMAX_WEBGL_VERSION=1 and without
// -sLEGACY_GL_EMULATION.
//
// What differs from a desktop GL 1.1 (see gl_web_internal.h for the design):
// - GL_EXTENSIONS names no GL_EXT_paletted_texture: paletted images take the
//   RGB path; glColorTableEXT records GL_INVALID_OPERATION.
// - Textures must be powers of two in both sizes when they repeat or use
//   mipmaps (WebGL 1); GL 1.1 asks the same of every texture.
// - Only what the show uses is there; any other enum records GL_INVALID_ENUM.

#include <GL/gl.h>
#include <GL/glu.h>

namespace gl_web {

// How many draw calls the layer made to WebGL since the start (for benchmarks).
unsigned long DrawCalls();

}  // namespace gl_web
