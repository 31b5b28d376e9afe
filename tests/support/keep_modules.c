/* Test-only, preloaded into every test process in sanitizer builds: dlclose does
 * nothing, so the GL driver's libraries stay loaded until the leak check at
 * exit. SDL unloads the GL library when the display closes; the allocations
 * the driver keeps for the life of the process would then be reported from
 * an unknown module, which no suppression can name. Kept loaded, they carry
 * their library's name and lsan.supp applies. */
#include <dlfcn.h>

int dlclose(void *handle) {
  (void)handle;
  return 0;
}
