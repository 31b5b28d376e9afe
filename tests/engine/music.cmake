# The packed music file and the music player.
grelbit_add_gtest(music_packed_module_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/music_packed_module_test.cpp
  LIBS grelbit_packed_module)

grelbit_add_gtest(music_player_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/music_player_test.cpp
  LIBS grelbit_music grelbit_test_module)

grelbit_add_gtest(music_pfarc_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/music_pfarc_test.cpp
  LIBS grelbit_test_module grelbit_packed_module)
target_compile_definitions(music_pfarc_test PRIVATE PFARC_PATH="$<TARGET_FILE:pfarc>")
add_dependencies(music_pfarc_test pfarc)
