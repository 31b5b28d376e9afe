# Texture loader tests. The pure and decoding tests need no display; the GL
# tests start their own X server (CI has none).
add_library(grelbit_texture_testpng STATIC ${CMAKE_CURRENT_SOURCE_DIR}/texture_png_writer.cpp)
target_link_libraries(grelbit_texture_testpng PUBLIC PkgConfig::PNG PkgConfig::ZLIB)

grelbit_add_gtest(texture_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/texture_image_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/texture_decode_test.cpp
  LIBS grelbit_texture_decode grelbit_texture_testpng)
target_include_directories(texture_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
