#include "engine/packed_module.h"

#include <zlib.h>

#include <cstring>
#include <limits>
#include <new>

#include "vfs/little_endian.h"

PackedModuleHeader DecodePackedSizes(const std::uint8_t sizes[8]) {
  return PackedModuleHeader{ReadLittleEndian32(sizes), ReadLittleEndian32(sizes + 4)};
}

ResultCode CheckPackedSizes(const PackedModuleHeader& header, std::uint64_t payloadBytesInFile) {
  if (header.packedSize == 0 || header.packedSize > payloadBytesInFile) return E_INVALIDARG;
  if (header.unpackedSize > PackedModuleMaxUnpackedSize) return E_INVALIDARG;
  if (header.unpackedSize > DeflateMaxRatio * header.packedSize) return E_INVALIDARG;
  return S_OK;
}

void ScramblePayload(std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) bytes[i] ^= PackedModuleKey;
}

ResultCode UnscrambleAndInflate(std::uint8_t* payload, std::uint32_t packedSize, std::uint8_t* module,
                                std::uint32_t unpackedSize) {
  ScramblePayload(payload, packedSize);
  // uncompress fails with Z_BUF_ERROR when the stream holds more than U
  // bytes and reports the shorter length when it holds fewer.
  uLongf produced = unpackedSize;
  int status = uncompress(module, &produced, payload, packedSize);
  if (status != Z_OK || produced != unpackedSize) return E_INVALIDARG;
  return S_OK;
}

ResultCode PackModule(const std::uint8_t* module, std::size_t size, std::vector<std::uint8_t>* file) {
  file->clear();
  if (size > PackedModuleMaxUnpackedSize) return E_INVALIDARG;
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
  if (status != Z_OK || packed > std::numeric_limits<std::uint32_t>::max()) return E_INVALIDARG;
  std::memcpy(out.data(), PackedModuleMagic, sizeof PackedModuleMagic);
  WriteLittleEndian32(out.data() + 6, static_cast<std::uint32_t>(size));
  WriteLittleEndian32(out.data() + 10, static_cast<std::uint32_t>(packed));
  ScramblePayload(out.data() + PackedModuleHeaderSize, packed);
  out.resize(PackedModuleHeaderSize + packed);
  file->swap(out);
  return S_OK;
}

ResultCode UnpackModule(const std::uint8_t* file, std::size_t size, std::vector<std::uint8_t>* module,
                        PackedModuleHeader* header) {
  module->clear();
  if (size < PackedModuleHeaderSize || std::memcmp(file, PackedModuleMagic, sizeof PackedModuleMagic) != 0)
    return E_INVALIDARG;
  PackedModuleHeader sizes = DecodePackedSizes(file + 6);
  if (header) *header = sizes;
  ResultCode checked = CheckPackedSizes(sizes, size - PackedModuleHeaderSize);
  if (Failed(checked)) return checked;
  std::vector<std::uint8_t> payload;
  std::vector<std::uint8_t> restored;
  try {
    payload.assign(file + PackedModuleHeaderSize, file + PackedModuleHeaderSize + sizes.packedSize);
    // Never zero-sized, so data() is a real buffer even for U = 0.
    restored.resize(sizes.unpackedSize == 0 ? 1 : sizes.unpackedSize);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  ResultCode inflated = UnscrambleAndInflate(payload.data(), sizes.packedSize, restored.data(), sizes.unpackedSize);
  if (Failed(inflated)) return inflated;
  restored.resize(sizes.unpackedSize);
  module->swap(restored);
  return S_OK;
}
