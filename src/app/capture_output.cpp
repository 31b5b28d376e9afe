#include "app/capture_output.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/host.h"
#include "platform/system.h"

namespace {

// The sinks whose output is not finished yet. The process can also end by
// an exit() that never comes back through the capture (the window system's
// library ends the program so when its display goes away): their work is
// removed then too, so that nothing unfinished is left behind.
std::mutex unfinishedMutex;
std::vector<CaptureSink*> unfinished;

void AbortUnfinished() {
  std::vector<CaptureSink*> sinks;
  {
    std::lock_guard<std::mutex> lock(unfinishedMutex);
    sinks.swap(unfinished);
  }
  for (CaptureSink* sink : sinks) sink->Abort();
}

void WatchUnfinished(CaptureSink* sink) {
  static const bool registered = std::atexit(AbortUnfinished) == 0;
  static_cast<void>(registered);
  std::lock_guard<std::mutex> lock(unfinishedMutex);
  unfinished.push_back(sink);
}

void ForgetUnfinished(CaptureSink* sink) {
  std::lock_guard<std::mutex> lock(unfinishedMutex);
  unfinished.erase(std::remove(unfinished.begin(), unfinished.end(), sink), unfinished.end());
}

// Stores the low byte first whatever the byte order of the machine: 0x1234 in 2 bytes becomes 34
// 12.
void PutLE(std::uint8_t* at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::string Reason(const std::string& what, const std::string& path) {
  return what + " '" + host::DisplayPath(path) + "': " + std::strerror(errno);
}

// The extension in lower case ("" for none): containers are chosen whatever
// the letter case of the name.
std::string Extension(const std::string& file) {
  std::size_t slash = file.find_last_of("/\\");
  std::size_t dot = file.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string extension = file.substr(dot);
  for (char& c : extension) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return extension;
}

// The folder part of a path, "." for a bare name.
std::string FolderOf(const std::string& file) {
  std::size_t slash = file.size();
  while (slash > 0 && !host::IsSeparator(file[slash - 1])) --slash;
  if (slash == 0) return ".";
  std::string folder = file.substr(0, slash);
  while (folder.size() > 1 && host::IsSeparator(folder.back())) folder.pop_back();
  return folder;
}

std::string BaseName(const std::string& file) {
  std::size_t slash = file.size();
  while (slash > 0 && !host::IsSeparator(file[slash - 1])) --slash;
  return file.substr(slash);
}

// A signal, Escape or the window's close while the encoder is waited for.
bool Interrupted() { return sys::InterruptSignal() != 0 || sys::EndRequested(); }

// Frames piped to ffmpeg and the sound into a WAV, both in a folder of our
// own made beside FILE ("FILE.part-XXXXXX", so that every name in it is
// ours and on the same file system as FILE); then both muxed into a file in
// that folder, read back with ffprobe, and only when it holds the whole show
// renamed to FILE. Until then FILE, whatever it is, is left alone, and a
// failed or interrupted capture removes only that folder.
class FfmpegSink : public CaptureSink {
 public:
  FfmpegSink(std::string ffmpeg, std::string file, int width, int height, unsigned num, unsigned den,
             std::uint32_t rate)
      : ffmpeg_(std::move(ffmpeg)), file_(std::move(file)), width_(width), height_(height), num_(num), den_(den),
        rate_(rate) {
    ext_ = Extension(file_);
    if (ext_.empty()) ext_ = ".mkv";
  }
  ~FfmpegSink() override { Abort(); }

  bool Open(std::string* error) override {
    // Fail early, and plainly, when the destination cannot be written.
    if (host::KindOfPath(file_) == host::PathKind::Other) {
      *error = "cannot write '" + host::DisplayPath(file_) + "': it is a device, pipe or socket, not a regular file";
      return false;
    }
    if (!host::MakeUniqueDirectory(FolderOf(file_) + "/" + BaseName(file_) + ".part-", &work_)) {
      *error = Reason("cannot write", file_);
      return false;
    }
    WatchUnfinished(this);
    video_ = work_ + "/video" + ext_;
    audio_ = work_ + "/audio.wav";
    muxed_ = work_ + "/muxed" + ext_;
    if (!wav_.Open(audio_, rate_, 2)) {
      *error = "cannot write '" + host::DisplayPath(audio_) + "': " + wav_.Reason();
      return false;
    }
    std::string rate = std::to_string(num_) + "/" + std::to_string(den_);
    std::string size = std::to_string(width_) + "x" + std::to_string(height_);
    std::vector<std::string> args = {ffmpeg_, "-hide_banner", "-loglevel", "error", "-nostats", "-y",
                                     "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", size,
                                     "-r", rate, "-i", "-"};
    const std::vector<std::string> codec = VideoCodecArguments(file_);
    args.insert(args.end(), codec.begin(), codec.end());
    args.push_back(video_);
    if (!encoder_.Start(args, true)) {
      *error = "cannot start " + ffmpeg_;
      return false;
    }
    return true;
  }

  bool WriteFrame(const std::uint8_t* rgb, int width, int height, std::uint64_t, std::string* error) override {
    // The rows top first, in one write: a write per row costs a system call
    // each, hundreds a frame.
    std::size_t row = static_cast<std::size_t>(width) * 3;
    frame_.resize(row * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
      std::memcpy(&frame_[row * static_cast<std::size_t>(y)], rgb + row * static_cast<std::size_t>(height - 1 - y), row);
    }
    if (!encoder_.Write(frame_.data(), frame_.size())) {
      *error = "the encoder " + ffmpeg_ + " stopped taking frames";
      return false;
    }
    ++frames_;
    return true;
  }

  bool WriteAudio(const std::int16_t* samples, std::uint32_t frames, std::string* error) override {
    // One audio frame is a left and a right sample, so 1470 frames (1/30 s at 44100 Hz) are 2940
    // samples.
    if (!wav_.Write(samples, static_cast<std::size_t>(frames) * 2)) {
      *error = Reason("cannot write", audio_);
      return false;
    }
    return true;
  }

  bool Finish(std::string* error) override {
    int status = encoder_.Wait(Interrupted);
    if (Interrupted()) {
      *error = "interrupted before the video was finished";
      Abort();
      return false;
    }
    if (status != 0) {
      *error = "the encoder " + ffmpeg_ + " failed (exit status " + std::to_string(status) + ")";
      Abort();
      return false;
    }
    if (!wav_.Close()) {
      *error = Reason("cannot write", audio_);
      Abort();
      return false;
    }
    std::vector<std::string> args = {ffmpeg_, "-hide_banner", "-loglevel", "error", "-nostats", "-y",
                                     "-i", video_, "-i", audio_, "-map", "0:v", "-map", "1:a",
                                     "-c:v", "copy"};
    if (ext_ == ".webm") {
      args.insert(args.end(), {"-c:a", "libopus", "-b:a", "160k", "-ar", "48000"});
    } else if (ext_ == ".avi") {
      args.insert(args.end(), {"-c:a", "libmp3lame", "-b:a", "192k", "-ar", "48000"});
    } else {
      // AAC at 48 kHz, the rate of video.
      args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k", "-ar", "48000"});
    }
    if (ext_ == ".mp4" || ext_ == ".mov" || ext_ == ".m4v") {
      // The index at the front of the file (faststart), so that a player or
      // a site can start before the end.
      args.insert(args.end(), {"-movflags", "+faststart"});
    }
    args.push_back(muxed_);
    host::ChildProcess muxer;
    status = muxer.Start(args, false) ? muxer.Wait(Interrupted) : -1;
    if (Interrupted()) {
      *error = "interrupted before the video was finished";
      Abort();
      return false;
    }
    if (status != 0) {
      *error = "muxing video and sound with " + ffmpeg_ + " failed (exit status " + std::to_string(status) + ")";
      Abort();
      return false;
    }
    // An encoder can end well over a file it could not complete (a disk that
    // fills during the final mux): only a file that reads back whole counts.
    if (!CheckMuxed(error)) {
      Abort();
      return false;
    }
    if (!host::Rename(muxed_, file_)) {
      *error = Reason("cannot write", file_);
      Abort();
      return false;
    }
    done_ = true;
    ForgetUnfinished(this);
    host::RemoveTree(work_);
    return true;
  }

  void Interrupt() override { encoder_.Kill(); }

  void Abort() override {
    ForgetUnfinished(this);
    encoder_.Kill();
    encoder_.Wait();
    if (!done_) {
      wav_.Close();
      if (!work_.empty()) host::RemoveTree(work_);
    }
  }

  std::string Where() const override { return host::DisplayPath(file_); }

 private:
  // The muxed file's length as ffprobe reads it, against the frames written:
  // a file that ffprobe cannot read, or that is more than a frame (or a tenth
  // of a second) short, is no result. Without ffprobe, ffmpeg reads the file
  // through without decoding and must find no error.
  bool CheckMuxed(std::string* error) {
    const double expected = static_cast<double>(frames_) * den_ / num_;
    const std::string where = "the finished video '" + host::DisplayPath(file_) + "'";
    std::string ffprobe = FolderOf(ffmpeg_) + "/" + "ffprobe" + Extension(ffmpeg_);
    if (host::KindOfPath(ffprobe) != host::PathKind::File) ffprobe = host::FindExecutable("ffprobe");
    host::ChildProcess checker;
    int status = -1;
    const std::string report = work_ + "/probe.txt";
    if (!ffprobe.empty()) {
      status = checker.Start({ffprobe, "-v", "error", "-show_entries", "format=duration", "-of",
                              "default=noprint_wrappers=1:nokey=1", "-o", report, muxed_},
                             false)
                   ? checker.Wait(Interrupted)
                   : -1;
    } else {
      status = checker.Start({ffmpeg_, "-v", "error", "-xerror", "-i", muxed_, "-map", "0", "-c", "copy", "-f",
                              "null", "-"},
                             false)
                   ? checker.Wait(Interrupted)
                   : -1;
    }
    if (Interrupted()) {
      *error = "interrupted before the video was finished";
      return false;
    }
    if (status != 0) {
      *error = where + " cannot be read back (" + (ffprobe.empty() ? ffmpeg_ : ffprobe) +
               " exit status " + std::to_string(status) + "): it is incomplete, perhaps the disk is full";
      return false;
    }
    if (ffprobe.empty()) return true;
    double seconds = -1.0;
    if (std::FILE* text = host::OpenFile(report, "r")) {
      if (std::fscanf(text, "%lf", &seconds) != 1) seconds = -1.0;
      std::fclose(text);
    }
    const double margin = std::max(0.1, static_cast<double>(den_) / num_);
    if (seconds < 0.0 || seconds + margin < expected) {
      char text[160];
      std::snprintf(text, sizeof text, " lasts %s instead of %.2f s: it is incomplete, perhaps the disk is full",
                    seconds < 0.0 ? "an unknown time" : (std::to_string(seconds) + " s").c_str(), expected);
      *error = where + text;
      return false;
    }
    return true;
  }

  std::string ffmpeg_, file_, ext_, work_, video_, audio_, muxed_;
  int width_, height_;
  unsigned num_, den_;
  std::uint32_t rate_;
  std::uint64_t frames_ = 0;
  WavWriter wav_;
  host::ChildProcess encoder_;
  std::vector<std::uint8_t> frame_;  // one frame, top row first
  bool done_ = false;
};

// PNG frames, and a WAV built in a folder of our own beside them
// ("audio.wav.part-XXXXXX") that becomes audio.wav only when the capture
// ends well: a capture that fails or is cut short leaves an earlier
// audio.wav as it was. Each frame is written under a new name and then
// renamed, so a frame already there is replaced only by a whole one.
class PngWavSink : public CaptureSink {
 public:
  PngWavSink(std::string folder, std::uint32_t rate) : folder_(std::move(folder)), rate_(rate) {}
  ~PngWavSink() override { Abort(); }

  bool Open(std::string* error) override {
    if (host::KindOfPath(folder_) == host::PathKind::Other) {  // NUL on Windows, /dev/null
      *error = "cannot write frames into '" + host::DisplayPath(folder_) + "': it is a device, pipe or socket, not a folder";
      return false;
    }
    if (!host::IsDirectory(folder_) && !host::MakeDirectory(folder_)) {
      *error = Reason("cannot make the folder", folder_);
      return false;
    }
    const std::string audio = folder_ + "/audio.wav";
    const host::PathKind kind = host::KindOfPath(audio);
    if (kind == host::PathKind::Directory || kind == host::PathKind::Other) {
      // Opening it as a file (no regular file is there to empty) says why.
      std::string why = "it is not a regular file";
      if (std::FILE* file = host::CreateRegularFile(audio, &why)) std::fclose(file);
      *error = "cannot write '" + host::DisplayPath(audio) + "': " + why;
      return false;
    }
    if (!host::MakeUniqueDirectory(audio + ".part-", &work_)) {
      *error = Reason("cannot write", audio);
      return false;
    }
    WatchUnfinished(this);
    if (!wav_.Open(work_ + "/audio.wav", rate_, 2)) {
      *error = "cannot write '" + host::DisplayPath(audio) + "': " + wav_.Reason();
      return false;
    }
    return true;
  }

  bool WriteFrame(const std::uint8_t* rgb, int width, int height, std::uint64_t index,
                  std::string* error) override {
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%06llu.png", static_cast<unsigned long long>(index));
    std::string path = folder_ + name;
    std::string reason;
    if (!WritePngFrame(path, rgb, width, height, PngCompression::Fast, &reason)) {
      *error = "cannot write '" + host::DisplayPath(path) + "': " + reason;
      return false;
    }
    return true;
  }

  bool WriteAudio(const std::int16_t* samples, std::uint32_t frames, std::string* error) override {
    if (!wav_.Write(samples, static_cast<std::size_t>(frames) * 2)) {
      *error = Reason("cannot write", folder_ + "/audio.wav");
      return false;
    }
    return true;
  }

  bool Finish(std::string* error) override {
    if (!wav_.Close() || !host::Rename(work_ + "/audio.wav", folder_ + "/audio.wav")) {
      *error = Reason("cannot write", folder_ + "/audio.wav");
      Abort();
      return false;
    }
    ForgetUnfinished(this);
    host::RemoveTree(work_);
    work_.clear();
    return true;
  }

  // The frames stay: a folder of PNG files is no finished-looking video, and
  // they show how far the capture came.
  void Abort() override {
    ForgetUnfinished(this);
    wav_.Close();
    if (!work_.empty()) host::RemoveTree(work_);
    work_.clear();
  }

  std::string Where() const override { return host::DisplayPath(folder_ + "/") + " (frame_NNNNNN.png, audio.wav)"; }

 private:
  std::string folder_;
  std::uint32_t rate_;
  std::string work_;  // the WAV's own folder until the capture ends well
  WavWriter wav_;
};

}  // namespace

std::vector<std::string> VideoCodecArguments(const std::string& file) {
  // BT.709 colours converted and labelled as such so that players do not
  // shift them, in 4:2:0, which every player and site decodes.
  std::vector<std::string> args = {"-vf", "scale=out_color_matrix=bt709:out_range=tv", "-pix_fmt", "yuv420p",
                                   "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
                                   "-color_range", "tv"};
  if (Extension(file) == ".webm") {
    // VP9, the video of WebM, at a constant quality; the fastest settings
    // keep the encoder near the drawing.
    args.insert(args.end(), {"-c:v", "libvpx-vp9", "-crf", "31", "-b:v", "0", "-deadline", "realtime",
                             "-cpu-used", "8", "-row-mt", "1"});
  } else {
    // What video sites take as it is: H.264 High profile at a constant
    // quality (CRF 18 is close to transparent, so a site's own re-encode
    // starts from a clean picture). The superfast preset keeps the encoder
    // beside the drawing on two cores (two thirds of veryfast's time for a
    // fifth more bytes).
    args.insert(args.end(), {"-c:v", "libx264", "-preset", "superfast", "-crf", "18", "-profile:v", "high"});
  }
  return args;
}

WavWriter::~WavWriter() { Close(); }

bool WavWriter::Open(const std::string& path, std::uint32_t rate, int channels) {
  Close();
  std::string reason;
  file_ = host::CreateRegularFile(path, &reason);
  if (file_ == nullptr) {
    reason_ = reason;
    return false;
  }
  rate_ = rate;
  channels_ = channels;
  samples_ = 0;
  std::uint8_t header[44] = {0};
  return std::fwrite(header, 1, sizeof header, file_) == sizeof header;
}

// count is in single samples over all channels, not in audio frames. A count of 0 writes nothing
// and succeeds.
bool WavWriter::Write(const std::int16_t* samples, std::size_t count) {
  if (file_ == nullptr) return false;
  std::vector<std::uint8_t> bytes(count * 2);
  // The cast keeps the two's complement bits of negative samples: -2 becomes 0xFFFE and is stored
  // as FE FF.
  for (std::size_t i = 0; i < count; ++i) PutLE(&bytes[i * 2], static_cast<std::uint16_t>(samples[i]), 2);
  samples_ += count;
  return std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
}

// Seeks back to fill in the header, then closes the file. With nothing open it returns true, so
// repeated calls do no harm.
bool WavWriter::Close() {
  if (file_ == nullptr) return true;
  std::uint64_t dataBytes = samples_ * 2;
  // The sizes are 32-bit fields and the RIFF one also counts 36 header bytes, so the cap keeps
  // that sum from wrapping.
  if (dataBytes > 0xFFFFFFFFu - 36) dataBytes = 0xFFFFFFFFu - 36;  // the format's limit
  std::uint8_t header[44];
  std::memcpy(header, "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
  PutLE(header + 4, static_cast<std::uint32_t>(36 + dataBytes), 4);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  PutLE(header + 16, 16, 4);
  PutLE(header + 20, 1, 2);  // PCM
  PutLE(header + 22, static_cast<std::uint32_t>(channels_), 2);
  PutLE(header + 24, rate_, 4);
  // Bytes per second: 44100 Hz in stereo gives 44100 * 2 * 2 = 176400, with 4 bytes per audio
  // frame in the next field.
  PutLE(header + 28, rate_ * static_cast<std::uint32_t>(channels_) * 2, 4);
  PutLE(header + 32, static_cast<std::uint32_t>(channels_) * 2, 2);
  PutLE(header + 34, 16, 2);
  std::memcpy(header + 36, "data", 4);
  PutLE(header + 40, static_cast<std::uint32_t>(dataBytes), 4);
  bool ok = std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(header, 1, sizeof header, file_) == sizeof header;
  // fclose stands left of && so that the file is closed even when the header failed. Its result
  // counts too, as buffered data may only reach the disk here.
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  return ok;
}

bool WritePngFrame(const std::string& path, const std::uint8_t* bottomUpRgb, int width, int height,
                   PngCompression compression, std::string* reason) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (compression == PngCompression::Fast) image.flags |= PNG_IMAGE_FLAG_FAST;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // A negative stride hands libpng the rows bottom-up, as GL read them.
  png_int_32 stride = -static_cast<png_int_32>(width * 3);
  // Compressed in memory, then written as one file that replaces whatever
  // regular file was there only once it is whole.
  png_alloc_size_t size = 0;
  std::vector<std::uint8_t> encoded;
  if (png_image_write_to_memory(&image, nullptr, &size, 0, bottomUpRgb, stride, nullptr) != 0) {
    encoded.resize(size);
    if (png_image_write_to_memory(&image, encoded.data(), &size, 0, bottomUpRgb, stride, nullptr) == 0) size = 0;
  }
  png_image_free(&image);
  if (size == 0) {
    if (reason != nullptr) *reason = "the picture could not be compressed";
    return false;
  }
  std::string why;
  if (!host::WriteFileAtomically(path, encoded.data(), size, &why)) {
    if (reason != nullptr) *reason = why;
    return false;
  }
  return true;
}

// Creates no file and starts no process; that waits for Open, which can report an error.
std::unique_ptr<CaptureSink> MakeFfmpegSink(const std::string& ffmpeg, const std::string& file, int width,
                                            int height, unsigned fpsNumerator, unsigned fpsDenominator,
                                            std::uint32_t audioRate) {
  return std::make_unique<FfmpegSink>(ffmpeg, file, width, height, fpsNumerator, fpsDenominator, audioRate);
}

std::unique_ptr<CaptureSink> MakePngWavSink(const std::string& folder, std::uint32_t audioRate) {
  return std::make_unique<PngWavSink>(folder, audioRate);
}
