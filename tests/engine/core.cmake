# The engine, display and frame timer against the null system backend.
grelbit_add_gtest(core_engine_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/core_engine_test.cpp
  LIBS grelbit_core grelbit_report grelbit_show_test_music)
set_target_properties(core_engine_test PROPERTIES GRELBIT_SYSTEM_BACKEND null)
# The show's scenes, which its scene effects need.
target_compile_definitions(core_engine_test PRIVATE GRELBIT_TEST_SHOW_DIR="${GRELBIT_SHOW_DIR}")
add_dependencies(core_engine_test show_data)

# Bringing the timeline forward to a -start point.
grelbit_add_gtest(show_start_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/show_start_test.cpp LIBS grelbit_core)
set_target_properties(show_start_test PROPERTIES GRELBIT_SYSTEM_BACKEND null)
