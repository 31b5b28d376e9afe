#include "vfs/archive.h"

#include <cstring>
#include <memory>
#include <new>

#include "vfs/host_file.h"

namespace {

XF_Archive rootRecord;  // only its child list is used
XF_Archive records[XF_MaxArchives];
int recordsUsed = 0;

bool EqualIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    const char la = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a + 32) : *a;
    const char lb = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b + 32) : *b;
    if (la != lb) return false;
  }
  return *a == *b;
}

struct StreamCloser {
  void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using Stream = std::unique_ptr<std::FILE, StreamCloser>;

// Reads the header and directory of the archive at `start` in `stream` into
// `record`. False for a short or malformed archive; `record` then owns nothing.
bool ReadArchive(std::FILE* stream, std::uint32_t start, std::uint64_t extent, XF_Archive* record) {
  if (extent < XDA_HeaderSize || extent > UINT32_MAX) return false;
  if (std::fread(record->header, 1, XDA_HeaderSize, stream) != XDA_HeaderSize) return false;
  XDA_Header header;
  if (!XDA_DecodeHeader(record->header, &header)) return false;
  if (!XDA_DirectoryFits(header, extent)) return false;

  std::unique_ptr<XF_DirEntry[]> directory;
  if (header.entryCount != 0) {
    // The count has been checked against the extent, so this allocation is
    // never larger than the archive itself.
    std::unique_ptr<std::uint8_t[]> raw(new (std::nothrow) std::uint8_t[std::size_t{header.entryCount} * XDA_EntrySize]);
    directory.reset(new (std::nothrow) XF_DirEntry[header.entryCount]);
    if (!raw || !directory) return false;
    if (fseeko(stream, static_cast<off_t>(start) + header.directoryOffset, SEEK_SET) != 0) return false;
    if (std::fread(raw.get(), XDA_EntrySize, header.entryCount, stream) != header.entryCount) return false;
    for (std::uint32_t i = 0; i < header.entryCount; ++i) {
      XDA_DecodeEntry(raw.get() + std::size_t{i} * XDA_EntrySize, &directory[i]);
    }
  }
  record->start = start;
  record->size = static_cast<std::uint32_t>(extent);
  record->entryCount = header.entryCount;
  record->directory = directory.release();
  return true;
}

// A root-level archive is named by its full path: the current directory, a
// backslash and the file name. A name that is already an absolute host path
// (a rootpath such as /srv/show/data) stands for itself.
XF_Archive* MountRoot(const char* workName) {
  char fullName[XF_MaxPath];
  int length;
  if (workName[0] == '/') {
    length = std::snprintf(fullName, sizeof fullName, "%s", workName);
  } else {
    char currentDirectory[XF_MaxPath];
    if (!GetHostCurrentDirectory(currentDirectory, sizeof currentDirectory)) return nullptr;
    length = std::snprintf(fullName, sizeof fullName, "%s\\%s", currentDirectory, workName);
  }
  if (length < 0 || length >= XF_MaxPath) return nullptr;

  if (XF_Archive* mounted = XF_FindMounted(nullptr, fullName)) return mounted;
  if (recordsUsed >= XF_MaxArchives) return nullptr;

  HostFile host = OpenHostFile(workName, XF_MaxPath - 1);
  if (!host.stream) return nullptr;
  Stream stream(host.stream);
  XF_Archive* record = &records[recordsUsed];
  *record = XF_Archive{};
  if (!ReadArchive(stream.get(), 0, host.size, record)) return nullptr;

  std::memcpy(record->name, fullName, std::size_t(length) + 1);
  record->hostPath = record->name;
  record->nextSibling = rootRecord.firstChild;
  rootRecord.firstChild = record;
  ++recordsUsed;
  return record;
}

XF_Archive* MountNested(XF_Archive* parent, const char* workName) {
  if (XF_Archive* mounted = XF_FindMounted(parent, workName)) return mounted;
  const XF_DirEntry* entry = XF_FindEntry(parent, workName);
  if (!entry || !(entry->flags & XDA_FlagArchive)) return nullptr;
  if (!XDA_EntryFits(*entry, parent->size)) return nullptr;
  if (recordsUsed >= XF_MaxArchives) return nullptr;

  HostFile host = OpenHostFile(parent->hostPath, XF_MaxPath - 1);
  if (!host.stream) return nullptr;
  Stream stream(host.stream);
  const std::uint64_t start = std::uint64_t{parent->start} + entry->offset;
  if (start + entry->size > host.size) return nullptr;
  if (fseeko(stream.get(), static_cast<off_t>(start), SEEK_SET) != 0) return nullptr;

  XF_Archive* record = &records[recordsUsed];
  *record = XF_Archive{};
  if (!ReadArchive(stream.get(), static_cast<std::uint32_t>(start), entry->size, record)) return nullptr;

  std::strcpy(record->name, workName);  // fits: the caller checked its length
  record->hostPath = parent->hostPath;
  record->nextSibling = parent->firstChild;
  parent->firstChild = record;
  ++recordsUsed;
  return record;
}

}  // namespace

XF_Archive* XF_Mount(XF_Archive* parent, const char* component) {
  if (!component || std::strlen(component) >= XF_MaxPath) return nullptr;
  char workName[XF_MaxPath];
  std::strcpy(workName, component);
  if (!parent) {
    if (!XF_AddDefaultExt(workName, XF_DefaultArchiveExtension)) return nullptr;
    return MountRoot(workName);
  }
  return MountNested(parent, workName);
}

const XF_DirEntry* XF_FindEntry(const XF_Archive* archive, const char* name) {
  if (!archive || !name) return nullptr;
  for (std::uint32_t i = 0; i < archive->entryCount; ++i) {
    const XF_DirEntry& entry = archive->directory[i];
    if (XDA_EntryNameIsValid(entry) && EqualIgnoringCase(entry.name, name)) return &entry;
  }
  return nullptr;
}

XF_Archive* XF_FindMounted(XF_Archive* parent, const char* name) {
  if (!name) return nullptr;
  for (XF_Archive* child = (parent ? parent : &rootRecord)->firstChild; child; child = child->nextSibling) {
    if (EqualIgnoringCase(child->name, name)) return child;
  }
  return nullptr;
}

bool XF_AddDefaultExt(char* name, const char* extension) {
  if (std::strchr(name, '.')) return true;
  const std::size_t length = std::strlen(name);
  if (length + 1 + std::strlen(extension) >= XF_MaxPath) return false;
  name[length] = '.';
  std::strcpy(name + length + 1, extension);
  return true;
}

int XF_MountedCount() { return recordsUsed; }

void XF_UnmountAll() {
  for (int i = 0; i < recordsUsed; ++i) delete[] records[i].directory;
  for (XF_Archive& record : records) record = XF_Archive{};
  rootRecord = XF_Archive{};
  recordsUsed = 0;
}
