// MusicPlayer over the real file system and the audio library rendering
// offline, so what the player asked of the library shows in the channel.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

#include "audio_test_module.h"
#include "engine/music_player.h"
#include "engine/packed_module.h"
#include "platform/audio_library.h"
#include "platform/audio_offline.h"
#include "vfs/xfile.h"

namespace {

// Drives MusicPlayer over packed files in a temporary folder while the audio library renders into
// memory instead of to a device. SetUp points the file system at that folder and starts the
// library at 44100 Hz; Write and WritePacked supply the files, and Render moves the song on by a
// given number of frames. The tests then compare two views that can differ: the state the player
// reports, and the activity and position of the library's channel behind its handle.
class MusicPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/grelbit_music_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    XF_Shutdown();
    ASSERT_TRUE(XF_SetSearchPath(dir_.c_str()));
    // The output is chosen before BASS_Init, and TearDown sets it back only after BASS_Free, so it
    // does not change under a running library.
    AudioSelectOutput(AudioOutput::Offline);
    ASSERT_NE(BASS_Init(-1, 44100, 16, nullptr), 0);
    BASS_Start();
  }
  void TearDown() override {
    BASS_Free();
    AudioSelectOutput(AudioOutput::Device);
    XF_Shutdown();
    // rmdir removes only an empty folder, so every file a test creates there has to be listed in
    // written_.
    for (const std::string& name : written_) std::remove((dir_ + "/" + name).c_str());
    rmdir(dir_.c_str());
  }

  void Write(const char* name, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen((dir_ + "/" + name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // An empty vector may have a null data pointer, so fwrite is skipped; fopen has already
    // created the empty file.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    written_.push_back(name);
  }

  void WritePacked(const char* name, const std::vector<std::uint8_t>& module) {
    std::vector<std::uint8_t> file;
    // A failed ASSERT leaves this helper only, not the test that called it; the file is then
    // missing and the test's Load fails.
    ASSERT_EQ(PackModule(module.data(), module.size(), &file), S_OK);
    Write(name, file);
  }

  static void Render(std::uint32_t frames) {
    // Two 16-bit samples for each stereo frame. The sound itself is thrown away; the call is made
    // to move the song on.
    std::vector<std::int16_t> buffer(2 * frames);
    ASSERT_TRUE(AudioRenderOffline(buffer.data(), frames));
  }

  // The position holds the row in its upper 16 bits and the order in the lower 16: 63 << 16 is
  // order 0, row 63.
  static std::uint32_t Row(HMUSIC handle) { return BASS_ChannelGetPosition(handle) >> 16; }

  std::string dir_;
  std::vector<std::string> written_;
};

TEST_F(MusicPlayerTest, LoadResultsAndTheStateTheyLeave) {
  WritePacked("good.pfarc", MakeTestModule());
  // A sound packed file around bytes that are no module, so it passes the checks on the file and
  // fails only in the audio library.
  WritePacked("notamodule.pfarc", std::vector<std::uint8_t>(3000, 0x42));
  std::vector<std::uint8_t> good;
  // The two calls make separate temporaries, both alive until the statement ends; this relies on
  // their being the same size.
  PackModule(MakeTestModule().data(), MakeTestModule().size(), &good);
  std::vector<std::uint8_t> beyond = good;
  beyond[10] = 0xFF;  // P far beyond the file's end
  std::vector<std::uint8_t> fewer = good;
  fewer[6] += 1;  // U one more than the payload holds
  std::vector<std::uint8_t> more = good;
  more[6] -= 1;   // U one less
  std::vector<std::uint8_t> damaged = good;
  damaged[PackedModuleHeaderSize + 40] ^= 0x10;
  Write("empty.pfarc", {});
  Write("short.pfarc", {'P', 'F', 'A'});
  Write("magiconly.pfarc", {'P', 'F', 'A', 'R', 'C', '1'});
  // A full 14-byte header with U = 1 and P = 1, then one payload byte: the sizes agree with the
  // file, so the magic is the fault reported.
  Write("badmagic.pfarc", {'P', 'F', 'A', 'R', 'C', '2', 1, 0, 0, 0, 1, 0, 0, 0, 0});
  Write("beyond.pfarc", beyond);
  Write("fewer.pfarc", fewer);
  Write("more.pfarc", more);
  Write("damaged.pfarc", damaged);
  const std::string u = std::to_string(MakeTestModule().size());
  const std::string uPlusOne = std::to_string(MakeTestModule().size() + 1);

  // The reason is what a person reads after the report's fixed message.
  struct Case {
    const char* file;
    ResultCode expected;
    std::string reasonStart;
  } cases[] = {
      {"missing.pfarc", RESULT_FILE_NOT_FOUND, "not found"},
      {"empty.pfarc", E_INVALIDARG, "truncated: the file ends inside its header"},
      {"short.pfarc", E_INVALIDARG, "truncated: the file ends inside its header"},
      {"magiconly.pfarc", E_INVALIDARG, "truncated: the file ends inside its header"},
      {"badmagic.pfarc", E_INVALIDARG, "not a packed music file (it does not begin with PFARC1)"},
      {"beyond.pfarc", E_INVALIDARG, "truncated: its header gives a payload of "},
      {"fewer.pfarc", E_INVALIDARG, "the payload inflates to " + u + " bytes, not the " + uPlusOne + " its header gives"},
      {"more.pfarc", E_INVALIDARG, "the payload is cut short or holds more than the "},
      {"damaged.pfarc", E_INVALIDARG, "the payload is damaged (zlib: "},
      {"notamodule.pfarc", AudioErrorModuleRefused, "the module was refused: "},  // the library's own code, unchanged
      {"good.pfarc", S_OK, ""},
  };
  for (const Case& c : cases) {
    // A new player for each case, so the state seen afterwards comes from this load alone.
    MusicPlayer player;
    EXPECT_EQ(player.Load(c.file), c.expected) << c.file;
    // rfind from position 0 matches only at the start of the text. An empty prefix matches
    // anything, which is why success is checked for an empty reason separately.
    EXPECT_EQ(player.LoadFailure().rfind(c.reasonStart, 0), 0u) << c.file << ": " << player.LoadFailure();
    if (c.expected == S_OK) {
      EXPECT_EQ(player.LoadFailure(), "");
    }
    EXPECT_EQ(player.State(), c.expected == S_OK ? MusicPlayer::Stopped : MusicPlayer::Empty) << c.file;
    EXPECT_EQ(player.Handle() != 0, c.expected == S_OK) << c.file;
  }
  // Every failure closed its file: many more failed loads than the table
  // has entries still leave room to open one.
  MusicPlayer player;
  // Odd rounds fail on the sizes in a complete header, even rounds on a header that ends too
  // early, so both ways out must close the file.
  for (int i = 0; i < XF_MaxOpenFiles + 10; ++i) ASSERT_EQ(player.Load(i % 2 ? "beyond.pfarc" : "short.pfarc"), E_INVALIDARG);
  int handle = XF_Open("good.pfarc");
  EXPECT_NE(handle, 0);
  XF_Close(handle);
}

TEST_F(MusicPlayerTest, FollowsItsStateTableAndAsksTheLibraryOnlyOnAChange) {
  WritePacked("filter.pfarc", MakeTestModule());
  MusicPlayer player;
  // Nothing happens to an empty player.
  player.Play();
  player.Stop();
  player.TogglePause();
  player.Unload();
  EXPECT_EQ(player.State(), MusicPlayer::Empty);

  ASSERT_EQ(player.Load("filter.pfarc"), S_OK);
  // Kept apart from the player, so the channel can still be asked about after Unload has cleared
  // the player's handle.
  HMUSIC music = player.Handle();
  EXPECT_EQ(BASS_ChannelIsActive(music), AudioChannelStopped);
  player.Stop();  // on a stopped player: nothing
  player.TogglePause();
  EXPECT_EQ(player.State(), MusicPlayer::Stopped);

  player.Play();
  EXPECT_EQ(player.State(), MusicPlayer::Playing);
  EXPECT_EQ(BASS_ChannelIsActive(music), AudioChannelPlaying);
  Render(20000);
  std::uint32_t row = Row(music);
  // Row 31 or later after 20000 frames means a row lasts under 20000 / 31 = 645 frames. The 5000
  // frames rendered below therefore span at least seven rows, enough to tell a paused song from a
  // moving one.
  ASSERT_GT(row, 30u);
  // A second Play does not reach the library, which would restart the song.
  player.Play();
  EXPECT_EQ(Row(music), row);

  player.TogglePause();
  EXPECT_EQ(player.State(), MusicPlayer::Paused);
  EXPECT_EQ(BASS_ChannelIsActive(music), AudioChannelPaused);
  Render(5000);
  EXPECT_EQ(Row(music), row);
  player.TogglePause();
  EXPECT_EQ(player.State(), MusicPlayer::Playing);
  Render(5000);
  EXPECT_GT(Row(music), row);

  // Play from Paused starts the song again from its beginning.
  player.TogglePause();
  player.Play();
  EXPECT_EQ(player.State(), MusicPlayer::Playing);
  // The whole position is compared, order and row together, and nothing has been rendered since
  // Play.
  EXPECT_EQ(BASS_ChannelGetPosition(music), 0u);

  player.Stop();
  EXPECT_EQ(player.State(), MusicPlayer::Stopped);
  EXPECT_EQ(BASS_ChannelIsActive(music), AudioChannelStopped);

  player.Unload();
  EXPECT_EQ(player.State(), MusicPlayer::Empty);
  EXPECT_EQ(player.Handle(), 0u);
  EXPECT_EQ(BASS_ChannelGetPosition(music), AudioNoPosition) << "the module was freed";
}

TEST_F(MusicPlayerTest, SetStateMapsItsTargets) {
  WritePacked("filter.pfarc", MakeTestModule());
  // The player is already playing when the target is set: 0, 1 and 3 must change its state, while
  // 2 and the values above 3 must leave it playing.
  struct Case {
    unsigned target;
    int expected;
  } cases[] = {{0, MusicPlayer::Empty}, {1, MusicPlayer::Stopped}, {2, MusicPlayer::Playing},
               {3, MusicPlayer::Paused}, {4, MusicPlayer::Playing}, {0xFFFFFFFFu, MusicPlayer::Playing}};
  for (const Case& c : cases) {
    MusicPlayer player;
    ASSERT_EQ(player.Load("filter.pfarc"), S_OK);
    player.Play();
    player.SetState(c.target);
    EXPECT_EQ(player.State(), c.expected) << "target " << c.target;
  }
}

TEST_F(MusicPlayerTest, DestroyingAPlayingPlayerStopsAndFreesTheModule) {
  WritePacked("filter.pfarc", MakeTestModule());
  auto player = std::make_unique<MusicPlayer>();
  ASSERT_EQ(player->Load("filter.pfarc"), S_OK);
  player->Play();
  // Copied before the player goes, since the checks after reset() need the handle of a module that
  // no longer exists.
  HMUSIC music = player->Handle();
  Render(1000);
  player.reset();
  EXPECT_EQ(BASS_ChannelIsActive(music), AudioChannelStopped);
  EXPECT_EQ(BASS_ChannelGetPosition(music), AudioNoPosition);
  // The library's error code belongs to its latest call, here the position query just above, so no
  // other library call may come between them.
  EXPECT_EQ(BASS_ErrorGetCode(), AudioErrorBadHandle);
}

TEST_F(MusicPlayerTest, TheEndOfTheSongIsTheLibrarysToTell) {
  TestModuleShape shape;
  // One order of 64 rows keeps the song short enough to render past its end.
  shape.orders = 1;
  WritePacked("filter.pfarc", MakeTestModule(shape));
  MusicPlayer player;
  ASSERT_EQ(player.Load("filter.pfarc"), S_OK);
  player.Play();
  // The length of all 64 rows plus 1000 frames, so the channel has run out of song when it is
  // asked.
  Render(static_cast<std::uint32_t>(64 * TestModuleRowFrames(shape, 44100)) + 1000);
  EXPECT_EQ(BASS_ChannelIsActive(player.Handle()), AudioChannelStopped);
  EXPECT_EQ(BASS_ChannelGetPosition(player.Handle()), 63u << 16) << "order 0, row 63: the last row heard";
  // The player's state follows the calls made on it, not the channel: it stays Playing after the
  // sound has ended, and code that waits for the end must ask the library.
  EXPECT_EQ(player.State(), MusicPlayer::Playing);
}

TEST_F(MusicPlayerTest, LoadingOverALoadedModuleReleasesTheOldOneOnlyOnSuccess) {
  WritePacked("first.pfarc", MakeTestModule());
  WritePacked("second.pfarc", MakeTestModule());
  MusicPlayer player;
  ASSERT_EQ(player.Load("first.pfarc"), S_OK);
  HMUSIC first = player.Handle();
  EXPECT_EQ(player.Load("missing.pfarc"), RESULT_FILE_NOT_FOUND);
  // A failed load changes nothing: the first module keeps its handle and the player its state.
  EXPECT_EQ(player.Handle(), first);
  EXPECT_EQ(player.State(), MusicPlayer::Stopped);
  ASSERT_EQ(player.Load("second.pfarc"), S_OK);
  EXPECT_NE(player.Handle(), first);
  EXPECT_EQ(BASS_ChannelGetPosition(first), AudioNoPosition) << "the first module was freed";
}

}  // namespace
