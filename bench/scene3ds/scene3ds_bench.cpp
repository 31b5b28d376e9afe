// Loading and animating a large scene, beside lib3ds and assimp reading the
// same file (peers for comparison only; the show never links them).
//
//   scene3ds_bench                      run the benchmarks
//   scene3ds_bench --peak-rss <which>   load once and print the peak RSS in MB;
//                                       which: ours, ours-normals, lib3ds, assimp
//
// Each benchmark reports its mean time per iteration; compare in one run:
//   LoadScene/flags:0      vs Lib3dsReadFromMemory   (goal: faster)
//   LoadScene/flags:2      vs AssimpImportFile       (goal: faster)
//   UpdateScene0x13        vs Lib3dsEval, per frame  (goal: not slower)
#include <assimp/cimport.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <lib3ds/file.h>
#include <lib3ds/io.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "big_scene.h"
#include "scene3ds/scene_library.h"
#include "scene3ds_writer.h"
#include "vfs/xfile.h"

namespace {

std::string g_directory;
std::string g_path;
std::vector<std::uint8_t> g_bytes;

void PrepareFile() {
  char pattern[] = "/tmp/scene3ds_bench_XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  g_directory = pattern;
  g_path = g_directory + "/big.3ds";
  g_bytes = MakeBigScene();
  if (!scene3ds_writer::SaveFile(g_path, g_bytes)) std::abort();
  XF_SetSearchPath(g_directory.c_str());
}

// lib3ds reading from a memory buffer.
struct MemoryStream {
  const std::uint8_t* data;
  long size;
  long position;
};

Lib3dsBool MemError(void*) { return LIB3DS_FALSE; }
long MemSeek(void* self, long offset, Lib3dsIoSeek origin) {
  auto* s = static_cast<MemoryStream*>(self);
  long base = origin == LIB3DS_SEEK_SET ? 0 : origin == LIB3DS_SEEK_CUR ? s->position : s->size;
  const long target = base + offset;
  if (target < 0 || target > s->size) return -1;
  s->position = target;
  return 0;
}
long MemTell(void* self) { return static_cast<MemoryStream*>(self)->position; }
size_t MemRead(void* self, void* buffer, size_t size) {
  auto* s = static_cast<MemoryStream*>(self);
  const size_t left = static_cast<size_t>(s->size - s->position);
  if (size > left) size = left;
  std::memcpy(buffer, s->data + s->position, size);
  s->position += static_cast<long>(size);
  return size;
}
size_t MemWrite(void*, const void*, size_t) { return 0; }

Lib3dsFile* Lib3dsFromMemory() {
  MemoryStream stream{g_bytes.data(), static_cast<long>(g_bytes.size()), 0};
  Lib3dsIo* io = lib3ds_io_new(&stream, MemError, MemSeek, MemTell, MemRead, MemWrite);
  Lib3dsFile* file = lib3ds_file_new();
  if (!lib3ds_file_read(file, io)) std::abort();
  lib3ds_io_free(io);
  return file;
}

void LoadScene(benchmark::State& state) {
  const auto flags = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    SceneLibrary library(flags);
    Scene* scene = nullptr;
    library.NewScene(&scene);
    if (library.LoadScene("big.3ds", scene) != 0) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(scene->worldFirst);
    state.PauseTiming();
    library.FreeScene(scene);
    delete scene;
    state.ResumeTiming();
  }
}
BENCHMARK(LoadScene)->ArgName("flags")->Arg(0)->Arg(FlagNormals)->Unit(benchmark::kMillisecond);

void Lib3dsLoadFromDisk(benchmark::State& state) {
  for (auto _ : state) {
    Lib3dsFile* file = lib3ds_file_load(g_path.c_str());
    if (file == nullptr) state.SkipWithError("lib3ds failed");
    state.PauseTiming();
    lib3ds_file_free(file);
    state.ResumeTiming();
  }
}
BENCHMARK(Lib3dsLoadFromDisk)->Unit(benchmark::kMillisecond);

void Lib3dsReadFromMemory(benchmark::State& state) {
  for (auto _ : state) {
    Lib3dsFile* file = Lib3dsFromMemory();
    state.PauseTiming();
    lib3ds_file_free(file);
    state.ResumeTiming();
  }
}
BENCHMARK(Lib3dsReadFromMemory)->Unit(benchmark::kMillisecond);

void AssimpImportFile(benchmark::State& state) {
  for (auto _ : state) {
    const aiScene* scene = aiImportFile(g_path.c_str(), 0);
    if (scene == nullptr) state.SkipWithError(aiGetErrorString());
    state.PauseTiming();
    aiReleaseImport(scene);
    state.ResumeTiming();
  }
}
BENCHMARK(AssimpImportFile)->Unit(benchmark::kMillisecond);

// One frame per iteration, advancing half a frame each time as a show does.
void UpdateScene0x13(benchmark::State& state) {
  SceneLibrary library(FlagHierarchy | FlagNormals | FlagSlerpRotation);
  Scene* scene = nullptr;
  library.NewScene(&scene);
  if (library.LoadScene("big.3ds", scene) != 0) std::abort();
  float frame = 0;
  for (auto _ : state) {
    library.SetFrame(frame);
    library.UpdateScene();
    frame += 0.5f;
    if (frame >= scene->endFrame) frame = 0;
  }
  library.FreeScene(scene);
  delete scene;
}
BENCHMARK(UpdateScene0x13)->Unit(benchmark::kMicrosecond);

void Lib3dsEval(benchmark::State& state) {
  Lib3dsFile* file = Lib3dsFromMemory();
  float frame = 0;
  for (auto _ : state) {
    lib3ds_file_eval(file, frame);
    frame += 0.5f;
    if (frame >= 1000) frame = 0;
  }
  lib3ds_file_free(file);
}
BENCHMARK(Lib3dsEval)->Unit(benchmark::kMicrosecond);

int PeakRss(const char* which) {
  if (std::strcmp(which, "ours") == 0 || std::strcmp(which, "ours-normals") == 0) {
    SceneLibrary library(std::strcmp(which, "ours") == 0 ? 0 : FlagNormals);
    Scene* scene = nullptr;
    library.NewScene(&scene);
    if (library.LoadScene("big.3ds", scene) != 0) return 1;
  } else if (std::strcmp(which, "lib3ds") == 0) {
    if (lib3ds_file_load(g_path.c_str()) == nullptr) return 1;
  } else if (std::strcmp(which, "assimp") == 0) {
    if (aiImportFile(g_path.c_str(), 0) == nullptr) return 1;
  } else {
    std::fprintf(stderr, "unknown: %s\n", which);
    return 2;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%s peak RSS %.1f MB\n", which, usage.ru_maxrss / 1024.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::printf("usage: scene3ds_bench [benchmark options] | --peak-rss ours|ours-normals|lib3ds|assimp\n");
    return 0;
  }
  // The file is made before anything is measured; its own buffers are
  // released so they do not count towards the peak.
  PrepareFile();
  if (argc == 3 && std::strcmp(argv[1], "--peak-rss") == 0) {
    std::vector<std::uint8_t>().swap(g_bytes);
    return PeakRss(argv[2]);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove(g_path.c_str());
  rmdir(g_directory.c_str());
  return 0;
}
