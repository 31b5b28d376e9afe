# The host's file system functions (platform/host.h) the data tools use.
grelbit_add_gtest(host_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/host_test.cpp
  LIBS grelbit_host)
