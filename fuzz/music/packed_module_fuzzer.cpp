// Fuzzes the packed music file readers: the in-memory one shared with the
// pfarc tool, and the music player's, which reads the same bytes through
// the file system. Besides not crashing, the two must agree: a file one of
// them refuses, the other refuses with the same code.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/music_player.h"
#include "engine/packed_module.h"
#include "platform/audio_library.h"
#include "platform/audio_offline.h"
#include "vfs/xfile.h"

namespace {
std::string g_dir;
std::string g_file;

void RemoveScratch() {
  std::remove(g_file.c_str());
  rmdir(g_dir.c_str());
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Memory-backed where there is one: a file per input on a disk is slow.
  static char dir[] = "/dev/shm/grelbit_music_fuzz_XXXXXX";
  if (access("/dev/shm", W_OK) != 0) std::snprintf(dir, sizeof dir, "%s", "/tmp/grelbit_music_fuzzXXXXXX");
  if (!mkdtemp(dir)) std::abort();
  g_dir = dir;
  g_file = g_dir + "/input.pfarc";
  std::atexit(RemoveScratch);
  if (!XF_SetSearchPath(dir)) std::abort();
  AudioSelectOutput(AudioOutput::Offline);
  if (!BASS_Init(-1, 44100, 16, nullptr)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> module;
  ResultCode inMemory = UnpackModule(data, size, &module);
  if (Failed(inMemory) && !module.empty()) std::abort();

  std::FILE* file = std::fopen(g_file.c_str(), "wb");
  if (!file) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);

  MusicPlayer player;
  ResultCode loaded = player.Load("input.pfarc");
  if (Failed(inMemory)) {
    if (loaded != inMemory || player.State() != MusicPlayer::Empty) std::abort();
  } else if (loaded != S_OK && loaded != AudioErrorModuleRefused && loaded != AudioErrorModuleMemory) {
    std::abort();
  }
  if (loaded == S_OK) {
    // A module that loads must play without trouble for a moment.
    player.Play();
    std::int16_t samples[2 * 512];
    AudioRenderOffline(samples, 512);
  }
  return 0;
}
