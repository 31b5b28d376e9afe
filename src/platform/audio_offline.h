#pragma once
// Rendering the music without a device, in lockstep with the program's own
// clock (video capture, tests, benchmarks).
//
// With offline output, BASS_Init opens no device and nothing plays by
// itself: the program pulls samples with AudioRenderOffline, and the
// position and end of music seen by BASS_ChannelGetPosition and
// BASS_ChannelIsActive are those of the last sample pulled. The same
// decoder and mixer feed the device in real time, so both give the same
// samples.
#include <cstdint>

enum class AudioOutput { Device, Offline };

// Chooses the output of the next BASS_Init (Device until changed). Ignored
// while the library is open. BASS_Init with device 0 is offline as well.
void AudioSelectOutput(AudioOutput output);

// Renders `frames` frames of 16-bit stereo (interleaved L, R) at the rate
// given to BASS_Init into `samples` (2 x frames values). Silence where no
// channel plays. False, leaving `samples` untouched, unless the library is
// open with offline output.
bool AudioRenderOffline(std::int16_t* samples, std::uint32_t frames);

// The output rate in Hz, or 0 when the library is not open.
std::uint32_t AudioOutputRate();

// Frames of audio that belong to video frame `frame` at fpsNumerator /
// fpsDenominator frames per second: frame n covers the samples from
// floor(n * rate / fps) up to floor((n + 1) * rate / fps), so the remainder
// is carried and the sum over any run of frames never drifts. 0 when an
// argument is 0. To read the position at frame n's time (n / fps), render
// the shares of frames 0..n-1 first: the position is that of the last
// sample rendered.
std::uint32_t AudioFramesForVideoFrame(std::uint32_t rate, std::uint32_t fpsNumerator, std::uint32_t fpsDenominator,
                                       std::uint64_t frame);
