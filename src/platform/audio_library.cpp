// The audio library's calls on SDL2 audio output.
//
// One process-wide state, guarded by one mutex: the program's thread makes
// the calls, SDL's audio thread runs the callback, and both reach the mixer
// only under the lock. The device is opened and closed outside the lock,
// since closing waits for the callback, which may be waiting for the lock.
//
// The position heard: when SDL asks for buffer k (device frames S..S+B),
// the previous buffer is still queued in the device, so the listener is one
// buffer behind the start of the new one and moves on in real time from
// there. The estimate S - B + elapsed, held between S - B and S and never
// moving backwards, is within one buffer of the truth for every driver that
// queues at most one buffer beyond the callback's. Offline, the sample
// heard is simply the last one rendered.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "platform/audio_library.h"
#include "platform/audio_mixer.h"
#include "platform/audio_offline.h"

namespace {

#ifndef GRELBIT_AUDIO_DEVICE_FRAMES
#define GRELBIT_AUDIO_DEVICE_FRAMES 1024  // 23 ms at 44.1 kHz
#endif
constexpr std::uint16_t kDeviceBufferFrames = GRELBIT_AUDIO_DEVICE_FRAMES;
constexpr std::uint32_t kMinRate = 8000;
constexpr std::uint32_t kMaxRate = 192000;

struct Library {
  std::mutex lock;
  std::unique_ptr<audio::Mixer> mixer;  // non-null while open
  AudioOutput output = AudioOutput::Device;
  SDL_AudioDeviceID device = 0;
  bool audioSubsystem = false;
  // Where the device stands, written by the callback.
  std::uint64_t bufferStart = 0;
  std::uint64_t bufferCounter = 0;  // SDL performance counter when the buffer was asked for
  std::uint32_t bufferFrames = 0;
  std::uint64_t lastHeard = 0;
  int error = AudioOk;
  std::string loadReason;  // of the last refused module
};

Library& TheLibrary() {
  static Library library;
  return library;
}

// The output of the next BASS_Init; guarded by the library's lock.
AudioOutput g_selectedOutput = AudioOutput::Device;

std::uint64_t HeardFrame(Library& library) {
  audio::Mixer& mixer = *library.mixer;
  if (library.output == AudioOutput::Offline) return mixer.RenderedFrames();
  if (library.bufferFrames == 0) return 0;
  std::uint64_t elapsed = SDL_GetPerformanceCounter() - library.bufferCounter;
  std::uint64_t frequency = SDL_GetPerformanceFrequency();
  std::uint64_t elapsedFrames = elapsed / (frequency ? frequency : 1) * mixer.Rate() +
                                elapsed % (frequency ? frequency : 1) * mixer.Rate() / (frequency ? frequency : 1);
  library.lastHeard = std::max(library.lastHeard,
                               audio::EstimateHeardFrame(library.bufferStart, library.bufferFrames, elapsedFrames));
  return library.lastHeard;
}

void SDLCALL FillDeviceBuffer(void* userdata, Uint8* stream, int bytes) {
  Library& library = *static_cast<Library*>(userdata);
  std::lock_guard<std::mutex> guard(library.lock);
  auto frames = static_cast<std::uint32_t>(bytes / (2 * sizeof(std::int16_t)));
  if (!library.mixer) {
    std::memset(stream, 0, static_cast<std::size_t>(bytes));
    return;
  }
  library.bufferStart = library.mixer->RenderedFrames();
  library.bufferCounter = SDL_GetPerformanceCounter();
  library.bufferFrames = frames;
  library.mixer->Render(reinterpret_cast<std::int16_t*>(stream), frames);
}

int Fail(Library& library, int code) {
  library.error = code;
  return 0;
}

int Succeed(Library& library) {
  library.error = AudioOk;
  return 1;
}

// Runs `action` on the mixer under the lock; sets the error code from its
// outcome. AudioErrorNotStarted when the library is closed.
template <typename Action>
int WithChannel(Action action, int failure = AudioErrorBadHandle) {
  Library& library = TheLibrary();
  std::lock_guard<std::mutex> guard(library.lock);
  if (!library.mixer) return Fail(library, AudioErrorNotStarted);
  return action(*library.mixer) ? Succeed(library) : Fail(library, failure);
}

}  // namespace

int BASS_Init(int device, std::uint32_t rate, std::uint32_t flags, void* window) {
  Library& library = TheLibrary();
  AudioOutput output;
  {
    std::lock_guard<std::mutex> guard(library.lock);
    if (library.mixer || library.audioSubsystem) return Fail(library, AudioErrorAlreadyStarted);
    if (device != -1 && device != 0) return Fail(library, AudioErrorBadDevice);
    if (rate < kMinRate || rate > kMaxRate) return Fail(library, AudioErrorBadParameter);
    output = device == 0 ? AudioOutput::Offline : g_selectedOutput;
  }
  std::unique_ptr<audio::Mixer> mixer;
  try {
    mixer = std::make_unique<audio::Mixer>(rate);
  } catch (const std::bad_alloc&) {
    return Fail(library, AudioErrorMemory);
  }
  SDL_AudioDeviceID opened = 0;
  if (output == AudioOutput::Device) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return Fail(library, AudioErrorNoDevice);
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(rate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kDeviceBufferFrames;
    want.callback = FillDeviceBuffer;
    want.userdata = &library;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts, so the mixer's rate is the device's.
    opened = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (opened == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return Fail(library, AudioErrorNoDevice);
    }
  }
  std::lock_guard<std::mutex> guard(library.lock);
  library.mixer = std::move(mixer);
  library.output = output;
  library.device = opened;
  library.audioSubsystem = opened != 0;
  library.bufferStart = library.bufferCounter = library.lastHeard = 0;
  library.bufferFrames = 0;
  return Succeed(library);
}

int BASS_ErrorGetCode() {
  Library& library = TheLibrary();
  std::lock_guard<std::mutex> guard(library.lock);
  return library.error;
}

int BASS_Start() {
  Library& library = TheLibrary();
  SDL_AudioDeviceID device;
  {
    std::lock_guard<std::mutex> guard(library.lock);
    if (!library.mixer) return Fail(library, AudioErrorNotStarted);
    device = library.device;
    library.error = AudioOk;
  }
  if (device != 0) SDL_PauseAudioDevice(device, 0);
  return 1;
}

HMUSIC BASS_MusicLoad(int fromMemory, const void* data, std::uint64_t offset, std::uint32_t length,
                      std::uint32_t flags) {
  Library& library = TheLibrary();
  std::lock_guard<std::mutex> guard(library.lock);
  library.loadReason.clear();
  if (!library.mixer) return static_cast<HMUSIC>(Fail(library, AudioErrorModuleNoLibrary));
  if (!fromMemory || !data || length == 0) return static_cast<HMUSIC>(Fail(library, AudioErrorModuleRefused));
  // Decoding on the audio thread waits while a module loads; loading
  // happens once, before playback starts.
  int error = AudioOk;
  HMUSIC handle = library.mixer->Load(static_cast<const std::uint8_t*>(data) + offset, length, &error);
  library.error = error;
  library.loadReason = library.mixer->LastLoadError();
  return handle;
}

const char* BASS_MusicLoadReason() {
  Library& library = TheLibrary();
  std::lock_guard<std::mutex> guard(library.lock);
  return library.loadReason.c_str();
}

int BASS_MusicPlay(HMUSIC handle) {
  return WithChannel([handle](audio::Mixer& mixer) { return mixer.Play(handle); });
}

int BASS_MusicPlayFrom(HMUSIC handle, std::uint64_t frame) {
  Library& library = TheLibrary();
  std::lock_guard<std::mutex> guard(library.lock);
  if (!library.mixer) return Fail(library, AudioErrorNotStarted);
  if (!library.mixer->PlayFrom(handle, frame)) {
    audio::ChannelState state;
    return Fail(library, library.mixer->State(handle, 0, &state) ? AudioErrorBadParameter : AudioErrorBadHandle);
  }
  return Succeed(library);
}

int BASS_ChannelStop(HMUSIC handle) {
  return WithChannel([handle](audio::Mixer& mixer) { return mixer.Stop(handle); });
}

int BASS_ChannelPause(HMUSIC handle) {
  Library& library = TheLibrary();
  std::lock_guard<std::mutex> guard(library.lock);
  if (!library.mixer) return Fail(library, AudioErrorNotStarted);
  audio::ChannelState state;
  if (!library.mixer->State(handle, HeardFrame(library), &state)) return Fail(library, AudioErrorBadHandle);
  return library.mixer->Pause(handle) ? Succeed(library) : Fail(library, AudioErrorNotPlaying);
}

int BASS_ChannelResume(HMUSIC handle) {
  Library& library = TheLibrary();
  std::lock_guard<std::mutex> guard(library.lock);
  if (!library.mixer) return Fail(library, AudioErrorNotStarted);
  audio::ChannelState state;
  if (!library.mixer->State(handle, HeardFrame(library), &state)) return Fail(library, AudioErrorBadHandle);
  return library.mixer->Resume(handle) ? Succeed(library) : Fail(library, AudioErrorNotPlaying);
}

int BASS_MusicFree(HMUSIC handle) {
  return WithChannel([handle](audio::Mixer& mixer) { return mixer.Free(handle); });
}

std::uint32_t BASS_ChannelGetPosition(HMUSIC handle) {
  Library& library = TheLibrary();
  std::lock_guard<std::mutex> guard(library.lock);
  if (!library.mixer) {
    library.error = AudioErrorNotStarted;
    return AudioNoPosition;
  }
  std::uint32_t order, row;
  if (!library.mixer->Position(handle, HeardFrame(library), &order, &row)) {
    library.error = AudioErrorBadHandle;
    return AudioNoPosition;
  }
  library.error = AudioOk;
  return (order & 0xFFFFu) | (row & 0xFFFFu) << 16;
}

std::uint32_t BASS_ChannelIsActive(HMUSIC handle) {
  Library& library = TheLibrary();
  std::lock_guard<std::mutex> guard(library.lock);
  if (!library.mixer) {
    library.error = AudioErrorNotStarted;
    return AudioChannelStopped;
  }
  audio::ChannelState state;
  if (!library.mixer->State(handle, HeardFrame(library), &state)) {
    library.error = AudioErrorBadHandle;
    return AudioChannelStopped;
  }
  library.error = AudioOk;
  switch (state) {
    case audio::ChannelState::Playing: return AudioChannelPlaying;
    case audio::ChannelState::Paused: return AudioChannelPaused;
    case audio::ChannelState::Stopped: break;
  }
  return AudioChannelStopped;
}

int BASS_Free() {
  Library& library = TheLibrary();
  SDL_AudioDeviceID device;
  bool subsystem;
  {
    std::lock_guard<std::mutex> guard(library.lock);
    device = library.device;
    subsystem = library.audioSubsystem;
    library.device = 0;
  }
  if (device != 0) SDL_CloseAudioDevice(device);
  if (subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  std::lock_guard<std::mutex> guard(library.lock);
  library.mixer.reset();
  library.audioSubsystem = false;
  library.error = AudioOk;
  return 1;
}

void AudioSelectOutput(AudioOutput output) {
  Library& library = TheLibrary();
  std::lock_guard<std::mutex> guard(library.lock);
  if (!library.mixer) g_selectedOutput = output;
}

bool AudioRenderOffline(std::int16_t* samples, std::uint32_t frames) {
  Library& library = TheLibrary();
  std::lock_guard<std::mutex> guard(library.lock);
  if (!library.mixer || library.output != AudioOutput::Offline) return false;
  library.mixer->Render(samples, frames);
  return true;
}

std::uint32_t AudioOutputRate() {
  Library& library = TheLibrary();
  std::lock_guard<std::mutex> guard(library.lock);
  return library.mixer ? library.mixer->Rate() : 0;
}

std::uint32_t AudioFramesForVideoFrame(std::uint32_t rate, std::uint32_t fpsNumerator, std::uint32_t fpsDenominator,
                                       std::uint64_t frame) {
  if (rate == 0 || fpsNumerator == 0 || fpsDenominator == 0) return 0;
  // 128-bit products: n * rate * den overflows 64 bits for long captures
  // at ratios such as 60000/1001.
  auto start = [&](std::uint64_t n) {
    return static_cast<unsigned __int128>(n) * rate * fpsDenominator / fpsNumerator;
  };
  return static_cast<std::uint32_t>(start(frame + 1) - start(frame));
}
