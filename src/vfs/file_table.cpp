// The table of open files: 128 entries, handle h naming entry h - 1. Each
// entry reads its host file with positioned reads inside its own extent
// (base, size), so every read and seek is bounded by the file itself, whether
// it is a plain file or an archive entry, and entries sharing one archive's
// descriptor never disturb each other.
//
// Small reads (chunk headers, names read byte by byte) are served from a
// read-ahead buffer of the entry's own; large reads go straight into the
// caller's memory.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "vfs/archive.h"
#include "vfs/host_file.h"
#include "vfs/xfile.h"

namespace {

constexpr std::uint32_t ReadAheadBytes = 4096;

struct XF_File {
  int descriptor = -1;          // -1 = entry free
  bool ownsDescriptor = false;  // plain files own theirs; archive entries share their archive's
  std::uint32_t base = 0;       // offset of the file's first byte in the host file
  std::uint32_t size = 0;       // bytes
  std::uint32_t position = 0;   // 0..size, relative to base
  std::unique_ptr<std::uint8_t[]> readAhead;  // allocated on the first small read
  std::uint32_t readAheadStart = 0;           // file position of readAhead[0]
  std::uint32_t readAheadLength = 0;          // valid bytes in readAhead
};

XF_File files[XF_MaxOpenFiles];

XF_File* EntryOf(int handle) {
  if (handle < 1 || handle > XF_MaxOpenFiles) return nullptr;
  XF_File* file = &files[handle - 1];
  return file->descriptor >= 0 ? file : nullptr;
}

int LowestFreeEntry() {
  for (int i = 0; i < XF_MaxOpenFiles; ++i) {
    if (files[i].descriptor < 0) return i;
  }
  return -1;
}

void Occupy(XF_File* file, int descriptor, bool owns, std::uint32_t base, std::uint32_t size) {
  file->descriptor = descriptor;
  file->ownsDescriptor = owns;
  file->base = base;
  file->size = size;
  file->position = 0;
  file->readAheadLength = 0;
}

// Resolves "a\b\name" through the archive a(.vtl), its nested archive b and
// its entry name, and opens that entry into `file`.
bool OpenThroughArchives(const char* path, XF_File* file) {
  char components[XF_PathBytes];
  if (!XF_PathFits(path)) return false;
  std::strcpy(components, path);

  XF_Archive* archive = nullptr;
  char* component = components;
  for (char* separator; (separator = std::strchr(component, '\\')) != nullptr; component = separator + 1) {
    *separator = '\0';
    archive = XF_Mount(archive, component);
    if (!archive) return false;
  }
  if (!archive) return false;  // no backslash: nothing to look up in

  // The entry must fit in its archive, which was checked to fit in its host
  // file: reads can never reach another entry's bytes.
  const XF_DirEntry* entry = XF_FindEntry(archive, component);
  if (!entry || !XDA_EntryFits(*entry, archive->size)) return false;
  Occupy(file, archive->hostDescriptor, false, archive->start + entry->offset, entry->size);
  return true;
}

bool ReadAt(const XF_File& file, void* destination, std::uint32_t count, std::uint32_t position) {
  return ReadHostFile(file.descriptor, destination, count, std::uint64_t{file.base} + position);
}

// Serves a small read from the read-ahead buffer, refilling it at the
// position when the bytes are not all there.
bool ReadThroughBuffer(XF_File* file, void* destination, std::uint32_t count) {
  const std::uint64_t end = std::uint64_t{file->position} + count;
  const bool buffered = file->position >= file->readAheadStart &&
                        end <= std::uint64_t{file->readAheadStart} + file->readAheadLength;
  if (!buffered) {
    if (!file->readAhead) {
      file->readAhead.reset(new (std::nothrow) std::uint8_t[ReadAheadBytes]);
      if (!file->readAhead) return ReadAt(*file, destination, count, file->position);
    }
    const std::uint32_t length = std::min(ReadAheadBytes, file->size - file->position);
    file->readAheadLength = 0;
    if (!ReadAt(*file, file->readAhead.get(), length, file->position)) return false;
    file->readAheadStart = file->position;
    file->readAheadLength = length;
  }
  std::memcpy(destination, file->readAhead.get() + (file->position - file->readAheadStart), count);
  return true;
}

}  // namespace

int XF_OpenPath(const char* path) {
  if (!path) return 0;
  const int index = LowestFreeEntry();
  if (index < 0) return 0;
  XF_File* file = &files[index];

  HostFile host = OpenHostFile(path, XF_MaxPath - 1);
  if (host.descriptor >= 0) {
    if (host.size > UINT32_MAX) {  // sizes are 32-bit; such a file cannot be served whole
      CloseHostFile(host.descriptor);
      return 0;
    }
    Occupy(file, host.descriptor, true, 0, static_cast<std::uint32_t>(host.size));
    return index + 1;
  }
  if (!OpenThroughArchives(path, file)) return 0;
  return index + 1;
}

bool XF_Close(int handle) {
  XF_File* file = EntryOf(handle);
  if (!file) return false;
  if (file->ownsDescriptor) CloseHostFile(file->descriptor);
  file->descriptor = -1;
  file->ownsDescriptor = false;
  file->readAheadLength = 0;
  return true;
}

bool XF_Read(void* destination, unsigned count, int handle) {
  XF_File* file = EntryOf(handle);
  if (!file || count == 0 || !destination) return false;
  if (std::uint64_t{file->position} + count > file->size) return false;
  const bool read = count < ReadAheadBytes ? ReadThroughBuffer(file, destination, count)
                                           : ReadAt(*file, destination, count, file->position);
  // A failed read (the host file shrank, or an I/O error) leaves the
  // position where it was.
  if (!read) return false;
  file->position += count;
  return true;
}

bool XF_Seek(int handle, unsigned offset) {
  XF_File* file = EntryOf(handle);
  if (!file || offset > file->size) return false;
  file->position = offset;
  return true;
}

bool XF_SeekFromEnd(int handle, int back) {
  XF_File* file = EntryOf(handle);
  if (!file) return false;
  const std::int64_t position = std::int64_t{file->size} - back;
  if (position < 0 || position > file->size) return false;
  file->position = static_cast<std::uint32_t>(position);
  return true;
}

int XF_Tell(int handle) {
  const XF_File* file = EntryOf(handle);
  return file ? static_cast<int>(file->position) : 0;
}

int XF_ReadByte(int handle) {
  if (handle == 0) return -1;
  std::int8_t byte;
  if (!XF_Read(&byte, 1, handle)) return -1;
  return byte;
}

void XF_Shutdown() {
  for (int handle = 1; handle <= XF_MaxOpenFiles; ++handle) XF_Close(handle);
  XF_UnmountAll();
}
