// The process entry of the show.
#include <cstdlib>

#include "app/shell.h"
#include "platform/host.h"

// Ends through exit() rather than a return: in a web page the show may have
// waited for the browser on its way here, and only exit() then ends it.
int main(int argc, char** argv) {
  host::PrepareProcess(&argc, &argv);
  std::exit(RunShow(argc, argv));
}
