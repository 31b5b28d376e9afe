// Writes the packed test module the end-to-end tests play.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "test_module.h"

// Turns command-line arguments into module settings, checks their ranges and writes the packed
// file, exiting 2 for bad usage and 1 when writing fails.
int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
    std::printf("usage: make_test_music OUTPUT [ORDERS [TEMPO]]\n"
                "Writes a packed test module (default 7 orders at tempo 255, speed 1).\n");
    return argc < 2 ? 2 : 0;
  }
  TestModuleSettings settings;
  if (argc > 2) settings.orders = std::atoi(argv[2]);
  if (argc > 3) settings.tempo = std::atoi(argv[3]);
  // atoi gives 0 for text that is not a number, so this check rejects that too.
  if (settings.orders < 1 || settings.orders > 128 || settings.tempo < 32 || settings.tempo > 255) {
    std::fprintf(stderr, "make_test_music: orders 1..128, tempo 32..255\n");
    return 2;
  }
  if (!WritePackedTestModule(argv[1], settings)) {
    std::fprintf(stderr, "make_test_music: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
