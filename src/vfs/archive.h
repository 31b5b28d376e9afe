#pragma once
// Archives: one host file holding many data files behind a directory, and
// possibly further archives ("res\sub\logo.png" = archive file res.vtl,
// nested archive entry "sub", entry logo.png).
//
// Archives are mounted on first use and stay mounted until XF_Shutdown (in
// the show: until the process ends). A mounted archive keeps its header and
// directory in memory. At most 256 archives, root-level and nested together,
// can be mounted. A root-level archive keeps its host file open while it is
// mounted, and its nested archives and every file opened from any of them
// read through that one descriptor with positioned reads, so none of them
// moves another's position. Every offset, count and size read from an
// archive is checked against the archive's real extent before use; a bad
// archive simply does not mount (null), and a bad entry is not found.
//
// Names are matched ignoring ASCII letter case, in directory order, and the
// first match wins: an archive holding "logo.png" twice, or "logo.png" and
// "LOGO.PNG", serves the first of them and never the others. The archive
// tool's `verify` names such entries, since a folder could not hold them.
#include <cstdint>

#include "vfs/xda_format.h"
#include "vfs/xfile.h"

constexpr int XF_MaxArchives = 256;
constexpr const char* XF_DefaultArchiveExtension = "vtl";

struct XF_Archive {
  char name[XF_PathBytes];   // root level: "<current directory>\<file name>"; nested: the entry name
  std::uint32_t start;       // offset of the archive's first byte in its host file
  std::uint8_t header[XDA_HeaderSize];  // as read
  XF_DirEntry* directory;    // owned; null when the count is 0
  XF_Archive* firstChild;    // most recently mounted archive nested in this one
  XF_Archive* nextSibling;   // next archive with the same parent
  std::uint32_t size;        // the archive's extent in bytes: its host file's size, or its entry's size
  std::uint32_t entryCount;  // entries in `directory`
  std::uint32_t* nameKeys;   // owned; a hash of each entry's name folded to lower case, to skip
                             // most comparisons in the linear search
  int hostDescriptor;        // the open host file; owned by root-level records, shared by nested ones
};

// The mounted archive for one path component (parent null = root level),
// mounting it when needed; null on any failure.
XF_Archive* XF_Mount(XF_Archive* parent, const char* component);

// The first directory entry whose name matches ignoring case, or null.
// Entries whose name has no terminator never match.
const XF_DirEntry* XF_FindEntry(const XF_Archive* archive, const char* name);

// The first mounted child of `parent` (null = root level), newest first,
// whose name matches ignoring case, or null.
XF_Archive* XF_FindMounted(XF_Archive* parent, const char* name);

// Appends "." and `extension` when the file name part of `name` (after its
// last '/') has no '.', so that a folder with a dot in a host path
// ("/srv/my.show/data") still gets the extension; false (name unchanged) when
// the result would not fit in XF_MaxPath characters.
bool XF_AddDefaultExt(char* name, const char* extension);

// How many archive records are in use.
int XF_MountedCount();

// Forgets every mounted archive and closes their host files (see
// XF_Shutdown); no file opened from an archive may still be open.
void XF_UnmountAll();
