/*
 * Converts the archive's header and directory records between stored bytes and plain structs, and
 * checks decoded numbers against the archive's size. The decoders copy offsets, sizes and names
 * unjudged, so the three checks at the end take decoded structs and belong before those numbers
 * are used to reach data. Both encoders clear the whole record first, which is what makes the
 * uninterpreted bytes 0.
 */
#include "vfs/xda_format.h"

#include <cstring>

#include "vfs/little_endian.h"

bool XDA_DecodeHeader(const std::uint8_t* bytes, XDA_Header* header) {
  if (std::memcmp(bytes, XDA_Magic, sizeof XDA_Magic) != 0) return false;
  if (bytes[4] != XDA_VersionMajor || bytes[5] != XDA_VersionMinor) return false;
  // Reached only after magic and version match, so a refused header leaves the caller's struct
  // untouched.
  header->directoryOffset = ReadLittleEndian32(bytes + 10);
  header->entryCount = ReadLittleEndian32(bytes + 14);
  return true;
}

void XDA_EncodeHeader(const XDA_Header& header, std::uint8_t* bytes) {
  std::memset(bytes, 0, XDA_HeaderSize);
  std::memcpy(bytes, XDA_Magic, sizeof XDA_Magic);
  bytes[4] = XDA_VersionMajor;
  bytes[5] = XDA_VersionMinor;
  WriteLittleEndian32(bytes + 10, header.directoryOffset);
  WriteLittleEndian32(bytes + 14, header.entryCount);
}

void XDA_DecodeEntry(const std::uint8_t* bytes, XF_DirEntry* entry) {
  std::memcpy(entry->name, bytes, XDA_NameSize);
  entry->offset = ReadLittleEndian32(bytes + 44);
  entry->size = ReadLittleEndian32(bytes + 48);
  entry->flags = bytes[52];
}

void XDA_EncodeEntry(const XF_DirEntry& entry, std::uint8_t* bytes) {
  std::memset(bytes, 0, XDA_EntrySize);
  std::memcpy(bytes, entry.name, XDA_NameSize);
  WriteLittleEndian32(bytes + 44, entry.offset);
  WriteLittleEndian32(bytes + 48, entry.size);
  bytes[52] = entry.flags;
}

bool XDA_DirectoryFits(const XDA_Header& header, std::uint64_t archiveSize) {
  // Widened before multiplying: 0x04000000 entries of 64 bytes are 2^32, which 32 bits would wrap
  // to 0.
  const std::uint64_t end = std::uint64_t{header.directoryOffset} +
                            std::uint64_t{header.entryCount} * XDA_EntrySize;
  return end <= archiveSize;
}

bool XDA_EntryNameIsValid(const XF_DirEntry& entry) {
  return std::memchr(entry.name, '\0', XDA_NameSize) != nullptr;
}

bool XDA_EntryFits(const XF_DirEntry& entry, std::uint64_t archiveSize) {
  // Summed in 64 bits: offset 0xFFFFFFF0 plus size 0x20 gives 0x100000010, not 0x10.
  if (std::uint64_t{entry.offset} + entry.size > archiveSize) return false;
  if ((entry.flags & XDA_FlagArchive) && entry.offset < XDA_HeaderSize) return false;
  return true;
}
