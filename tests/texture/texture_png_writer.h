#pragma once
// Builds small PNG files in memory for the texture tests, and the byte-level
// damage the hostile-file cases need.
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

struct PngPicture {
  int width = 1, height = 1;
  int colourType = 2;  // PNG_COLOR_TYPE_*
  int bitDepth = 8;
  bool interlaced = false;
  double fileGamma = 0.0;  // 0: no gAMA chunk
  Bytes samples;           // rows as stored in the file (packed, big-endian 16-bit)
  Bytes palette;           // RGB triples
  Bytes transparency;      // tRNS bytes as stored in the file
};

Bytes WritePng(const PngPicture& picture);

// An 8-bit picture whose pixels are given as `channels` bytes each.
PngPicture Picture8(int width, int height, int colourType, const Bytes& samples);

// Offset of the first chunk with the given type, or npos.
std::size_t FindChunk(const Bytes& png, const char type[4]);

// Rewrites the CRC of the chunk starting at `offset` to match its contents.
void FixChunkCrc(Bytes* png, std::size_t offset);

void PutBigEndian32(Bytes* bytes, std::size_t offset, std::uint32_t value);

// Writes bytes to a file; false on failure.
bool WriteFile(const std::string& path, const Bytes& bytes);
