# Texture loader tests. The pure and decoding tests need no display; the GL
# tests start their own X server (CI has none).
add_library(grelbit_texture_testpng STATIC ${CMAKE_CURRENT_SOURCE_DIR}/texture_png_writer.cpp)
target_link_libraries(grelbit_texture_testpng PUBLIC PkgConfig::PNG PkgConfig::ZLIB)

grelbit_add_gtest(texture_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/texture_image_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/texture_decode_test.cpp
  LIBS grelbit_texture_decode grelbit_texture_testpng)
target_include_directories(texture_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

# GL tests: one CTest entry running the whole suite inside its own X server.
add_executable(texture_gl_tests ${CMAKE_CURRENT_SOURCE_DIR}/texture_gl_test.cpp)
target_include_directories(texture_gl_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(texture_gl_tests PRIVATE GRELBIT_TEST_RES_DIR="${GRELBIT_RES_DIR}")
target_link_libraries(texture_gl_tests PRIVATE grelbit_texture grelbit_texture_testpng
  grelbit_system grelbit_vfs grelbit_options GTest::gtest GTest::gtest_main)
add_dependencies(texture_gl_tests show_textures)
add_test(NAME texture_gl_tests
  COMMAND xvfb-run -a -s "-screen 0 1024x768x24 -noreset"
          ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=x11 $<TARGET_FILE:texture_gl_tests>)
# System libraries (dbus, X11, Mesa) keep allocations for the life of the
# process; the shared suppression list keeps the leak checker on our code.
set_tests_properties(texture_gl_tests PROPERTIES LABELS "xvfb" TIMEOUT 300
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/e2e/lsan.supp")
