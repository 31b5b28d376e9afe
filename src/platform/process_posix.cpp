#include "platform/host.h"

namespace host {

void PrepareProcess(int*, char***) {}

}  // namespace host
