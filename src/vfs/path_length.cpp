// How long a path is, counted the way Windows counts it.
#include <cstring>

#include "vfs/xfile.h"

namespace {

// The number of continuation bytes a lead byte announces, or -1 for a byte
// that cannot begin a character.
int ContinuationBytes(unsigned char lead) {
  if (lead < 0x80) return 0;
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return -1;
}

}  // namespace

int XF_PathLength(const char* text) {
  if (text == nullptr) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  int units = 0;
  while (*p != 0) {
    const int following = ContinuationBytes(*p);
    int taken = 1;
    if (following > 0) {
      taken = 1 + following;
      for (int i = 1; i <= following; ++i) {
        if ((p[i] & 0xC0) != 0x80) {  // cut short (the terminator ends it too)
          taken = 1;
          break;
        }
      }
    }
    units += taken == 4 ? 2 : 1;  // beyond U+FFFF: a surrogate pair
    p += taken;
  }
  return units;
}

bool XF_PathFits(const char* text) {
  return text != nullptr && std::strlen(text) < static_cast<std::size_t>(XF_PathBytes) &&
         XF_PathLength(text) < XF_MaxPath;
}
