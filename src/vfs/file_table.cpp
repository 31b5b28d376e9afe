// The table of open files: 128 entries, handle h naming entry h - 1. Each
// entry keeps its own stream on the host file together with the file's
// extent inside it (base, size), so every read and seek is bounded by the
// file itself, whether it is a plain file or an archive entry.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "vfs/archive.h"
#include "vfs/host_file.h"
#include "vfs/xfile.h"

namespace {

struct XF_File {
  std::FILE* stream;       // null = entry free
  std::uint32_t base;      // offset of the file's first byte in the host file
  std::uint32_t size;      // bytes
  std::uint32_t position;  // 0..size, relative to base
};

XF_File files[XF_MaxOpenFiles];

XF_File* EntryOf(int handle) {
  if (handle < 1 || handle > XF_MaxOpenFiles) return nullptr;
  XF_File* file = &files[handle - 1];
  return file->stream ? file : nullptr;
}

int LowestFreeEntry() {
  for (int i = 0; i < XF_MaxOpenFiles; ++i) {
    if (!files[i].stream) return i;
  }
  return -1;
}

bool SeekStream(const XF_File& file, std::uint32_t position) {
  return fseeko(file.stream, static_cast<off_t>(file.base) + position, SEEK_SET) == 0;
}

// Resolves "a\b\name" through the archive a(.vtl), its nested archive b and
// its entry name, and opens that entry into `file`.
bool OpenThroughArchives(const char* path, XF_File* file) {
  char components[XF_MaxPath];
  if (std::strlen(path) >= XF_MaxPath) return false;
  std::strcpy(components, path);

  XF_Archive* archive = nullptr;
  char* component = components;
  for (char* separator; (separator = std::strchr(component, '\\')) != nullptr; component = separator + 1) {
    *separator = '\0';
    archive = XF_Mount(archive, component);
    if (!archive) return false;
  }
  if (!archive) return false;  // no backslash: nothing to look up in

  const XF_DirEntry* entry = XF_FindEntry(archive, component);
  if (!entry || !XDA_EntryFits(*entry, archive->size)) return false;

  HostFile host = OpenHostFile(archive->hostPath, XF_MaxPath - 1);
  if (!host.stream) return false;
  const std::uint64_t base = std::uint64_t{archive->start} + entry->offset;
  if (base + entry->size > host.size) {  // the host file shrank since mounting
    std::fclose(host.stream);
    return false;
  }
  *file = XF_File{host.stream, static_cast<std::uint32_t>(base), entry->size, 0};
  if (!SeekStream(*file, 0)) {
    std::fclose(host.stream);
    *file = XF_File{};
    return false;
  }
  return true;
}

}  // namespace

int XF_OpenPath(const char* path) {
  if (!path) return 0;
  const int index = LowestFreeEntry();
  if (index < 0) return 0;
  XF_File* file = &files[index];

  HostFile host = OpenHostFile(path, XF_MaxPath - 1);
  if (host.stream) {
    if (host.size > UINT32_MAX) {  // sizes are 32-bit; such a file cannot be served whole
      std::fclose(host.stream);
      return 0;
    }
    *file = XF_File{host.stream, 0, static_cast<std::uint32_t>(host.size), 0};
    return index + 1;
  }
  if (!OpenThroughArchives(path, file)) return 0;
  return index + 1;
}

bool XF_Close(int handle) {
  XF_File* file = EntryOf(handle);
  if (!file) return false;
  std::fclose(file->stream);
  *file = XF_File{};
  return true;
}

bool XF_Read(void* destination, unsigned count, int handle) {
  XF_File* file = EntryOf(handle);
  if (!file || count == 0 || !destination) return false;
  if (std::uint64_t{file->position} + count > file->size) return false;
  if (std::fread(destination, 1, count, file->stream) == count) {
    file->position += count;
    return true;
  }
  if (!SeekStream(*file, file->position)) std::fputs("XF_Read Error: Could not re-seek\n", stderr);
  return false;
}

bool XF_Seek(int handle, unsigned offset) {
  XF_File* file = EntryOf(handle);
  if (!file || offset > file->size) return false;
  if (!SeekStream(*file, offset)) return false;
  file->position = offset;
  return true;
}

bool XF_SeekFromEnd(int handle, int back) {
  XF_File* file = EntryOf(handle);
  if (!file) return false;
  const std::int64_t position = std::int64_t{file->size} - back;
  if (position < 0 || position > file->size) return false;
  if (!SeekStream(*file, static_cast<std::uint32_t>(position))) return false;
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
