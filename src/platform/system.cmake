# The system contract (system.h) with its two backends. Programs link
# grelbit_system (SDL2); unit tests link grelbit_system_null instead.
add_library(grelbit_system STATIC system_messages.cpp system_sdl.cpp interrupt_watch.cpp)
target_include_directories(grelbit_system PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(grelbit_system PRIVATE PkgConfig::SDL2 Threads::Threads)

add_library(grelbit_system_null STATIC system_messages.cpp system_null.cpp)
target_include_directories(grelbit_system_null PUBLIC ${CMAKE_SOURCE_DIR}/src)

# The backend a program links, chosen per executable: libraries that call the
# system contract link grelbit_system_backend, and the final link then puts
# the backend after them. An executable picks the null backend with
#   set_target_properties(<exe> PROPERTIES GRELBIT_SYSTEM_BACKEND null)
add_library(grelbit_system_backend INTERFACE)
target_link_libraries(grelbit_system_backend INTERFACE
  $<IF:$<STREQUAL:$<TARGET_PROPERTY:GRELBIT_SYSTEM_BACKEND>,null>,grelbit_system_null,grelbit_system>)
