/*
 * Looks options up by scanning the borrowed argument vector afresh on each call, stepping over the
 * values of options listed as taking one.
 */
#include "services/options.h"

#include "services/ascii_case.h"

namespace {

int argumentCount = 0;
const char* const* arguments = nullptr;
const char* const* valueOptions = nullptr;
int valueOptionCount = 0;

bool IsOption(const char* argument) { return argument != nullptr && (argument[0] == '-' || argument[0] == '/'); }

// Call only after IsOption accepts the argument, since argument + 1 skips the prefix character.
bool TakesValue(const char* argument) {
  for (int i = 0; i < valueOptionCount; ++i) {
    if (EqualIgnoringCase(argument + 1, valueOptions[i])) return true;
  }
  return false;
}

}  // namespace

void SetOptionArguments(int argc, const char* const* argv) {
  argumentCount = (argc > 0 && argv) ? argc : 0;
  arguments = argv;
}

void SetValueOptions(const char* const* names, int count) {
  valueOptions = count > 0 ? names : nullptr;
  valueOptionCount = count > 0 && names != nullptr ? count : 0;
}

int FindOption(const char* name, int valueCount) {
  if (!name || valueCount < 0) return 0;
  // With 5 arguments and valueCount 1 the limit is 4, so a match at index 4 is refused.
  const int limit = argumentCount - valueCount;
  for (int i = 1; i < argumentCount; ++i) {
    const char* argument = arguments[i];
    if (!IsOption(argument)) continue;
    if (i < limit && EqualIgnoringCase(argument + 1, name)) return i;
    // Comes after the match test, so an option that takes a value can itself be found.
    if (TakesValue(argument)) ++i;  // its value is no option
  }
  return 0;
}

const char* GetOptionArg(int index) {
  if (index < 0 || index >= argumentCount) return nullptr;
  return arguments[index];
}
