#pragma once
// The OpenGL 1.1 and GLU declarations, for every file that draws.
//
// Windows' GL headers include all of <windows.h> unless the calling-convention
// macros they use are already defined, and <windows.h> brings macros and
// functions (E_FAIL, S_OK, Rectangle, ...) that collide with the show's own
// names. So the three macros are given here for the two headers and taken
// back after them: <windows.h> stays in the platform's Windows files.
#if defined(_WIN32) && !defined(APIENTRY)
#define APIENTRY __stdcall
#define WINGDIAPI __declspec(dllimport)
#define CALLBACK __stdcall
#define GRELBIT_GL_API_MACROS
#endif

#ifdef __EMSCRIPTEN__
#include "platform/gl_web.h"  // the GL 1.1 layer over WebGL
#else
#include <GL/gl.h>
#include <GL/glu.h>
#endif

#ifdef GRELBIT_GL_API_MACROS
#undef APIENTRY
#undef WINGDIAPI
#undef CALLBACK
#undef GRELBIT_GL_API_MACROS
#endif
