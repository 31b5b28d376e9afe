# Tiny tracker modules made in memory, for the audio, music player and
# benchmark code.
add_library(grelbit_test_module STATIC ${CMAKE_CURRENT_LIST_DIR}/audio_test_module.cpp)
target_include_directories(grelbit_test_module PUBLIC ${CMAKE_CURRENT_LIST_DIR})

grelbit_add_gtest(audio_library_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_library_test.cpp
  LIBS grelbit_audio grelbit_test_module PkgConfig::OPENMPT)

grelbit_add_gtest(audio_device_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_device_test.cpp
  LIBS grelbit_audio grelbit_test_module)

grelbit_add_gtest(audio_wav_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_wav_test.cpp
  LIBS grelbit_audio)
