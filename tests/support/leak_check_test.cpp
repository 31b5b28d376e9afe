// The sanitizer build's leak check, seen from a test: a process that opens a
// GL window through SDL and closes it again (SDL then unloads the GL driver)
// must report a block our own code leaked, by its function's name, and
// nothing from the system libraries. CTest reads the report.
#include <SDL.h>

#include <cstdio>

namespace {

// Kept out of line so that the report has a frame of this name.
__attribute__((noinline)) void LeakOnPurpose() {
  static char* volatile block;
  block = new char[77];
  block[0] = 1;
  block = nullptr;  // the last reference gone: a direct leak
}

}  // namespace

int main() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("leak check", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
  if (context == nullptr) {
    std::fprintf(stderr, "no GL context: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  LeakOnPurpose();
  return 0;
}
