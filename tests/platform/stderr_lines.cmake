# The writer of the program's stderr lines (platform/stderr_lines.h).
grelbit_add_gtest(stderr_lines_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/stderr_lines_test.cpp
  LIBS grelbit_stderr_lines)
