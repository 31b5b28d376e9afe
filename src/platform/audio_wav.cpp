/*
 * Streams 16-bit stereo samples into a WAV file whose length is not known until the end. Open
 * writes a header with zero sizes, Write appends samples and counts frames, and Close goes back to
 * fill in the sizes. The first error sets failed_, after which Write refuses and Close returns
 * false without touching the header.
 */
#include "platform/audio_wav.h"

#include <vector>

namespace {

constexpr std::uint32_t kHeaderBytes = 44;
constexpr std::uint32_t kBytesPerFrame = 4;  // two 16-bit channels
// The size field after RIFF holds the data size plus 36, and that sum must still fit in 32 bits.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - (kHeaderBytes - 8);

// Low byte first whatever the host: 0x1234 is stored as 0x34, 0x12.
void Put16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void MakeHeader(std::uint8_t header[kHeaderBytes], std::uint32_t rate, std::uint32_t dataBytes) {
  const char tags[][5] = {"RIFF", "WAVE", "fmt ", "data"};
  const int tagAt[] = {0, 8, 12, 36};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) header[tagAt[i] + j] = static_cast<std::uint8_t>(tags[i][j]);
  Put32(header + 4, dataBytes == 0 ? 0 : dataBytes + kHeaderBytes - 8);
  Put32(header + 16, 16);
  Put16(header + 20, 1);
  Put16(header + 22, 2);
  Put32(header + 24, rate);
  Put32(header + 28, rate * kBytesPerFrame);
  Put16(header + 32, kBytesPerFrame);
  Put16(header + 34, 16);
  Put32(header + 40, dataBytes);
}

}  // namespace

// The result of Close is lost here, so a caller that must know whether the file is complete calls
// Close itself.
AudioWavWriter::~AudioWavWriter() {
  if (file_) Close();
}

bool AudioWavWriter::Open(const char* path, std::uint32_t rate) {
  if (file_ || !path) return false;
  file_ = std::fopen(path, "wb");
  if (!file_) return false;
  rate_ = rate;
  frames_ = 0;
  failed_ = false;
  std::uint8_t header[kHeaderBytes];
  MakeHeader(header, rate, 0);
  if (std::fwrite(header, 1, kHeaderBytes, file_) != kHeaderBytes) failed_ = true;
  return true;
}

bool AudioWavWriter::Write(const std::int16_t* samples, std::uint32_t frames) {
  if (!file_ || failed_) return false;
  if ((frames_ + frames) * kBytesPerFrame > kMaxDataBytes) {
    failed_ = true;
    return false;
  }
  // Little-endian on every host.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(frames) * kBytesPerFrame);
  for (std::size_t i = 0; i < 2 * static_cast<std::size_t>(frames); ++i)
    Put16(bytes.data() + 2 * i, static_cast<std::uint16_t>(samples[i]));
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    failed_ = true;
    return false;
  }
  frames_ += frames;
  return true;
}

bool AudioWavWriter::Close() {
  if (!file_) return false;
  bool ok = !failed_;
  if (ok) {
    std::uint8_t header[kHeaderBytes];
    MakeHeader(header, rate_, static_cast<std::uint32_t>(frames_ * kBytesPerFrame));
    // Flushing first brings out write errors still held in the buffer, before the header claims
    // the full size.
    ok = std::fflush(file_) == 0 && std::fseek(file_, 0, SEEK_SET) == 0 &&
         std::fwrite(header, 1, kHeaderBytes, file_) == kHeaderBytes;
  }
  // fclose stands first so that it runs even after a failure.
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  return ok;
}
