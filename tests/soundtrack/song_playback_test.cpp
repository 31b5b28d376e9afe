// The soundtrack as a build product: the same bytes on every build, a
// standard file other players read, packed into filter.pfarc and played by
// the show's music player to its last order.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "engine/music_player.h"
#include "engine/packed_module.h"
#include "platform/audio_library.h"
#include "platform/audio_offline.h"
#include "song_measure.h"
#include "vfs/xfile.h"

namespace soundtrack_test {
namespace {

// A file that cannot be opened reads as an empty vector, so callers must check for that
// themselves.
std::vector<std::uint8_t> ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A scratch directory for one test. Files must be made through Write, because the destructor
// deletes just the names recorded there and rmdir refuses a directory that still holds something.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/grelbit_song_XXXXXX";
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array.
    if (mkdtemp(pattern)) path_ = pattern;
  }
  ~TempDir() {
    for (const std::string &f : files_) std::remove(f.c_str());
    rmdir(path_.c_str());
  }
  std::string Write(const char *name, const std::vector<std::uint8_t> &bytes) {
    const std::string file = path_ + "/" + name;
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // path is handed out.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    files_.push_back(file);
    return file;
  }
  const std::string &Path() const { return path_; }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

TEST(SoundtrackBuild, SameBytesOnEveryBuild) {
  const std::vector<std::uint8_t> again = BuildSongModule();
  ASSERT_FALSE(again.empty());
  // One build is fresh and the other is the kept one, so anything that varies between two runs of
  // the builder shows here.
  EXPECT_TRUE(again == SongModule());
  // The build's own products hold the same module, plain and packed.
  const std::vector<std::uint8_t> built = ReadAll(GRELBIT_BUILT_MODULE);
  ASSERT_FALSE(built.empty()) << "the build did not write " << GRELBIT_BUILT_MODULE;
  EXPECT_TRUE(built == SongModule());
  const std::vector<std::uint8_t> packed = ReadAll(GRELBIT_BUILT_PACKED);
  std::vector<std::uint8_t> unpacked;
  ASSERT_EQ(UnpackModule(packed.data(), packed.size(), &unpacked), S_OK);
  EXPECT_TRUE(unpacked == SongModule());
}

TEST(SoundtrackBuild, AStandardPlayerReadsTheFile) {
  if (access("/usr/bin/openmpt123", X_OK) != 0) GTEST_SKIP() << "openmpt123 is not installed";
  TempDir dir;
  const std::string file = dir.Write("grelbit.xm", SongModule());
  // Error output is merged into the pipe so that a failed run explains itself in the messages
  // below.
  const std::string command = "/usr/bin/openmpt123 --info '" + file + "' 2>&1";
  std::FILE *pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  EXPECT_EQ(pclose(pipe), 0) << output;
  EXPECT_NE(output.find("FastTracker 2"), std::string::npos) << output;
  EXPECT_NE(output.find("Orders.....: 57"), std::string::npos) << output;
  EXPECT_NE(output.find("Channels...: 16"), std::string::npos) << output;
}

TEST(SoundtrackBuild, PackedFileRoundTrips) {
  std::vector<std::uint8_t> packed, unpacked;
  ASSERT_EQ(PackModule(SongModule().data(), SongModule().size(), &packed), S_OK);
  EXPECT_LT(packed.size(), SongModule().size());
  ASSERT_EQ(UnpackModule(packed.data(), packed.size(), &unpacked), S_OK);
  EXPECT_TRUE(unpacked == SongModule());
}

TEST(SoundtrackBuild, TheMusicPlayerPlaysItToTheLastOrder) {
  TempDir dir;
  std::vector<std::uint8_t> packed;
  ASSERT_EQ(PackModule(SongModule().data(), SongModule().size(), &packed), S_OK);
  dir.Write("filter.pfarc", packed);
  XF_Shutdown();
  ASSERT_TRUE(XF_SetSearchPath(dir.Path().c_str()));
  AudioSelectOutput(AudioOutput::Offline);
  ASSERT_NE(BASS_Init(-1, 44100, 16, nullptr), 0);
  BASS_Start();
  {
    // The inner scope destroys the player before BASS_Free runs.
    MusicPlayer player;
    ASSERT_EQ(player.Load("filter.pfarc"), S_OK);
    player.Play();
    const HMUSIC channel = player.Handle();
    // Pull the song in 50 ms blocks as the show's frames would hear it.
    std::vector<std::int16_t> block(2 * 2205);
    int lastOrder = 0, lastRow = 0;
    bool backwards = false;
    double seconds = 0;
    // The 200 s cap ends the test if the song never stops.
    while (BASS_ChannelIsActive(channel) == AudioChannelPlaying && seconds < 200) {
      // 2205 frames are 50 ms at 44100 Hz, with two samples to a frame.
      ASSERT_TRUE(AudioRenderOffline(block.data(), 2205));
      seconds += 0.05;
      const std::uint32_t position = BASS_ChannelGetPosition(channel);
      // The order is in the low 16 bits and the row in the high ones: 0x00380038 is order 56, row
      // 56.
      const int order = position & 0xFFFF, row = position >> 16;
      // Staying on the same position is allowed; a smaller order, or a smaller row within one
      // order, is not.
      backwards = backwards || order < lastOrder || (order == lastOrder && row < lastRow);
      lastOrder = order;
      lastRow = row;
    }
    EXPECT_EQ(lastOrder, 56) << "the last position heard";
    // At speed 3 and tempo 176 a row lasts about 43 ms, less than a block, so polling can step
    // over rows. Hence a lower bound and not an exact row.
    EXPECT_GE(lastRow, 56);
    EXPECT_FALSE(backwards) << "the position went back";
    EXPECT_NEAR(seconds, 155.3, 0.5);
  }
  BASS_Free();
  // The output choice outlives this test's objects, so it is put back for whatever runs next.
  AudioSelectOutput(AudioOutput::Device);
  XF_Shutdown();
}

}  // namespace
}  // namespace soundtrack_test
