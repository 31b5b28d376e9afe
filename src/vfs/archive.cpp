#include "vfs/archive.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "services/ascii_case.h"
#include "vfs/host_file.h"
#include "vfs/xfile.h"

namespace {

XF_Archive rootRecord;  // only its child list is used
XF_Archive records[XF_MaxArchives];
int recordsUsed = 0;

// FNV-1a over the name folded to lower case, at most one name field long.
std::uint32_t NameKey(const char* name) {
  std::uint32_t key = 2166136261u;
  for (std::size_t i = 0; i < XDA_NameSize && name[i]; ++i) {
    key = (key ^ static_cast<std::uint8_t>(AsciiLower(name[i]))) * 16777619u;
  }
  return key;
}

// Reads the header and directory of the archive at `start` in the host file
// into `record`. False for a short or malformed archive; `record` then owns
// nothing.
bool ReadArchive(int descriptor, std::uint32_t start, std::uint64_t extent, XF_Archive* record,
                 const char** why = nullptr) {
  const char* unused = nullptr;
  if (why == nullptr) why = &unused;
  if (extent == 0) return *why = "is empty", false;
  if (extent < XDA_HeaderSize) return *why = "is shorter than an archive's 32-byte header", false;
  if (extent > UINT32_MAX) return *why = "is larger than an archive can be (4 GiB)", false;
  if (!ReadHostFile(descriptor, record->header, XDA_HeaderSize, start)) return *why = "cannot be read", false;
  XDA_Header header;
  if (!XDA_DecodeHeader(record->header, &header)) return *why = "is no archive (wrong magic or version)", false;
  if (!XDA_DirectoryFits(header, extent)) return *why = "is cut short: its directory lies beyond its end", false;

  std::unique_ptr<XF_DirEntry[]> directory;
  std::unique_ptr<std::uint32_t[]> keys;
  if (header.entryCount != 0) {
    // The count has been checked against the extent, so this allocation is
    // never larger than the archive itself.
    std::unique_ptr<std::uint8_t[]> raw(new (std::nothrow) std::uint8_t[std::size_t{header.entryCount} * XDA_EntrySize]);
    directory.reset(new (std::nothrow) XF_DirEntry[header.entryCount]);
    keys.reset(new (std::nothrow) std::uint32_t[header.entryCount]);
    if (!raw || !directory || !keys) return *why = "does not fit in memory", false;
    if (!ReadHostFile(descriptor, raw.get(), std::size_t{header.entryCount} * XDA_EntrySize,
                      std::uint64_t{start} + header.directoryOffset)) {
      return *why = "cannot be read", false;
    }
    for (std::uint32_t i = 0; i < header.entryCount; ++i) {
      XDA_DecodeEntry(raw.get() + std::size_t{i} * XDA_EntrySize, &directory[i]);
      keys[i] = NameKey(directory[i].name);
    }
  }
  record->start = start;
  record->size = static_cast<std::uint32_t>(extent);
  record->entryCount = header.entryCount;
  record->directory = directory.release();
  record->nameKeys = keys.release();
  return true;
}

void (*problemReporter)(const char* text) = nullptr;
std::vector<std::string> reportedProblems;

// Once per archive file and reason: a damaged archive is looked in for every
// file, and one line says what is wrong with it and what that means. The
// file is known by its full name (`fullName`, either separator), so that the
// same file reached twice ("res" in the current folder, which is also the
// program's) is one line.
void ReportProblem(const char* path, const char* fullName, const std::string& why,
                   const char* consequence = "no file is read from it") {
  if (problemReporter == nullptr || why.empty()) return;
  std::string key = std::string(fullName) + '\n' + why;
  for (char& c : key) {
    if (c == '\\') c = '/';
  }
  for (const std::string& seen : reportedProblems) {
    if (seen == key) return;
  }
  reportedProblems.push_back(key);
  const std::string text = "the data archive '" + HostDisplayForm(path) + "' " + why + ": " + consequence;
  problemReporter(text.c_str());
}

// A root-level archive is named by its full path: the current directory, a
// backslash and the file name. A name that is already an absolute host path
// (a rootpath such as /srv/show/data or C:/show/data) stands for itself.
XF_Archive* MountRoot(const char* workName) {
  char fullName[XF_PathBytes];
  int length;
  if (IsAbsoluteHostPath(workName)) {
    length = std::snprintf(fullName, sizeof fullName, "%s", workName);
  } else {
    char currentDirectory[XF_PathBytes];
    if (!GetHostCurrentDirectory(currentDirectory, sizeof currentDirectory)) return nullptr;
    length = std::snprintf(fullName, sizeof fullName, "%s\\%s", currentDirectory, workName);
  }
  if (length < 0 || length >= XF_PathBytes || !XF_PathFits(fullName)) return nullptr;

  if (XF_Archive* mounted = XF_FindMounted(nullptr, fullName)) return mounted;
  if (recordsUsed >= XF_MaxArchives) return nullptr;

  HostFile host = OpenHostFile(workName, XF_MaxPath - 1);
  if (host.descriptor < 0) {
    if (const char* why = HostFileProblem(workName)) ReportProblem(workName, fullName, why);
    return nullptr;
  }
  XF_Archive* record = &records[recordsUsed];
  *record = XF_Archive{};
  const char* why = nullptr;
  if (!ReadArchive(host.descriptor, 0, host.size, record, &why)) {
    CloseHostFile(host.descriptor);
    ReportProblem(workName, fullName, why);
    return nullptr;
  }

  // A file cut short after its directory (an interrupted copy or download)
  // still serves the entries it holds whole; the others are not found, and
  // one line says why.
  std::uint32_t outside = 0;
  for (std::uint32_t i = 0; i < record->entryCount; ++i) {
    if (!XDA_EntryFits(record->directory[i], record->size)) ++outside;
  }
  if (outside != 0) {
    ReportProblem(workName, fullName,
                  "is cut short or damaged: " + std::to_string(outside) + " of its " +
                      std::to_string(record->entryCount) + (outside == 1 ? " entries lies" : " entries lie") +
                      " beyond its " + std::to_string(record->size) + " bytes",
                  outside == 1 ? "that one is not found" : "those are not found");
  }

  std::memcpy(record->name, fullName, std::size_t(length) + 1);
  record->hostDescriptor = host.descriptor;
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

  // The entry fits in its parent, and the parent in the host file.
  const std::uint64_t start = std::uint64_t{parent->start} + entry->offset;
  XF_Archive* record = &records[recordsUsed];
  *record = XF_Archive{};
  if (!ReadArchive(parent->hostDescriptor, static_cast<std::uint32_t>(start), entry->size, record)) return nullptr;

  std::strcpy(record->name, workName);  // fits: the caller checked its length
  record->hostDescriptor = parent->hostDescriptor;
  record->nextSibling = parent->firstChild;
  parent->firstChild = record;
  ++recordsUsed;
  return record;
}

}  // namespace

XF_Archive* XF_Mount(XF_Archive* parent, const char* component) {
  if (!XF_PathFits(component)) return nullptr;
  char workName[XF_PathBytes];
  std::strcpy(workName, component);
  if (!parent) {
    if (!XF_AddDefaultExt(workName, XF_DefaultArchiveExtension)) return nullptr;
    return MountRoot(workName);
  }
  return MountNested(parent, workName);
}

const XF_DirEntry* XF_FindEntry(const XF_Archive* archive, const char* name) {
  if (!archive || !name) return nullptr;
  const std::uint32_t key = NameKey(name);
  for (std::uint32_t i = 0; i < archive->entryCount; ++i) {
    if (archive->nameKeys[i] != key) continue;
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
  const char* slash = std::strrchr(name, '/');
  if (std::strchr(slash != nullptr ? slash + 1 : name, '.')) return true;
  const std::size_t length = std::strlen(name);
  if (length + 1 + std::strlen(extension) >= XF_PathBytes ||
      XF_PathLength(name) + 1 + XF_PathLength(extension) >= XF_MaxPath) {
    return false;
  }
  name[length] = '.';
  std::strcpy(name + length + 1, extension);
  return true;
}

int XF_MountedCount() { return recordsUsed; }

void XF_UnmountAll() {
  for (XF_Archive* root = rootRecord.firstChild; root; root = root->nextSibling) CloseHostFile(root->hostDescriptor);
  for (int i = 0; i < recordsUsed; ++i) {
    delete[] records[i].directory;
    delete[] records[i].nameKeys;
  }
  for (XF_Archive& record : records) record = XF_Archive{};
  rootRecord = XF_Archive{};
  recordsUsed = 0;
}

void XF_SetProblemReporter(void (*report)(const char* text)) {
  problemReporter = report;
  reportedProblems.clear();
}
