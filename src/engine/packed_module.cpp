/*
 * Converts between a module and its packed file form, in both directions. PackModule compresses,
 * writes the header and scrambles the payload; UnpackModule checks the header, then unscrambles
 * and inflates a copy of the payload. The size check and the inflating step are separate functions
 * because the music player calls them directly on data it reads piece by piece. The order matters
 * on the reading side: sizes are checked before any buffer is sized from them.
 */
#include "engine/packed_module.h"

#include <zlib.h>

#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "vfs/little_endian.h"

PackedModuleHeader DecodePackedSizes(const std::uint8_t sizes[8]) {
  return PackedModuleHeader{ReadLittleEndian32(sizes), ReadLittleEndian32(sizes + 4)};
}

ResultCode CheckPackedSizes(const PackedModuleHeader& header, std::uint64_t payloadBytesInFile, std::string* why) {
  const std::string packed = std::to_string(header.packedSize), unpacked = std::to_string(header.unpackedSize);
  std::string problem;
  // The tests run in order and only the first problem is reported. A payload that ends before the
  // file does passes.
  if (header.packedSize == 0) {
    problem = "its header gives a payload of 0 bytes";
  } else if (header.packedSize > payloadBytesInFile) {
    problem = "truncated: its header gives a payload of " + packed + " bytes, and only " +
              std::to_string(payloadBytesInFile) + " follow the header";
  } else if (header.unpackedSize > PackedModuleMaxUnpackedSize) {
    problem = "its header gives a module of " + unpacked + " bytes, more than the " +
              std::to_string(PackedModuleMaxUnpackedSize >> 20) + " MiB a module may have";
  } else if (header.unpackedSize > DeflateMaxRatio * header.packedSize) {
    // DeflateMaxRatio is 64 bits wide, so the product in the test cannot wrap: P = 5,000,000 gives
    // 5,160,000,000, which is past 32 bits. P = 10 allows a module of up to 10,320 bytes.
    problem = "its header gives a module of " + unpacked + " bytes, more than " + packed +
              " packed bytes can inflate to";
  }
  if (problem.empty()) return S_OK;
  if (why != nullptr) *why = problem;
  return E_INVALIDARG;
}

void ScramblePayload(std::uint8_t* bytes, std::size_t count) {
  // XOR with one key is its own inverse: 0x78 becomes 0xDF, and 0xDF becomes 0x78 again.
  for (std::size_t i = 0; i < count; ++i) bytes[i] ^= PackedModuleKey;
}

ResultCode UnscrambleAndInflate(std::uint8_t* payload, std::uint32_t packedSize, std::uint8_t* module,
                                std::uint32_t unpackedSize, std::string* why) {
  // This changes the caller's buffer, so a second call on the same payload would scramble it again
  // and fail.
  ScramblePayload(payload, packedSize);
  // uncompress fails with Z_BUF_ERROR when the stream holds more than U
  // bytes or ends before its end mark, and reports the shorter length when
  // it holds fewer.
  uLongf produced = unpackedSize;
  // `produced` goes in as the room in `module` and comes out as the length written.
  int status = uncompress(module, &produced, payload, packedSize);
  // Z_OK alone is not enough: with U = 100, a sound stream of 90 bytes also ends in Z_OK, but with
  // `produced` at 90.
  if (status == Z_OK && produced == unpackedSize) return S_OK;
  if (why != nullptr) {
    if (status == Z_OK) {
      *why = "the payload inflates to " + std::to_string(produced) + " bytes, not the " +
             std::to_string(unpackedSize) + " its header gives";
    } else if (status == Z_BUF_ERROR) {
      *why = "the payload is cut short or holds more than the " + std::to_string(unpackedSize) +
             " bytes its header gives";
    } else if (status == Z_DATA_ERROR) {
      *why = "the payload is damaged (zlib: invalid compressed data)";
    } else {
      *why = std::string("the payload does not inflate (zlib: ") + zError(status) + ")";
    }
  }
  return E_INVALIDARG;
}

ResultCode PackModule(const std::uint8_t* module, std::size_t size, std::vector<std::uint8_t>* file) {
  // Cleared first and filled only by the final swap, so each error return leaves it empty.
  file->clear();
  if (size > PackedModuleMaxUnpackedSize) return E_INVALIDARG;
  // The worst-case compressed size, so compress2 has room even for data that does not shrink.
  uLong bound = compressBound(static_cast<uLong>(size));
  std::vector<std::uint8_t> out;
  try {
    out.resize(PackedModuleHeaderSize + bound);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  uLongf packed = bound;
  int status = compress2(out.data() + PackedModuleHeaderSize, &packed, module, static_cast<uLong>(size),
                         Z_BEST_COMPRESSION);
  if (status == Z_MEM_ERROR) return E_OUTOFMEMORY;
  // P is stored in 32 bits, so a longer stream could not be described by the header.
  if (status != Z_OK || packed > std::numeric_limits<std::uint32_t>::max()) return E_INVALIDARG;
  std::memcpy(out.data(), PackedModuleMagic, sizeof PackedModuleMagic);
  WriteLittleEndian32(out.data() + 6, static_cast<std::uint32_t>(size));
  WriteLittleEndian32(out.data() + 10, static_cast<std::uint32_t>(packed));
  // Only the payload is scrambled; magic and sizes stay readable as they are.
  ScramblePayload(out.data() + PackedModuleHeaderSize, packed);
  // Drops the unused part of the bound: a stream of 400 bytes leaves a file of 414.
  out.resize(PackedModuleHeaderSize + packed);
  file->swap(out);
  return S_OK;
}

ResultCode UnpackModule(const std::uint8_t* file, std::size_t size, std::vector<std::uint8_t>* module,
                        PackedModuleHeader* header) {
  module->clear();
  // The length test comes first, so memcmp and the size fields stay inside the buffer and the
  // subtraction below cannot wrap.
  if (size < PackedModuleHeaderSize || std::memcmp(file, PackedModuleMagic, sizeof PackedModuleMagic) != 0)
    return E_INVALIDARG;
  PackedModuleHeader sizes = DecodePackedSizes(file + 6);
  // Set before the check, so a caller sees the sizes even of a refused header.
  if (header) *header = sizes;
  ResultCode checked = CheckPackedSizes(sizes, size - PackedModuleHeaderSize);
  if (Failed(checked)) return checked;
  std::vector<std::uint8_t> payload;
  std::vector<std::uint8_t> restored;
  try {
    // Unscrambling works in place and `file` is const, so it needs a copy.
    payload.assign(file + PackedModuleHeaderSize, file + PackedModuleHeaderSize + sizes.packedSize);
    // Never zero-sized, so data() is a real buffer even for U = 0.
    restored.resize(sizes.unpackedSize == 0 ? 1 : sizes.unpackedSize);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  ResultCode inflated = UnscrambleAndInflate(payload.data(), sizes.packedSize, restored.data(), sizes.unpackedSize);
  if (Failed(inflated)) return inflated;
  // Only matters for U = 0, where it removes the placeholder byte.
  restored.resize(sizes.unpackedSize);
  module->swap(restored);
  return S_OK;
}
