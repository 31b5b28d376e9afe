// Mounts the input as res.vtl and reads through it: nested paths, every byte,
// seeks from both ends. The input's last line, when it has one, is also
// tried as a path, so the fuzzer can find names inside the archive.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "vfs/xfile.h"

namespace {

void ReadEverything(int handle) {
  char buffer[4096];
  while (XF_Read(buffer, sizeof buffer, handle)) {
  }
  while (XF_ReadByte(handle) != -1) {
  }
  XF_SeekFromEnd(handle, 1);
  XF_ReadByte(handle);
  XF_Seek(handle, 0);
  XF_Read(buffer, 16, handle);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/archive-fuzz-XXXXXX";
  if (!mkdtemp(pattern) || chdir(pattern) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* out = std::fopen("res.vtl", "wb");
  if (!out) std::abort();
  std::fwrite(data, 1, size, out);
  std::fclose(out);

  XF_SetSearchPath("res");
  std::string tail(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = tail.rfind('\n');
  tail = newline == std::string::npos ? std::string() : tail.substr(newline + 1);
  const std::string names[] = {"a", "sub\\a", "sub\\sub\\a", "b\\c\\d\\e", tail};
  for (const std::string& name : names) {
    const int handle = XF_Open(name.c_str());
    if (handle) {
      ReadEverything(handle);
      XF_Close(handle);
    }
  }
  XF_Shutdown();
  return 0;
}
