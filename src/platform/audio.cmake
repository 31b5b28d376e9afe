# The audio library: libopenmpt decoding, SDL2 output or offline rendering.
add_library(grelbit_audio STATIC
  ${CMAKE_CURRENT_LIST_DIR}/audio_library.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_mixer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_wav.cpp)
target_include_directories(grelbit_audio PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(grelbit_audio PRIVATE PkgConfig::SDL2 PkgConfig::OPENMPT PUBLIC Threads::Threads)
