# The web build (emcmake cmake, from scripts/web.sh): the show compiled to
# WebAssembly, its libraries built for wasm by scripts/web_deps.sh.
#   GRELBIT_WASM_PREFIXES   the prefixes web_deps.sh printed, ';'-separated

set(GRELBIT_WASM_PREFIXES "" CACHE STRING "Prefixes of the wasm libraries (scripts/web_deps.sh)")

# pkg-config sees the wasm libraries only.
set(pc_dirs "")
foreach(prefix ${GRELBIT_WASM_PREFIXES})
  list(APPEND pc_dirs ${prefix}/lib/pkgconfig)
endforeach()
string(REPLACE ";" ":" pc_dirs "${pc_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${pc_dirs}")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
# Their folders lie outside emscripten's sysroot, where the toolchain file
# would confine the search for the libraries pkg-config names.
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)

# GL and GLU are the show's own layer over WebGL (grelbit_gl_web,
# src/platform/gl_web.cmake): targets of the native build's names, so that the
# show's folders link them unchanged.
macro(grelbit_web_gl_targets)
  add_library(PkgConfig::GL INTERFACE IMPORTED)
  add_library(PkgConfig::GLU INTERFACE IMPORTED)
  target_link_libraries(PkgConfig::GL INTERFACE grelbit_gl_web)
endmacro()

# The program's link: one grelbit.js + grelbit.wasm that the page starts.
function(grelbit_web_executable target)
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  target_link_options(${target} PRIVATE
    # The blocking main loop stays: swaps and dialogs wait for the browser.
    "SHELL:-s ASYNCIFY=1" "SHELL:-s ASYNCIFY_STACK_SIZE=262144"
    "SHELL:-s EXIT_RUNTIME=1" "SHELL:-s INVOKE_RUN=0"
    # One instance per play: the page makes a new one to play again.
    "SHELL:-s MODULARIZE=1" "SHELL:-s EXPORT_NAME=createGrelbit"
    "SHELL:-s ALLOW_MEMORY_GROWTH=1" "SHELL:-s INITIAL_MEMORY=67108864"
    "SHELL:-s ENVIRONMENT=web" "SHELL:-s FORCE_FILESYSTEM=1"
    "SHELL:-s EXPORTED_FUNCTIONS=['_main','_grelbit_web_position']"
    "SHELL:-s EXPORTED_RUNTIME_METHODS=['callMain','FS']"
    # SDL2's audio and its main-loop helpers call these from JavaScript (a
    # file, as their names begin with '$', which no build tool passes intact).
    "SHELL:-s DEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/cmake/web_library_functions.json")
endfunction()
