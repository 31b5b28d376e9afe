#pragma once
// The numbers the audio library hands out (platform/audio_library.h): the
// codes BASS_ErrorGetCode returns, the states of BASS_ChannelIsActive and the
// position that stands for none. The mixer (platform/audio_mixer.h) gives
// the same codes, so both take them from here.
#include <cstdint>

// BASS_ErrorGetCode values.
constexpr int AudioOk = 0;
constexpr int AudioErrorMemory = 1;             // BASS_Init: not enough memory
constexpr int AudioErrorBadDevice = 2;          // BASS_Init: no such device number
constexpr int AudioErrorNoDevice = 3;           // BASS_Init: no output device or driver
constexpr int AudioErrorAlreadyStarted = 4;     // BASS_Init called twice
constexpr int AudioErrorNotStarted = 5;         // a call before BASS_Init
constexpr int AudioErrorBadHandle = 6;          // no module with that handle
constexpr int AudioErrorBadParameter = 7;       // a rate, device or flag out of range
constexpr int AudioErrorNotPlaying = 8;         // pause/resume of a channel not in that state
constexpr int AudioErrorModuleRefused = static_cast<int>(0x80070057u);  // not a module libopenmpt plays (E_INVALIDARG)
constexpr int AudioErrorModuleMemory = static_cast<int>(0x8007000Eu);   // no memory for the module (E_OUTOFMEMORY)
constexpr int AudioErrorModuleNoLibrary = static_cast<int>(0x8000FFFFu);  // load before BASS_Init (E_UNEXPECTED)

// BASS_ChannelIsActive values.
constexpr std::uint32_t AudioChannelStopped = 0;  // never started, stopped, or played to its end
constexpr std::uint32_t AudioChannelPlaying = 1;
constexpr std::uint32_t AudioChannelPaused = 3;

constexpr std::uint32_t AudioNoPosition = 0xFFFFFFFFu;
