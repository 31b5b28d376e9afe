// The process entry of the show.
#include "app/shell.h"

int main(int argc, char** argv) { return RunShow(argc, argv); }
