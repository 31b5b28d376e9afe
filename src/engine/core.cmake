# The engine stage, the display and the frame timer. The frame timer alone is
# a library too, for the benchmarks and tests that need only the clock.
add_library(grelbit_frame_timer STATIC ${CMAKE_CURRENT_LIST_DIR}/frame_timer.cpp)
target_include_directories(grelbit_frame_timer PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(grelbit_frame_timer PUBLIC grelbit_system_backend)

add_library(grelbit_display STATIC ${CMAKE_CURRENT_LIST_DIR}/gl_display.cpp)
target_include_directories(grelbit_display PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(grelbit_display PUBLIC grelbit_report PkgConfig::GL PkgConfig::GLU
  grelbit_system_backend)

add_library(grelbit_core STATIC ${CMAKE_CURRENT_LIST_DIR}/engine.cpp ${CMAKE_CURRENT_LIST_DIR}/show_start.cpp)
target_include_directories(grelbit_core PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(grelbit_core PUBLIC grelbit_display grelbit_frame_timer grelbit_demo
  grelbit_music grelbit_texture grelbit_audio grelbit_report PkgConfig::GL PkgConfig::GLU
  grelbit_system_backend grelbit_host)
