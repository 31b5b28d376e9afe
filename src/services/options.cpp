/*
 * Finds command-line options by a linear search through the stored argument vector. Until
 * SetOptionArguments has run the count is 0, so every lookup finds nothing.
 */
#include "services/options.h"

#include "services/ascii_case.h"

namespace {

int argumentCount = 0;
const char* const* arguments = nullptr;

}  // namespace

void SetOptionArguments(int argc, const char* const* argv) {
  argumentCount = (argc > 0 && argv) ? argc : 0;
  arguments = argv;
}

unsigned char FindOption(const char* name, unsigned char valueCount) {
  if (!name) return 0;
  // With 4 arguments and valueCount 1 the limit is 3: an option at index 2 still has its value at
  // index 3.
  const int limit = argumentCount - valueCount;
  // Only indices 1..255 can be returned; later arguments are out of reach.
  for (int i = 1; i < limit && i <= 255; ++i) {
    const char* argument = arguments[i];
    if (!argument || (argument[0] != '-' && argument[0] != '/')) continue;
    if (EqualIgnoringCase(argument + 1, name)) return static_cast<unsigned char>(i);
  }
  return 0;
}

const char* GetOptionArg(unsigned char index) {
  if (index >= argumentCount) return nullptr;
  return arguments[index];
}
