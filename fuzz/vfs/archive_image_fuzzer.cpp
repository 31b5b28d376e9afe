// The archive tool's whole-image reader: parse, and when that succeeds,
// judge the names and rebuild the image from the tree it made.
#include <cstdint>
#include <string>
#include <vector>

#include "archive_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes image(data, data + size);
  std::vector<ArchiveNode> tree;
  std::string error;
  if (ParseArchiveImage(image, &tree, &error)) {
    FindNameFaults(tree, "archive");
    Bytes rebuilt;
    BuildArchiveImage(tree, &rebuilt, &error);
  }
  return 0;
}
