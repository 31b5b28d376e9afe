# The audio library: libopenmpt decoding, SDL2 output or offline rendering.
add_library(grelbit_audio STATIC
  ${CMAKE_CURRENT_LIST_DIR}/audio_library.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_mixer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio_wav.cpp)
target_include_directories(grelbit_audio PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(grelbit_audio PRIVATE PkgConfig::SDL2 PkgConfig::OPENMPT PUBLIC Threads::Threads)
if(EMSCRIPTEN)
  # Web Audio pulls the samples on the page's main thread, between frames:
  # a longer device buffer keeps it fed through a slow frame.
  target_sources(grelbit_audio PRIVATE ${CMAKE_CURRENT_LIST_DIR}/audio_web.cpp)
  target_compile_definitions(grelbit_audio PRIVATE GRELBIT_AUDIO_DEVICE_FRAMES=4096)
endif()
