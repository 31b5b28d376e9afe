// The search path: directory entries one after the other, each ended by a
// NUL, the list ended by an extra NUL. XF_Open tries "<entry>\<name>" for each
// entry in order and stops at the first empty entry after the first, so a
// rootpath value ending in ';' hides "res".
#include <cstdio>
#include <cstring>

#include "services/options.h"
#include "vfs/host_file.h"
#include "vfs/xfile.h"

namespace {

char searchPath[XF_SearchPathBytes] = "res\0";
bool searchPathUsable = true;  // false after a rootpath that did not fit: nothing is found
char programRes[XF_MaxPath] = "";  // "<program folder>/res", or empty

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
  char text[XF_MaxPath] = "";
  const unsigned char index = FindOption("rootpath", 1);
  if (index != 0) {
    const char* value = GetOptionArg(static_cast<unsigned char>(index + 1));
    const int length = std::snprintf(text, sizeof text, "%s;res", value ? value : "");
    if (length < 0 || length >= XF_MaxPath) {
      // Searching "res" alone would silently ignore the directory asked for.
      searchPathUsable = false;
      return false;
    }
  } else {
    std::strcpy(text, "res");
  }
  if (programRes[0] == '\0') return XF_SetSearchPath(text);
  // The program's own data comes last; the list then holds up to two path
  // buffers, which the search-path buffer is sized for.
  char list[XF_SearchPathBytes - 1];
  std::snprintf(list, sizeof list, "%s;%s", text, programRes);
  return XF_SetSearchPath(list);
}

void XF_SetProgramFolder(const char* folder) {
  programRes[0] = '\0';
  if (folder == nullptr || folder[0] == '\0' || std::strchr(folder, ';') != nullptr) return;
  const std::size_t length = std::strlen(folder);
  const char* separator = folder[length - 1] == '/' || folder[length - 1] == '\\' ? "" : "/";
  const int written = std::snprintf(programRes, sizeof programRes, "%s%sres", folder, separator);
  MakeHostFolderForm(programRes);
  // Room is left for "\<name>" after it; a folder too deep to use is ignored.
  if (written < 0 || written + 2 >= XF_MaxPath) programRes[0] = '\0';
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
  int used = std::snprintf(text, static_cast<std::size_t>(size), "'%s' was looked for in:", name ? name : "");
  if (!searchPathUsable) {
    std::snprintf(text, static_cast<std::size_t>(size), "'%s' was not looked for: the search path did not fit",
                  name ? name : "");
    return;
  }
  for (int i = 0; const char* entry = XF_SearchPathEntry(i); ++i) {
    if (used < 0 || used >= size) return;
    used += std::snprintf(text + used, static_cast<std::size_t>(size - used), "%s %s", i == 0 ? "" : ",",
                          entry[0] == '\0' ? "the current folder" : entry);
  }
  if (used >= 0 && used < size) {
    std::snprintf(text + used, static_cast<std::size_t>(size - used), " (each as a folder and as an archive)");
  }
}

int XF_Open(const char* name) {
  if (!name || !searchPathUsable) return 0;
  char candidate[XF_MaxPath];
  for (const char* entry = searchPath;; entry += std::strlen(entry) + 1) {
    if (entry != searchPath && entry[0] == '\0') break;
    const int length = entry[0] == '\0' ? std::snprintf(candidate, sizeof candidate, "%s", name)
                                        : std::snprintf(candidate, sizeof candidate, "%s\\%s", entry, name);
    if (length < 0 || length >= XF_MaxPath) continue;  // never open a shortened path
    if (const int handle = XF_OpenPath(candidate)) return handle;
  }
  return 0;
}
