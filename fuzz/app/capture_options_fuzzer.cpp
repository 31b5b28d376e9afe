// The offline-run option values: the input, split at its first NUL, is an
// -fps value and a -frames list.
#include <cstdint>
#include <string>
#include <vector>

#include "app/capture_options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string fps = input.substr(0, split);
  const std::string frames = split == std::string::npos ? std::string() : input.substr(split + 1);
  unsigned numerator = 0, denominator = 0;
  ParseFps(fps.c_str(), &numerator, &denominator);
  std::vector<FrameRequest> requests;
  ParseFrameList(frames.c_str(), &requests);
  return 0;
}
