# The GL 1.1 fixed-function layer over WebGL, for the web build: the show's
# drawing code calls GL 1.1 and GLU, which WebGL lacks (see gl_web.h).
if(EMSCRIPTEN)
  add_library(grelbit_gl_web STATIC
    gl_web_draw.cpp
    gl_web_glu.cpp
    gl_web_immediate.cpp
    gl_web_lighting.cpp
    gl_web_query.cpp
    gl_web_state.cpp
    gl_web_texture.cpp)
  target_include_directories(grelbit_gl_web PUBLIC ${CMAKE_SOURCE_DIR}/src)
  # The layer's gl* definitions replace emscripten's, which it reaches as emscripten_gl*.
  target_link_options(grelbit_gl_web INTERFACE "SHELL:-sMAX_WEBGL_VERSION=1" "SHELL:-sMIN_WEBGL_VERSION=1")
endif()
