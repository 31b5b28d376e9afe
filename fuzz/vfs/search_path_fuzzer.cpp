// Arbitrary search paths and names (split at the first NUL of the input)
// against a small fixed tree of plain files and archives.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "vfs/xfile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/search-fuzz-XXXXXX";
  if (!mkdtemp(pattern) || chdir(pattern) != 0) std::abort();
  if (std::system("mkdir -p res/Sub data && echo plain > res/a.txt && echo sub > res/Sub/b.txt && echo d > data/c") != 0) {
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string list = input.substr(0, split);
  const std::string name = split == std::string::npos ? std::string("a.txt") : input.substr(split + 1);
  if (XF_SetSearchPath(list.c_str())) {
    const int handle = XF_Open(name.c_str());
    if (handle) {
      char byte;
      while (XF_Read(&byte, 1, handle)) {
      }
      XF_Close(handle);
    }
  }
  XF_Shutdown();
  return 0;
}
