#pragma once
// Where captured frames and sound go. A sink receives RGB frames as
// GL reads them (bottom row first) and 16-bit stereo samples, and either
// completes its output in Finish or removes what it wrote: a failed capture
// leaves no partial file that looks like a result.
//
//   FfmpegSink   frames piped to ffmpeg (codec by FILE's extension: H.264 in
//                MP4 ...), sound into a WAV beside it, then both muxed into
//                FILE (AAC in MP4) by a second ffmpeg run
//   PngWavSink   frame_NNNNNN.png per frame and audio.wav in a folder
//
// Every failure comes back as false with a one-line reason.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class CaptureSink {
 public:
  virtual ~CaptureSink() = default;
  virtual bool Open(std::string* error) = 0;
  virtual bool WriteFrame(const std::uint8_t* bottomUpRgb, int width, int height, std::uint64_t index,
                          std::string* error) = 0;
  virtual bool WriteAudio(const std::int16_t* samples, std::uint32_t frames, std::string* error) = 0;
  virtual bool Finish(std::string* error) = 0;
  virtual void Abort() = 0;
  // Called from another thread than the writer's when the capture is being
  // cut short: a writer blocked on a stalled output must come free.
  virtual void Interrupt() {}
  // What to tell the user where the result is.
  virtual std::string Where() const = 0;
};

// A WAV file of 16-bit PCM; the sizes are filled in by Close.
class WavWriter {
 public:
  ~WavWriter();
  bool Open(const std::string& path, std::uint32_t rate, int channels);
  bool Write(const std::int16_t* samples, std::size_t count);
  bool Close();
  std::uint64_t SampleCount() const { return samples_; }
  // Why the last Open failed.
  const std::string& Reason() const { return reason_; }

 private:
  std::FILE* file_ = nullptr;
  std::uint32_t rate_ = 0;
  int channels_ = 2;
  std::uint64_t samples_ = 0;
  std::string reason_;
};

// Writes one bottom-up RGB frame as a PNG file (top row first in the file).
// Fast: larger files made in a fraction of the time, for the frames of a
// whole capture that are encoded later; Compact for single frames. Only a
// regular file is written (never through a link, a pipe or a device); on
// failure `reason`, when given, says why.
enum class PngCompression { Compact, Fast };
bool WritePngFrame(const std::string& path, const std::uint8_t* bottomUpRgb, int width, int height,
                   PngCompression compression = PngCompression::Compact, std::string* reason = nullptr);

std::unique_ptr<CaptureSink> MakeFfmpegSink(const std::string& ffmpeg, const std::string& file, int width,
                                            int height, unsigned fpsNumerator, unsigned fpsDenominator,
                                            std::uint32_t audioRate);
// The ffmpeg arguments that choose the video codec and its colours for
// FILE's extension (in any letter case): VP9 for .webm, H.264 for the rest.
std::vector<std::string> VideoCodecArguments(const std::string& file);
// `folder` is created when missing (one level).
std::unique_ptr<CaptureSink> MakePngWavSink(const std::string& folder, std::uint32_t audioRate);
