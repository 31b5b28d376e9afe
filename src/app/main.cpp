// The process entry of the show.
#include "app/shell.h"
#include "platform/host.h"

int main(int argc, char** argv) {
  host::PrepareProcess(&argc, &argv);
  return RunShow(argc, argv);
}
