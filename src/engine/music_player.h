#pragma once
// The show's music: a packed module file (engine/packed_module.h) read
// through the file system, restored in memory and handed to the audio
// library, which then plays it on its own thread.
//
//   Empty --Load--> Stopped --Play--> Playing --Stop--> Stopped
//                                     Playing <--TogglePause--> Paused
//   any loaded state --Unload--> Empty; the destructor unloads.
//
// The player only records what it asked for: a song that has played to its
// end still reads Playing until Stop; the engine learns of the end from
// BASS_ChannelIsActive on Handle().
#include <cstdint>
#include <string>

#include "services/result_code.h"
#include "platform/audio_library.h"

class MusicPlayer {
 public:
  enum StateValue : int { Empty = 0, Stopped = 1, Playing = 2, Paused = 3 };

  MusicPlayer() = default;
  virtual ~MusicPlayer();
  MusicPlayer(const MusicPlayer&) = delete;
  MusicPlayer& operator=(const MusicPlayer&) = delete;

  // Loads the packed module `fileName` through the file system.
  //   S_OK                   loaded, state Stopped
  //   RESULT_FILE_NOT_FOUND  (2, not a failure by the sign test) no such file
  //   E_INVALIDARG           wrong magic, a file too short for its header,
  //                          sizes the file cannot hold, a payload that does
  //                          not inflate to exactly U bytes
  //   E_OUTOFMEMORY          a buffer could not be allocated
  //   other                  the audio library refused the module: its own
  //                          BASS_ErrorGetCode, unchanged (negative)
  // On failure the file is closed, no buffer is left and the state is
  // unchanged. Loading over a loaded module releases the old one first.
  ResultCode Load(const char* fileName);
  // Why the last Load failed, in a few words for a person ("truncated: ...",
  // "not a packed music file ..."); "" after a successful one.
  const std::string& LoadFailure() const { return loadFailure; }

  void Play();         // Stopped or Paused -> Playing, from the beginning
  // Stopped or Paused -> Playing from `frame` audio frames into the song (at
  // the audio library's rate), sounding as a play from the beginning does
  // there. False when the player is in neither state (nothing changes) and
  // when the song ends before that frame (the player is then Stopped).
  bool PlayFrom(std::uint64_t frame);
  void Stop();         // Playing or Paused -> Stopped
  void TogglePause();  // Playing <-> Paused
  void Unload();       // any loaded state -> Empty
  // 0 Unload, 1 Stop, 2 Play, 3 TogglePause; any other value does nothing.
  void SetState(unsigned target);

  int State() const { return state; }
  // The module's handle, also its channel; 0 when empty.
  HMUSIC Handle() const { return module; }

 private:
  // Load's result with its reason; returns `code`.
  ResultCode FailLoad(ResultCode code, std::string reason);

  int state = Empty;
  HMUSIC module = 0;
  std::string loadFailure;
};
