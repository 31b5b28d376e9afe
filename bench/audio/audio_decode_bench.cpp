// What the music costs the show: decoding and mixing one second of music
// (the audio thread's share of a 2-core machine), and the two calls the
// engine makes every frame. Reported per second of music, so later work
// can weigh it against a frame's budget.
//
//   audio_decode_bench [--benchmark_filter=...]
//
// The show's soundtrack is read from res/filter.pfarc in the build's show
// folder (or GRELBIT_BENCH_MUSIC); the small test module is built in.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/packed_module.h"
#include "platform/audio_library.h"
#include "platform/audio_offline.h"
#ifdef GRELBIT_BENCH_TEST_MODULE
#include "audio_test_module.h"
#endif

namespace {

constexpr std::uint32_t kRate = 44100;

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return bytes;
  std::uint8_t chunk[65536];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(file);
  return bytes;
}

std::vector<std::uint8_t> ShowSoundtrack() {
  const char* override = std::getenv("GRELBIT_BENCH_MUSIC");
  std::vector<std::uint8_t> packed = ReadFile(override ? override : GRELBIT_SHOW_MUSIC);
  std::vector<std::uint8_t> module;
  if (!packed.empty()) UnpackModule(packed.data(), packed.size(), &module);
  return module;
}

// Opens the library offline with `module` playing; false if it will not load.
bool StartMusic(const std::vector<std::uint8_t>& module, HMUSIC* music) {
  AudioSelectOutput(AudioOutput::Offline);
  if (!BASS_Init(-1, kRate, 16, nullptr)) return false;
  *music = BASS_MusicLoad(1, module.data(), 0, static_cast<std::uint32_t>(module.size()), 1);
  return *music != 0 && BASS_MusicPlay(*music);
}

// One iteration renders one second of music in video-frame steps (30 fps),
// the way a capture pulls it; a song that ends starts again.
void DecodeOneSecond(benchmark::State& state, const std::vector<std::uint8_t>& module) {
  HMUSIC music = 0;
  if (module.empty() || !StartMusic(module, &music)) {
    state.SkipWithError("no module to decode");
    BASS_Free();
    return;
  }
  std::vector<std::int16_t> buffer(2 * kRate);
  for (auto _ : state) {
    for (std::uint64_t frame = 0; frame < 30; ++frame) {
      std::uint32_t frames = AudioFramesForVideoFrame(kRate, 30, 1, frame);
      AudioRenderOffline(buffer.data(), frames);
      if (BASS_ChannelIsActive(music) == AudioChannelStopped) BASS_MusicPlay(music);
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  // Seconds of music per second of work: the margin the audio thread leaves.
  state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel("time per 1 s of music");
  BASS_Free();
}

void BM_DecodeShowSoundtrack(benchmark::State& state) { DecodeOneSecond(state, ShowSoundtrack()); }
BENCHMARK(BM_DecodeShowSoundtrack)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef GRELBIT_BENCH_TEST_MODULE
void BM_DecodeTestModule(benchmark::State& state) {
  TestModuleShape shape;
  shape.orders = 16;
  DecodeOneSecond(state, MakeTestModule(shape));
}
BENCHMARK(BM_DecodeTestModule)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// The engine's per-frame polling: the position heard and the end check.
void BM_PollPositionAndActivity(benchmark::State& state) {
  HMUSIC music = 0;
  std::vector<std::uint8_t> module = ShowSoundtrack();
  if (module.empty() || !StartMusic(module, &music)) {
    state.SkipWithError("no module to poll");
    BASS_Free();
    return;
  }
  std::vector<std::int16_t> buffer(2 * 4410);
  AudioRenderOffline(buffer.data(), 4410);
  for (auto _ : state) {
    benchmark::DoNotOptimize(BASS_ChannelGetPosition(music));
    benchmark::DoNotOptimize(BASS_ChannelIsActive(music));
  }
  BASS_Free();
}
BENCHMARK(BM_PollPositionAndActivity);

// Loading: the packed file restored and handed to the library, as at start.
void BM_UnpackAndLoadSoundtrack(benchmark::State& state) {
  const char* override = std::getenv("GRELBIT_BENCH_MUSIC");
  std::vector<std::uint8_t> packed = ReadFile(override ? override : GRELBIT_SHOW_MUSIC);
  AudioSelectOutput(AudioOutput::Offline);
  if (packed.empty() || !BASS_Init(-1, kRate, 16, nullptr)) {
    state.SkipWithError("no packed soundtrack");
    return;
  }
  for (auto _ : state) {
    std::vector<std::uint8_t> module;
    if (Failed(UnpackModule(packed.data(), packed.size(), &module))) {
      state.SkipWithError("the packed soundtrack does not unpack");
      break;
    }
    HMUSIC music = BASS_MusicLoad(1, module.data(), 0, static_cast<std::uint32_t>(module.size()), 1);
    BASS_MusicFree(music);
  }
  state.counters["packed_bytes"] = static_cast<double>(packed.size());
  BASS_Free();
}
BENCHMARK(BM_UnpackAndLoadSoundtrack)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
