grelbit_add_gtest(options_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/options_test.cpp LIBS grelbit_options)
