# The SDL backend needs an X server: CTest starts a fresh Xvfb for it.
add_executable(system_sdl_test system_sdl_test.cpp)
target_link_libraries(system_sdl_test PRIVATE grelbit_system GTest::gtest GTest::gtest_main)
grelbit_add_xvfb_test(system_sdl_test TARGET system_sdl_test TIMEOUT 120)
