#pragma once
// The packed music file ("filter.pfarc"), shared by the music player and the
// pfarc tool. All numbers are little-endian.
//
//    0  6  magic "PFARC1", no terminator
//    6  4  unpacked size U: bytes of the module
//   10  4  packed size P: bytes of the payload
//   14  P  payload: the module as a zlib stream (RFC 1950), every byte then
//          XOR-ed with PackedModuleKey
//   14+P   anything further is ignored
//
// The sizes come from the file, so they are checked before anything is
// allocated or inflated: P must lie inside the file, U must be reachable by
// inflating P bytes (deflate never expands a byte to more than 1032 bytes),
// and U must not pass PackedModuleMaxUnpackedSize. The ratio alone lets a
// 255 KB file claim 256 MiB of zeros; the limit stops such a file before it
// costs any memory. A header that fails these checks is invalid data
// (E_INVALIDARG), never a large allocation.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "services/result_code.h"

constexpr char PackedModuleMagic[6] = {'P', 'F', 'A', 'R', 'C', '1'};
constexpr std::uint32_t PackedModuleHeaderSize = 14;

// The scrambling key shared by writer and reader. Changing it makes every
// existing packed file unreadable.
constexpr std::uint8_t PackedModuleKey = 0xA7;

// Deflate's best case: a 258-byte match coded in two bits.
constexpr std::uint64_t DeflateMaxRatio = 1032;

// The largest module a packed file may hold. Tracker modules keep their
// samples at 8 or 16 bits and a few tens of kilohertz, so even sample-heavy
// songs stay within a few tens of megabytes, and the show's own is under one
// megabyte. 64 MiB is well above any of them and bounds what a hostile
// header can make the player allocate (the module, then the library's copy).
constexpr std::uint32_t PackedModuleMaxUnpackedSize = 64u << 20;

struct PackedModuleHeader {
  std::uint32_t unpackedSize;  // U, bytes
  std::uint32_t packedSize;    // P, bytes
};

// Reads the two sizes from the 8 bytes after the magic.
PackedModuleHeader DecodePackedSizes(const std::uint8_t sizes[8]);

// S_OK when a header with these sizes can describe a well-formed file with
// `payloadBytesInFile` bytes after the header; E_INVALIDARG when P is 0 or
// beyond the file's end, or U is more than P bytes could ever inflate to or
// more than PackedModuleMaxUnpackedSize. On E_INVALIDARG `why`, when not
// null, receives which of these it is, in a few words.
ResultCode CheckPackedSizes(const PackedModuleHeader& header, std::uint64_t payloadBytesInFile,
                            std::string* why = nullptr);

// XORs every byte with the key; applying it twice restores the bytes.
void ScramblePayload(std::uint8_t* bytes, std::size_t count);

// Unscrambles `payload` in place and inflates it into `module`, which holds
// exactly `unpackedSize` bytes. S_OK only when the zlib stream is intact and
// yields exactly that many bytes; otherwise E_INVALIDARG (`module` contents
// are then unspecified, the payload stays unscrambled), with zlib's reason in
// `why` when it is not null.
ResultCode UnscrambleAndInflate(std::uint8_t* payload, std::uint32_t packedSize,
                                std::uint8_t* module, std::uint32_t unpackedSize, std::string* why = nullptr);

// Builds a whole packed file from module bytes. E_INVALIDARG for a module
// larger than PackedModuleMaxUnpackedSize (the player would refuse it), E_OUTOFMEMORY when zlib cannot
// allocate; `file` is left empty on failure.
ResultCode PackModule(const std::uint8_t* module, std::size_t size, std::vector<std::uint8_t>* file);

// Restores the module from a whole packed file held in memory, with the
// same checks as the music player. E_INVALIDARG for any malformed file,
// E_OUTOFMEMORY when a buffer cannot be had; `module` is left empty on
// failure. `header`, when not null, receives the sizes once they are read.
ResultCode UnpackModule(const std::uint8_t* file, std::size_t size, std::vector<std::uint8_t>* module,
                        PackedModuleHeader* header = nullptr);
