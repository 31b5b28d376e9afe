#include "platform/host.h"

#include <fcntl.h>
#include <unistd.h>

namespace host {

// A program started with stdin, stdout or stderr closed (`2>&-`) would hand
// out that number to the first file it opens, and its own messages would
// then go into that file: each closed one is held by /dev/null instead.
void PrepareProcess(int*, char***) {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

}  // namespace host
