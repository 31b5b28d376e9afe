# The SDL backend needs an X server: CTest starts a fresh Xvfb for it.
add_executable(system_sdl_test system_sdl_test.cpp)
target_link_libraries(system_sdl_test PRIVATE grelbit_system GTest::gtest GTest::gtest_main)
add_test(NAME system_sdl_test
  COMMAND xvfb-run -a -s "-screen 0 1024x768x24 -noreset"
          ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=x11 $<TARGET_FILE:system_sdl_test>)
set_tests_properties(system_sdl_test PROPERTIES LABELS "xvfb" TIMEOUT 120
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/e2e/lsan.supp")
