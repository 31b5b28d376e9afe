# The system contract (system.h) with its two backends. Programs link
# grelbit_system (SDL2); unit tests link grelbit_system_null instead. What
# differs between operating systems sits in files of its own.

# The one writer of the program's stderr lines (platform/stderr_lines.h):
# standard C++ only, below everything that prints.
add_library(grelbit_stderr_lines STATIC stderr_lines.cpp)
target_include_directories(grelbit_stderr_lines PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(grelbit_stderr_lines PUBLIC Threads::Threads)

if(WIN32)
  set(system_os_sources system_sdl_win32.cpp interrupt_watch_win32.cpp report_dialog_win32.cpp)
elseif(EMSCRIPTEN)
  set(system_os_sources system_sdl_web.cpp interrupt_watch_web.cpp)
else()
  set(system_os_sources system_sdl_posix.cpp interrupt_watch_posix.cpp)
endif()
add_library(grelbit_system STATIC system_messages.cpp system_sdl.cpp ${system_os_sources})
target_include_directories(grelbit_system PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(grelbit_system PRIVATE PkgConfig::SDL2 Threads::Threads PUBLIC grelbit_stderr_lines)
if(EMSCRIPTEN)
  target_link_libraries(grelbit_system PRIVATE grelbit_host)  # the browser's turns
endif()

add_library(grelbit_system_null STATIC system_messages.cpp system_null.cpp)
target_include_directories(grelbit_system_null PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(grelbit_system_null PUBLIC grelbit_stderr_lines)

# The backend a program links, chosen per executable: libraries that call the
# system contract link grelbit_system_backend, and the final link then puts
# the backend after them. An executable picks the null backend with
#   set_target_properties(<exe> PROPERTIES GRELBIT_SYSTEM_BACKEND null)
add_library(grelbit_system_backend INTERFACE)
target_link_libraries(grelbit_system_backend INTERFACE
  $<IF:$<STREQUAL:$<TARGET_PROPERTY:GRELBIT_SYSTEM_BACKEND>,null>,grelbit_system_null,grelbit_system>)

# The host's file system and processes (platform/host.h), for the shell and
# the tools; no SDL.
if(WIN32)
  add_library(grelbit_host STATIC host_win32.cpp process_win32.cpp host_files.cpp)
elseif(EMSCRIPTEN)
  add_library(grelbit_host STATIC host_posix.cpp host_web.cpp host_files.cpp)
else()
  add_library(grelbit_host STATIC host_posix.cpp process_posix.cpp host_files.cpp)
endif()
target_include_directories(grelbit_host PUBLIC ${CMAKE_SOURCE_DIR}/src)
