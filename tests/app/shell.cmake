# Reports and the shell against the null system backend.
grelbit_add_gtest(report_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/report_test.cpp LIBS grelbit_report)
set_target_properties(report_test PROPERTIES GRELBIT_SYSTEM_BACKEND null)
grelbit_add_gtest(shell_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell_test.cpp
  LIBS grelbit_shell grelbit_show_test_music)
grelbit_add_gtest(capture_settings_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture_settings_test.cpp
  LIBS grelbit_shell)
set_target_properties(shell_test capture_settings_test PROPERTIES GRELBIT_SYSTEM_BACKEND null)
# The show's scenes, which its scene effects need.
target_compile_definitions(shell_test PRIVATE GRELBIT_TEST_SHOW_DIR="${GRELBIT_SHOW_DIR}")
add_dependencies(shell_test show_data)
