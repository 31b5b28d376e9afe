// Feeds arbitrary text to the score reader and, when it is accepted, to the
// arranger and the module writer (without synthesising samples, which would
// only slow the search down).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "arranger.h"
#include "score.h"
#include "xm_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  soundtrack::Score score;
  std::string error;
  if (!soundtrack::ReadScore(text, "fuzz", score, error)) return 0;
  soundtrack::XmModule module;
  if (!soundtrack::ArrangePatterns(score, module, error)) return 0;
  std::vector<std::uint8_t> bytes;
  soundtrack::WriteXm(module, bytes, error);
  return 0;
}
