# The texture loader: a GL-free decoding library (tested, fuzzed and
# benchmarked on its own) and the GL upload on top of it.
add_library(grelbit_texture_decode STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/texture_image.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/png_decode.cpp)
target_include_directories(grelbit_texture_decode PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(grelbit_texture_decode PUBLIC PkgConfig::PNG PkgConfig::ZLIB)

# Like the display, it calls the system contract (platform/system.h) and
# links the backend its program chooses.
add_library(grelbit_texture STATIC ${CMAKE_CURRENT_SOURCE_DIR}/texture.cpp)
target_include_directories(grelbit_texture PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(grelbit_texture PUBLIC grelbit_texture_decode grelbit_vfs grelbit_options
  PkgConfig::GL grelbit_system_backend)
