// Draws every scene of gl_scenes.cpp at Width x Height and hands the pictures
// on: natively (SDL2 window, Mesa) as PPM files in the folder given as the
// argument, multisampled when a sample count follows; in the browser (?msaa=N
// in the address multisamples) (a WebGL context on #canvas, the GL layer) to the
// page, as window.glLayer.frames[] = {name, width, height, rgba (bottom row
// first)}, then window.glLayer.done = true. The query report goes to stdout
// natively and to window.glLayer.queries in the browser.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gl_scenes.h"
#include "platform/gl_api.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>
#else
#include <SDL.h>
#endif

namespace {

constexpr int Width = 320;
constexpr int Height = 240;

std::vector<unsigned char> ReadFrame() {
  std::vector<unsigned char> rgba(std::size_t(Width) * Height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, Width, Height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return rgba;
}

void DrawScene(const Scene& scene) {
  glViewport(0, 0, Width, Height);
  scene.draw();
  glFinish();
}

}  // namespace

#ifdef __EMSCRIPTEN__

int main() {
  emscripten_set_canvas_element_size("#canvas", Width, Height);
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.alpha = false;
  attributes.depth = true;
  attributes.antialias = EM_ASM_INT({ return Number(new URLSearchParams(location.search).get('msaa')) > 0; });
  attributes.preserveDrawingBuffer = true;
  attributes.majorVersion = 1;
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
      emscripten_webgl_create_context("#canvas", &attributes);
  if (context <= 0) {
    EM_ASM({ window.glLayer.error = 'no WebGL context'; window.glLayer.done = true; });
    return 1;
  }
  emscripten_webgl_make_context_current(context);
  const std::string queries = QueryReport();
  EM_ASM({ window.glLayer.queries = UTF8ToString($0); }, queries.c_str());
  for (int i = 0; i < SceneCount; ++i) {
    DrawScene(Scenes[i]);
    const std::vector<unsigned char> rgba = ReadFrame();
    EM_ASM(
        {
          window.glLayer.frames.push({
            name : UTF8ToString($0),
            width : $1,
            height : $2,
            rgba : Array.from(HEAPU8.subarray($3, $3 + $1 * $2 * 4))
          });
        },
        Scenes[i].name, Width, Height, rgba.data());
  }
  EM_ASM({ window.glLayer.done = true; });
  return 0;
}

#else

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: gl_layer_scenes OUTPUT_FOLDER [SAMPLES]\n");
    return 2;
  }
  const int samples = argc == 3 ? std::atoi(argv[2]) : 0;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "gl_layer_scenes: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
  SDL_Window* window = SDL_CreateWindow("gl_layer_scenes", 0, 0, Width, Height, SDL_WINDOW_OPENGL);
  SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
  if (context == nullptr) {
    std::fprintf(stderr, "gl_layer_scenes: %s\n", SDL_GetError());
    return 1;
  }
  std::fputs(QueryReport().c_str(), stdout);
  int status = 0;
  for (int i = 0; i < SceneCount; ++i) {
    DrawScene(Scenes[i]);
    const std::vector<unsigned char> rgba = ReadFrame();
    const std::string path = std::string(argv[1]) + "/" + Scenes[i].name + ".ppm";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
      std::fprintf(stderr, "gl_layer_scenes: cannot write %s\n", path.c_str());
      status = 1;
      break;
    }
    std::fprintf(file, "P6\n%d %d\n255\n", Width, Height);
    for (int y = Height - 1; y >= 0; --y)
      for (int x = 0; x < Width; ++x) std::fwrite(&rgba[(std::size_t(y) * Width + x) * 4], 1, 3, file);
    if (std::fclose(file) != 0) status = 1;
  }
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return status;
}

#endif
