#pragma once
// A WAV file of 16-bit stereo PCM, written as the samples come (a capture
// renders the music in lockstep with its frames and appends each frame's
// share). The header's sizes are written as 0 first and set at Close, so a
// file whose Close did not succeed reads as empty, never as complete.
//
//   0 "RIFF", 4 file size - 8, 8 "WAVE",
//  12 "fmt ", 16 chunk size 16, 20 format 1 (PCM), 22 channels 2, 24 rate,
//  28 bytes per second, 32 block align 4, 34 bits 16,
//  36 "data", 40 data size, 44 samples (L, R interleaved, little-endian)
#include <cstdint>
#include <cstdio>

class AudioWavWriter {
 public:
  AudioWavWriter() = default;
  ~AudioWavWriter();  // closes as Close does
  AudioWavWriter(const AudioWavWriter&) = delete;
  AudioWavWriter& operator=(const AudioWavWriter&) = delete;

  // Creates `path` (replacing a file there) with an empty header. False
  // when it cannot be created or the writer is already open.
  bool Open(const char* path, std::uint32_t rate);

  // Appends `frames` frames (2 x frames values). False when not open, when
  // the disk refuses the bytes or the data would pass the format's 4 GB
  // limit; the file is then marked failed and Close will report it.
  bool Write(const std::int16_t* samples, std::uint32_t frames);

  // Sets the sizes and closes. True only when every write and the final
  // flush succeeded. A closed writer may be opened again; closing a closed
  // writer is false and harmless.
  bool Close();

  std::uint64_t FramesWritten() const { return frames_; }

 private:
  std::FILE* file_ = nullptr;
  std::uint32_t rate_ = 0;
  std::uint64_t frames_ = 0;
  bool failed_ = false;
};
