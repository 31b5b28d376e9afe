#include "app/capture_output.h"

#include <png.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/host.h"

namespace {

void PutLE(std::uint8_t* at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::string Reason(const std::string& what, const std::string& path) {
  return what + " '" + path + "': " + std::strerror(errno);
}

std::string Extension(const std::string& file) {
  std::size_t slash = file.find_last_of("/\\");
  std::size_t dot = file.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return file.substr(dot);
}

class FfmpegSink : public CaptureSink {
 public:
  FfmpegSink(std::string ffmpeg, std::string file, int width, int height, unsigned num, unsigned den,
             std::uint32_t rate)
      : ffmpeg_(std::move(ffmpeg)), file_(std::move(file)), width_(width), height_(height), num_(num), den_(den),
        rate_(rate) {
    std::string ext = Extension(file_);
    video_ = file_ + ".video" + (ext.empty() ? ".mkv" : ext);
    audio_ = file_ + ".audio.wav";
  }
  ~FfmpegSink() override { Abort(); }

  bool Open(std::string* error) override {
    // Fail early, and plainly, when the destination cannot be written.
    std::FILE* probe = host::OpenFile(file_, "wb");
    if (probe == nullptr) {
      *error = Reason("cannot write", file_);
      return false;
    }
    std::fclose(probe);
    host::RemoveFile(file_);
    if (!wav_.Open(audio_, rate_, 2)) {
      *error = Reason("cannot write", audio_);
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
    return true;
  }

  bool WriteAudio(const std::int16_t* samples, std::uint32_t frames, std::string* error) override {
    if (!wav_.Write(samples, static_cast<std::size_t>(frames) * 2)) {
      *error = Reason("cannot write", audio_);
      return false;
    }
    return true;
  }

  bool Finish(std::string* error) override {
    int status = encoder_.Wait();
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
    std::string ext = Extension(file_);
    if (ext == ".mp4" || ext == ".mov" || ext == ".m4v") {
      // AAC at 48 kHz, the rate of video; the index at the front of the file
      // (faststart), so that a player or a site can start before the end.
      args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k", "-ar", "48000", "-movflags", "+faststart"});
    }
    args.push_back(file_);
    host::ChildProcess muxer;
    status = muxer.Start(args, false) ? muxer.Wait() : -1;
    if (status != 0) {
      *error = "muxing video and sound with " + ffmpeg_ + " failed (exit status " + std::to_string(status) + ")";
      Abort();
      return false;
    }
    host::RemoveFile(video_);
    host::RemoveFile(audio_);
    done_ = true;
    return true;
  }

  void Abort() override {
    encoder_.Wait();
    if (!done_) {
      wav_.Close();
      host::RemoveFile(video_);
      host::RemoveFile(audio_);
      host::RemoveFile(file_);
    }
  }

  std::string Where() const override { return file_; }

 private:
  std::string ffmpeg_, file_, video_, audio_;
  int width_, height_;
  unsigned num_, den_;
  std::uint32_t rate_;
  WavWriter wav_;
  host::ChildProcess encoder_;
  std::vector<std::uint8_t> frame_;  // one frame, top row first
  bool done_ = false;
};

class PngWavSink : public CaptureSink {
 public:
  PngWavSink(std::string folder, std::uint32_t rate) : folder_(std::move(folder)), rate_(rate) {}
  ~PngWavSink() override { wav_.Close(); }

  bool Open(std::string* error) override {
    if (!host::IsDirectory(folder_) && !host::MakeDirectory(folder_)) {
      *error = Reason("cannot make the folder", folder_);
      return false;
    }
    if (!wav_.Open(folder_ + "/audio.wav", rate_, 2)) {
      *error = Reason("cannot write", folder_ + "/audio.wav");
      return false;
    }
    return true;
  }

  bool WriteFrame(const std::uint8_t* rgb, int width, int height, std::uint64_t index,
                  std::string* error) override {
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%06llu.png", static_cast<unsigned long long>(index));
    std::string path = folder_ + name;
    if (!WritePngFrame(path, rgb, width, height, PngCompression::Fast)) {
      *error = Reason("cannot write", path);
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
    if (!wav_.Close()) {
      *error = Reason("cannot write", folder_ + "/audio.wav");
      return false;
    }
    return true;
  }

  // The frames stay: a folder of PNG files is no finished-looking video, and
  // they show how far the capture came.
  void Abort() override { wav_.Close(); }

  std::string Where() const override { return folder_ + "/ (frame_NNNNNN.png, audio.wav)"; }

 private:
  std::string folder_;
  std::uint32_t rate_;
  WavWriter wav_;
};

}  // namespace

std::vector<std::string> VideoCodecArguments(const std::string& file) {
  std::string ext = Extension(file);
  if (ext == ".mp4" || ext == ".m4v" || ext == ".mkv" || ext == ".mov" || ext.empty()) {
    // What video sites take as it is: H.264 High profile in 4:2:0 at a
    // constant quality (CRF 18 is close to transparent, so a site's own
    // re-encode starts from a clean picture), BT.709 colours converted
    // and labelled as such so that players do not shift them. The
    // superfast preset keeps the encoder beside the drawing on two cores
    // (two thirds of veryfast's time for a fifth more bytes).
    return {"-vf", "scale=out_color_matrix=bt709:out_range=tv", "-c:v", "libx264",
            "-preset", "superfast", "-crf", "18", "-profile:v", "high", "-pix_fmt", "yuv420p",
            "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
            "-color_range", "tv"};
  }
  return {};
}

WavWriter::~WavWriter() { Close(); }

bool WavWriter::Open(const std::string& path, std::uint32_t rate, int channels) {
  Close();
  file_ = host::OpenFile(path, "wb");
  if (file_ == nullptr) return false;
  rate_ = rate;
  channels_ = channels;
  samples_ = 0;
  std::uint8_t header[44] = {0};
  return std::fwrite(header, 1, sizeof header, file_) == sizeof header;
}

bool WavWriter::Write(const std::int16_t* samples, std::size_t count) {
  if (file_ == nullptr) return false;
  std::vector<std::uint8_t> bytes(count * 2);
  for (std::size_t i = 0; i < count; ++i) PutLE(&bytes[i * 2], static_cast<std::uint16_t>(samples[i]), 2);
  samples_ += count;
  return std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
}

bool WavWriter::Close() {
  if (file_ == nullptr) return true;
  std::uint64_t dataBytes = samples_ * 2;
  if (dataBytes > 0xFFFFFFFFu - 36) dataBytes = 0xFFFFFFFFu - 36;  // the format's limit
  std::uint8_t header[44];
  std::memcpy(header, "RIFF", 4);
  PutLE(header + 4, static_cast<std::uint32_t>(36 + dataBytes), 4);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  PutLE(header + 16, 16, 4);
  PutLE(header + 20, 1, 2);  // PCM
  PutLE(header + 22, static_cast<std::uint32_t>(channels_), 2);
  PutLE(header + 24, rate_, 4);
  PutLE(header + 28, rate_ * static_cast<std::uint32_t>(channels_) * 2, 4);
  PutLE(header + 32, static_cast<std::uint32_t>(channels_) * 2, 2);
  PutLE(header + 34, 16, 2);
  std::memcpy(header + 36, "data", 4);
  PutLE(header + 40, static_cast<std::uint32_t>(dataBytes), 4);
  bool ok = std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(header, 1, sizeof header, file_) == sizeof header;
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  return ok;
}

bool WritePngFrame(const std::string& path, const std::uint8_t* bottomUpRgb, int width, int height,
                   PngCompression compression) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (compression == PngCompression::Fast) image.flags |= PNG_IMAGE_FLAG_FAST;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // A negative stride hands libpng the rows bottom-up, as GL read them.
  png_int_32 stride = -static_cast<png_int_32>(width * 3);
  std::FILE* file = host::OpenFile(path, "wb");
  if (file == nullptr) return false;
  int ok = png_image_write_to_stdio(&image, file, 0, bottomUpRgb, stride, nullptr);
  png_image_free(&image);
  if (std::fclose(file) != 0) ok = 0;
  if (ok == 0) host::RemoveFile(path);
  return ok != 0;
}

std::unique_ptr<CaptureSink> MakeFfmpegSink(const std::string& ffmpeg, const std::string& file, int width,
                                            int height, unsigned fpsNumerator, unsigned fpsDenominator,
                                            std::uint32_t audioRate) {
  return std::make_unique<FfmpegSink>(ffmpeg, file, width, height, fpsNumerator, fpsDenominator, audioRate);
}

std::unique_ptr<CaptureSink> MakePngWavSink(const std::string& folder, std::uint32_t audioRate) {
  return std::make_unique<PngWavSink>(folder, audioRate);
}
