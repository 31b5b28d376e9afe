# Cross-compiling the Windows programs with Debian's mingw-w64 (64-bit, posix
# threads). The static libraries come from scripts/windows_deps.sh; pass their
# prefixes as a list:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DGRELBIT_MINGW_PREFIXES="a;b;c" ...
# scripts/windows.sh does all of it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GRELBIT_MINGW_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${GRELBIT_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GRELBIT_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${GRELBIT_MINGW_HOST}-windres)

# Try-compile projects read this file again; they need the prefixes too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GRELBIT_MINGW_PREFIXES)

set(CMAKE_FIND_ROOT_PATH /usr/${GRELBIT_MINGW_HOST} ${GRELBIT_MINGW_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the Windows libraries, and gives what a static link
# needs (the libraries' own dependencies as well).
set(pkgconfig_dirs /usr/${GRELBIT_MINGW_HOST}/lib/pkgconfig)
foreach(prefix ${GRELBIT_MINGW_PREFIXES})
  list(APPEND pkgconfig_dirs ${prefix}/lib/pkgconfig)
endforeach()
string(REPLACE ";" ":" pkgconfig_dirs "${pkgconfig_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${pkgconfig_dirs}")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_ARGN --static)

# Every program is one .exe that needs only the DLLs Windows ships: the C++
# runtime, libgcc, winpthread and zlib are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
