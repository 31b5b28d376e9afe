# The libraries of a Windows build, under the names the folders use.
#
# OpenGL and GLU are Windows' own (opengl32.dll, glu32.dll). SDL2's
# pkg-config file is written for programs that let SDL own main() and run
# without a console: its -Dmain=SDL_main, SDL2main and -mwindows are taken
# out, so that the tools stay console programs and the show chooses the GUI
# subsystem itself (src/app/CMakeLists.txt).
add_library(PkgConfig::GL INTERFACE IMPORTED)
set_property(TARGET PkgConfig::GL PROPERTY INTERFACE_LINK_LIBRARIES opengl32)
add_library(PkgConfig::GLU INTERFACE IMPORTED)
set_property(TARGET PkgConfig::GLU PROPERTY INTERFACE_LINK_LIBRARIES glu32 opengl32)

get_property(sdl_options TARGET PkgConfig::SDL2 PROPERTY INTERFACE_COMPILE_OPTIONS)
list(FILTER sdl_options EXCLUDE REGEX "^-Dmain=")
set_property(TARGET PkgConfig::SDL2 PROPERTY INTERFACE_COMPILE_OPTIONS ${sdl_options})
get_property(sdl_link_options TARGET PkgConfig::SDL2 PROPERTY INTERFACE_LINK_OPTIONS)
list(FILTER sdl_link_options EXCLUDE REGEX "^-mwindows$")
set_property(TARGET PkgConfig::SDL2 PROPERTY INTERFACE_LINK_OPTIONS ${sdl_link_options})
get_property(sdl_libraries TARGET PkgConfig::SDL2 PROPERTY INTERFACE_LINK_LIBRARIES)
list(FILTER sdl_libraries EXCLUDE REGEX "(SDL2main|libmingw32)")
set_property(TARGET PkgConfig::SDL2 PROPERTY INTERFACE_LINK_LIBRARIES ${sdl_libraries})

# pkg-config names libraries, and CMake picks the import library of a DLL
# where there is one (zlib's libz.dll.a): every program is to be one .exe, so
# the static archive beside it is taken instead.
foreach(package SDL2 OPENMPT PNG ZLIB)
  get_property(libraries TARGET PkgConfig::${package} PROPERTY INTERFACE_LINK_LIBRARIES)
  set(static_libraries "")
  foreach(library ${libraries})
    string(REGEX REPLACE "\\.dll\\.a$" ".a" static "${library}")
    if(NOT static STREQUAL library AND EXISTS "${static}")
      set(library "${static}")
    endif()
    list(APPEND static_libraries "${library}")
  endforeach()
  set_property(TARGET PkgConfig::${package} PROPERTY INTERFACE_LINK_LIBRARIES "${static_libraries}")
endforeach()
