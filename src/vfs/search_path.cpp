// The search path: directory entries one after the other, each ended by a
// NUL, the list ended by an extra NUL. XF_Open tries "<entry>\<name>" for each
// entry in order and stops at the first empty entry after the first, so a
// rootpath value ending in ';' hides "res" and everything after it.
#include <cstdio>
#include <cstring>
#include <string>

#include "services/options.h"
#include "vfs/archive.h"
#include "vfs/host_file.h"
#include "vfs/xfile.h"

namespace {

char searchPath[XF_SearchPathBytes] = "res\0";
bool searchPathUsable = true;  // false after a rootpath that did not fit: nothing is found
char programRes[XF_PathBytes] = "";    // "<program folder>/res", or empty
char installedRes[XF_PathBytes] = "";  // "<program folder>/../share/grelbit/res", or empty

// "<folder>/<tail>" into `out` in host folder form, or empty when it would
// leave no room for its archive's ".vtl" or for "\<name>" of a short name in
// a candidate path: a folder too deep to use is left out, never cut short.
void ProgramFolderEntry(const char* folder, const char* tail, char* out) {
  constexpr int kRoom = 5;  // ".vtl" and the terminator, or '\' and a 3-character name
  const std::size_t length = std::strlen(folder);
  const char* separator = folder[length - 1] == '/' || folder[length - 1] == '\\' ? "" : "/";
  const int written = std::snprintf(out, XF_PathBytes, "%s%s%s", folder, separator, tail);
  if (written < 0 || written + kRoom >= XF_PathBytes || XF_PathLength(out) + kRoom >= XF_MaxPath) {
    out[0] = '\0';
    return;
  }
  MakeHostFolderForm(out);
}

}  // namespace

bool XF_SetSearchPath(const char* list) {
  if (!list) return false;
  const std::size_t length = std::strlen(list);
  if (length + 2 > sizeof searchPath) return false;
  std::memcpy(searchPath, list, length);
  searchPath[length] = '\0';
  searchPath[length + 1] = '\0';
  for (std::size_t i = 0; i < length; ++i) {
    if (searchPath[i] == ';') searchPath[i] = '\0';
  }
  for (char* entry = searchPath; entry < searchPath + length; entry += std::strlen(entry) + 1) {
    MakeHostFolderForm(entry);
  }
  searchPathUsable = true;
  return true;
}

bool XF_Init() {
  char text[XF_PathBytes] = "";
  const int index = FindOption("rootpath", 1);
  if (index != 0) {
    const char* value = GetOptionArg(index + 1);
    const int length = std::snprintf(text, sizeof text, "%s;res", value ? value : "");
    if (length < 0 || length >= XF_PathBytes || !XF_PathFits(text)) {
      // Searching "res" alone would silently ignore the directory asked for.
      searchPathUsable = false;
      return false;
    }
  } else {
    std::strcpy(text, "res");
  }
  // The program's own data comes last: its "res", then the data folder of an
  // installed tree. The list then holds up to three path buffers, which the
  // search-path buffer is sized for.
  char list[XF_SearchPathBytes - 1];
  int used = std::snprintf(list, sizeof list, "%s", text);
  const char* const programEntries[] = {programRes, installedRes};
  for (const char* entry : programEntries) {
    if (entry[0] != '\0') used += std::snprintf(list + used, sizeof list - used, ";%s", entry);
  }
  return XF_SetSearchPath(list);
}

bool XF_SetProgramFolder(const char* folder) {
  programRes[0] = '\0';
  installedRes[0] = '\0';
  if (folder == nullptr || folder[0] == '\0') return true;
  if (std::strchr(folder, ';') != nullptr) return false;
  ProgramFolderEntry(folder, "res", programRes);
  // An installed show keeps its program in <prefix>/bin and res.vtl in
  // <prefix>/share/grelbit; the entry names "res" in that folder, so the
  // archive tried there is res.vtl and plain files are res/<name>.
  ProgramFolderEntry(folder, "../share/grelbit/res", installedRes);
  return programRes[0] != '\0';
}

const char* XF_SearchPathEntry(int index) {
  if (!searchPathUsable || index < 0) return nullptr;
  const char* entry = searchPath;
  for (int i = 0; i < index; ++i) {
    entry += std::strlen(entry) + 1;
    if (entry[0] == '\0') return nullptr;
  }
  return entry;
}

void XF_DescribeSearch(const char* name, char* text, int size) {
  if (text == nullptr || size < 1) return;
  if (name == nullptr) name = "";
  std::string description;
  if (!searchPathUsable) {
    description = std::string("'") + name + "' was not looked for: the search path did not fit";
  } else {
    description = std::string("'") + name + "' was looked for in:";
    for (int i = 0; const char* entry = XF_SearchPathEntry(i); ++i) {
      description += i == 0 ? " " : ", ";
      if (entry[0] == '\0') {
        description += "the current folder";
        continue;
      }
      description += HostDisplayForm(entry);
      // A folder deep enough that the name no longer fits after it is
      // passed over, never cut short: say so where it happens.
      if (XF_PathLength(entry) + 1 + XF_PathLength(name) >= XF_MaxPath) {
        description += " (too deep: the path would pass " + std::to_string(XF_MaxPath - 1) + " characters)";
      }
    }
    description += " (each as a folder and as an archive)";
  }
  // Cut short to fit, at the start of a character: never half of one.
  std::size_t length = description.size();
  if (length >= static_cast<std::size_t>(size)) {
    length = static_cast<std::size_t>(size) - 1;
    while (length > 0 && (static_cast<unsigned char>(description[length]) & 0xC0) == 0x80) --length;
  }
  std::memcpy(text, description.data(), length);
  text[length] = '\0';
}

bool XF_AnySearchPlaceExists() {
  for (int i = 0; const char* entry = XF_SearchPathEntry(i); ++i) {
    if (entry[0] == '\0' || HostPathExists(entry)) return true;
    // The archive a candidate path goes through first is named by the
    // entry's text before its first '\' (the steps into nested archives).
    char archive[XF_PathBytes];
    const int length = std::snprintf(archive, sizeof archive, "%.*s", static_cast<int>(std::strcspn(entry, "\\")),
                                     entry);
    if (length >= 0 && length < XF_PathBytes && XF_AddDefaultExt(archive, XF_DefaultArchiveExtension) &&
        HostPathExists(archive)) {
      return true;
    }
  }
  return false;
}

int XF_Open(const char* name) {
  if (!name || !searchPathUsable) return 0;
  char candidate[XF_PathBytes];
  for (const char* entry = searchPath;; entry += std::strlen(entry) + 1) {
    if (entry != searchPath && entry[0] == '\0') break;
    const int length = entry[0] == '\0' ? std::snprintf(candidate, sizeof candidate, "%s", name)
                                        : std::snprintf(candidate, sizeof candidate, "%s\\%s", entry, name);
    if (length < 0 || length >= XF_PathBytes || !XF_PathFits(candidate)) continue;  // never a shortened path
    if (const int handle = XF_OpenPath(candidate)) return handle;
  }
  return 0;
}
