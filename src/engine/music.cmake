# The packed music file format: pure functions shared by the music player,
# the pfarc tool and the fuzz target.
add_library(grelbit_packed_module STATIC ${CMAKE_CURRENT_LIST_DIR}/packed_module.cpp)
target_include_directories(grelbit_packed_module PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(grelbit_packed_module PUBLIC PkgConfig::ZLIB)

# The music player reads the packed file through the file system and hands
# the module to the audio library.
add_library(grelbit_music STATIC ${CMAKE_CURRENT_LIST_DIR}/music_player.cpp)
target_include_directories(grelbit_music PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(grelbit_music PUBLIC grelbit_packed_module grelbit_audio grelbit_vfs)
