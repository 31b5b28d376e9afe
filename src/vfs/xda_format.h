#pragma once
// The archive file format ("XDA "), shared by the file system and the
// archive tool. All numbers are little-endian; offsets count from the
// archive's first byte, which for a nested archive is its entry's offset
// inside the enclosing archive.
//
//   header, 32 bytes at offset 0
//     0  4  magic "XDA " (0x58 0x44 0x41 0x20)
//     4  1  version major, must be 1
//     5  1  version minor, must be 0
//     6  4  not interpreted (written as 0)
//    10  4  directory offset
//    14  4  number of directory entries
//    18 14  not interpreted (written as 0)
//   directory: entry count x 64-byte records at the directory offset
//     0 44  name, NUL-terminated inside the field (at most 43 characters)
//    44  4  data offset
//    48  4  data size
//    52  1  flags: bit 0 = the data is itself an archive
//    53 11  not interpreted (written as 0)
//
// The directory offset and count sit at 10 and 14, off 4-byte boundaries,
// so they are decoded byte by byte rather than through a packed struct.
#include <cstddef>
#include <cstdint>

constexpr std::uint32_t XDA_HeaderSize = 32;
constexpr std::uint32_t XDA_EntrySize = 64;
constexpr std::uint32_t XDA_NameSize = 44;
constexpr std::uint8_t XDA_Magic[4] = {'X', 'D', 'A', ' '};
constexpr std::uint8_t XDA_VersionMajor = 1;
constexpr std::uint8_t XDA_VersionMinor = 0;
constexpr std::uint8_t XDA_FlagArchive = 0x01;

struct XF_DirEntry {
  char name[XDA_NameSize];  // NUL-terminated when valid; see XDA_EntryNameIsValid
  std::uint32_t offset;     // from the archive's first byte
  std::uint32_t size;       // bytes
  std::uint8_t flags;       // bit 0: nested archive
};

struct XDA_Header {
  std::uint32_t directoryOffset;
  std::uint32_t entryCount;
};

// Decodes a 32-byte header. False for a wrong magic or version.
bool XDA_DecodeHeader(const std::uint8_t* bytes, XDA_Header* header);
void XDA_EncodeHeader(const XDA_Header& header, std::uint8_t* bytes);

void XDA_DecodeEntry(const std::uint8_t* bytes, XF_DirEntry* entry);
void XDA_EncodeEntry(const XF_DirEntry& entry, std::uint8_t* bytes);

// True when the directory of `header` lies wholly inside an archive of
// `archiveSize` bytes (computed without overflow).
bool XDA_DirectoryFits(const XDA_Header& header, std::uint64_t archiveSize);

// True when the name field holds a NUL within its 44 bytes.
bool XDA_EntryNameIsValid(const XF_DirEntry& entry);

// True when the entry's data lies wholly inside an archive of `archiveSize`
// bytes. A nested archive must also start after its parent's header, so it is
// strictly smaller than the parent and can never be the parent itself.
bool XDA_EntryFits(const XF_DirEntry& entry, std::uint64_t archiveSize);
