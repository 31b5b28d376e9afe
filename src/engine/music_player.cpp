/*
 * Turns a packed music file into a playing song. Load reads magic and sizes, has the sizes checked
 * against the file, reads the payload, inflates it in memory and passes the result to the audio
 * library, whose handle the player then owns. The other methods drive that handle, and `state`
 * decides which of them may act, so a call that does not fit the current state makes no library
 * call. Load replaces a held module only after the new one has been accepted, so a failed load
 * leaves the old song as it was.
 */
#include "engine/music_player.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "engine/packed_module.h"
#include "vfs/xfile.h"

namespace {

// Closes the file on every way out of Load.
class OpenFile {
 public:
  explicit OpenFile(int handle) : handle_(handle) {}
  ~OpenFile() { Close(); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int Get() const { return handle_; }
  void Close() {
    // Handle 0 means nothing is open. Resetting it lets Load close early and the destructor run
    // later without closing the file twice.
    if (handle_ != 0) XF_Close(handle_);
    handle_ = 0;
  }

 private:
  int handle_;
};

// Bytes from the current position to the end; the position is kept.
std::uint64_t RemainingBytes(int handle) {
  int here = XF_Tell(handle);
  // If the seek fails, the answer 0 makes CheckPackedSizes refuse whatever payload size the header
  // gives.
  if (!XF_SeekFromEnd(handle, 0)) return 0;
  int end = XF_Tell(handle);
  XF_Seek(handle, static_cast<unsigned>(here));
  return end > here ? static_cast<std::uint64_t>(end - here) : 0;
}

}  // namespace

MusicPlayer::~MusicPlayer() {
  if (state != Empty) SetState(0);
}

ResultCode MusicPlayer::FailLoad(ResultCode code, std::string reason) {
  loadFailure = std::move(reason);
  return code;
}

ResultCode MusicPlayer::Load(const char* fileName) {
  loadFailure.clear();
  OpenFile file(XF_Open(fileName));
  if (file.Get() == 0) return FailLoad(RESULT_FILE_NOT_FOUND, "not found");

  // A terminated buffer filled beforehand, so a short file compares unequal.
  char magic[sizeof PackedModuleMagic + 1] = "xxxxxx";
  if (!XF_Read(magic, sizeof PackedModuleMagic, file.Get()))
    return FailLoad(E_INVALIDARG, "truncated: the file ends inside its header");
  if (std::memcmp(magic, PackedModuleMagic, sizeof PackedModuleMagic) != 0)
    return FailLoad(E_INVALIDARG, "not a packed music file (it does not begin with PFARC1)");

  std::uint8_t sizes[8] = {};
  if (!XF_Read(sizes, 4, file.Get()) || !XF_Read(sizes + 4, 4, file.Get()))
    return FailLoad(E_INVALIDARG, "truncated: the file ends inside its header");
  PackedModuleHeader header = DecodePackedSizes(sizes);
  // The sizes come from the file: check them against it before allocating.
  std::string why;
  if (Failed(CheckPackedSizes(header, RemainingBytes(file.Get()), &why))) return FailLoad(E_INVALIDARG, why);

  // Never zero-sized, so a module of U = 0 still has a real buffer.
  std::unique_ptr<std::uint8_t[]> moduleBytes(new (std::nothrow) std::uint8_t[header.unpackedSize ? header.unpackedSize : 1]);
  // `packedSize` is at least 1 here, because CheckPackedSizes refuses 0.
  std::unique_ptr<std::uint8_t[]> payload(new (std::nothrow) std::uint8_t[header.packedSize]);
  if (!moduleBytes || !payload)
    return FailLoad(E_OUTOFMEMORY, "no memory for its " + std::to_string(header.unpackedSize) + " bytes");

  // The file position is still just after the 14-byte header, because RemainingBytes put it back.
  if (!XF_Read(payload.get(), header.packedSize, file.Get()))
    return FailLoad(E_INVALIDARG, "its payload could not be read");
  file.Close();

  if (Failed(UnscrambleAndInflate(payload.get(), header.packedSize, moduleBytes.get(), header.unpackedSize, &why)))
    return FailLoad(E_INVALIDARG, why);
  payload.reset();

  HMUSIC loaded = BASS_MusicLoad(1, moduleBytes.get(), 0, header.unpackedSize, 1);
  // The library keeps its own copy.
  moduleBytes.reset();
  if (loaded == 0) {
    // The text belongs to the library and changes with its next load, so it is copied into
    // `loadFailure` at once. It is empty for a module of 0 bytes, which the library refuses by
    // length alone.
    const char* reason = BASS_MusicLoadReason();
    return FailLoad(BASS_ErrorGetCode(), std::string("the module was refused") + (reason[0] != '\0' ? ": " : "") + reason);
  }
  // A module already held would otherwise be lost behind the new handle.
  if (state != Empty) Unload();
  // This must follow Unload, which frees whatever `module` names and resets both fields.
  module = loaded;
  state = Stopped;
  return S_OK;
}

void MusicPlayer::Play() {
  if (state == Stopped || state == Paused) {
    BASS_MusicPlay(module);
    state = Playing;
  }
}

bool MusicPlayer::PlayFrom(std::uint64_t frame) {
  if (state != Stopped && state != Paused) return false;
  if (BASS_MusicPlayFrom(module, frame) == 0) {
    // A paused song whose new start fails does not stay paused.
    state = Stopped;
    return false;
  }
  state = Playing;
  return true;
}

void MusicPlayer::Stop() {
  if (state == Playing || state == Paused) {
    BASS_ChannelStop(module);
    state = Stopped;
  }
}

void MusicPlayer::TogglePause() {
  if (state == Playing) {
    BASS_ChannelPause(module);
    state = Paused;
  } else if (state == Paused) {
    BASS_ChannelResume(module);
    state = Playing;
  }
}

void MusicPlayer::Unload() {
  if (state == Empty) return;
  BASS_ChannelStop(module);
  BASS_MusicFree(module);
  module = 0;
  state = Empty;
}

// The numbers are commands, not StateValue targets: 3 while Paused resumes the song, and 2 while
// Paused starts it over.
void MusicPlayer::SetState(unsigned target) {
  switch (target) {
    case 0: Unload(); break;
    case 1: Stop(); break;
    case 2: Play(); break;
    case 3: TogglePause(); break;
    default: break;
  }
}
