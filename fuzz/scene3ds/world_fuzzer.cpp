// The first byte's low seven bits choose the library flags and the rest is a
// 3DS file, so every update path runs on whatever the world pass accepted.
#include <cstdint>
#include <vector>

#include "scene_fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SceneFuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::vector<std::uint8_t> bytes(data + 1, data + size);
  LoadAndAnimate(bytes, data[0] & 0x7F);
  return 0;
}
