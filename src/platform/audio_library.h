#pragma once
// The show's audio library: tracker modules decoded by libopenmpt and played
// through the default SDL audio device, reached only through these calls.
//
// One process-wide library, used from the program's main thread; decoding
// runs on the audio device's own thread, and every call below is safe
// against it (the library locks internally, callers never do).
//
// Errors: a failing call returns 0 (or 0xFFFFFFFF for a position) and
// BASS_ErrorGetCode tells why (platform/audio_codes.h lists the codes); a
// successful call sets the code to AudioOk. The codes of a failed BASS_Init
// are small and positive. The codes of a refused module (BASS_MusicLoad) are
// negative, in the program's ResultCode manner, because a caller that passes
// them on and tests only the sign must see the failure rather than a silent,
// empty show.
//
// Rendering without a device, in lockstep with a video capture, is in
// platform/audio_offline.h.
#include <cstdint>

#include "platform/audio_codes.h"

using HMUSIC = std::uint32_t;  // a music module, also its playback channel; 0 = none

// Opens the output. device -1 is the default device; 0 is no device at all
// (samples are pulled with AudioRenderOffline). rate in Hz (8000..192000);
// flags are accepted and ignored; window is not used. Nonzero on success;
// 0 with AudioErrorNoDevice when no output device can be opened,
// AudioErrorMemory when memory runs out, AudioErrorAlreadyStarted when
// already open, AudioErrorBadDevice/AudioErrorBadParameter for bad numbers.
int BASS_Init(int device, std::uint32_t rate, std::uint32_t flags, void* window);

// The code of the last call (see above).
int BASS_ErrorGetCode();

// Starts the device; channels play only after it. 0 before BASS_Init.
int BASS_Start();

// Loads a module from memory: fromMemory must be nonzero, `data` points to
// `length` bytes (0 is refused: the size is never guessed), `offset` bytes
// into it the module starts. The bytes are copied; the caller may free them
// at once. flags are accepted and ignored. The handle, or 0 with
// AudioErrorModuleRefused (not a module, or bad arguments),
// AudioErrorModuleMemory, or AudioErrorModuleNoLibrary.
HMUSIC BASS_MusicLoad(int fromMemory, const void* data, std::uint64_t offset, std::uint32_t length,
                      std::uint32_t flags);

// Why the last BASS_MusicLoad refused its module, in libopenmpt's own words
// ("" after a successful load, or when no module was refused). For messages.
const char* BASS_MusicLoadReason();

// Plays from the beginning (also after a pause, a stop or the end).
int BASS_MusicPlay(HMUSIC handle);
// Plays from `frame` frames (at the rate given to BASS_Init) into the song, as
// a play from the beginning would sound there: the song is decoded up to that
// frame and those samples are thrown away (a long way in takes a moment,
// during which the output waits). The position reads the row at that frame at
// once. 0 with AudioErrorBadParameter, the channel stopped, when the song
// ends before `frame`.
int BASS_MusicPlayFrom(HMUSIC handle, std::uint64_t frame);
// Stops; the position stays where it was heard.
int BASS_ChannelStop(HMUSIC handle);
// Pause keeps the position; resume goes on from it. 0 with
// AudioErrorNotPlaying when the channel is not playing / not paused.
int BASS_ChannelPause(HMUSIC handle);
int BASS_ChannelResume(HMUSIC handle);
// Releases the module; the handle is invalid afterwards.
int BASS_MusicFree(HMUSIC handle);

// The position being heard now: order in the low 16 bits, row in the high
// 16 bits; 0 before anything was heard. After the end it stays at the last
// row played: the song's end never reads as a jump back to order 0.
// AudioNoPosition for an unknown handle.
std::uint32_t BASS_ChannelGetPosition(HMUSIC handle);

// AudioChannelPlaying until the last sample has been heard, then
// AudioChannelStopped; AudioChannelPaused while paused; AudioChannelStopped
// (and AudioErrorBadHandle) for an unknown handle.
std::uint32_t BASS_ChannelIsActive(HMUSIC handle);

// Closes the output and frees every module. Safe at any time, also after a
// failed or missing BASS_Init, and twice.
int BASS_Free();
