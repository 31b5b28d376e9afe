// The pfarc tool as a user runs it: its commands, exit statuses and files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio_test_module.h"
#include "engine/packed_module.h"

namespace {

// Runs the pfarc program through a shell and judges it by its exit status, the text it prints and
// the files it leaves. The fixture gives each test its own temporary folder: inputs go in through
// Write, Pfarc runs a command line over them, and Read or Exists looks at what came out. Packed
// inputs come from the tool's own pack command, or straight from PackModule where the payload is
// one the tool would refuse to pack.
struct ToolRun {
  int status;
  std::string out;
};

class PfarcTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/grelbit_pfarc_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  // Runs even when SetUp failed; dir_ is then empty and the command names no folder to remove.
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string Path(const char* name) const { return dir_ + "/" + name; }

  // Runs pfarc with `arguments`; stdout and stderr together in `out`.
  ToolRun Pfarc(const std::string& arguments) const {
    // Callers quote the paths inside `arguments` themselves. The redirection of stdout must come
    // before 2>&1, or stderr would not reach the file. Each run overwrites out.txt, so it holds
    // the latest run only.
    std::string command = std::string("'") + PFARC_PATH + "' " + arguments + " > '" + Path("out.txt") + "' 2>&1";
    int raw = std::system(command.c_str());
    std::ifstream in(Path("out.txt"));
    // std::system returns a wait status, not an exit code. An abnormal end becomes -1, which no
    // test expects.
    return ToolRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1,
               std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
  }

  void Write(const char* name, const std::vector<std::uint8_t>& bytes) const {
    // The temporary stream closes at the end of the statement, so the bytes are on file before the
    // tool starts. An empty vector still creates an empty file.
    std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<std::streamsize>(bytes.size()));
  }

  std::vector<std::uint8_t> Read(const char* name) const {
    // A file that cannot be opened reads as an empty vector, not as a failure, so callers check
    // the size or the content.
    std::ifstream in(Path(name), std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  bool Exists(const char* name) const { return access(Path(name).c_str(), F_OK) == 0; }

  std::string dir_;
};

TEST_F(PfarcTool, PacksUnpacksAndDescribesAModule) {
  std::vector<std::uint8_t> module = MakeTestModule();
  Write("song.mod", module);
  ASSERT_EQ(Pfarc("pack '" + Path("song.mod") + "' '" + Path("song.pfarc") + "'").status, 0);
  std::vector<std::uint8_t> packed = Read("song.pfarc");
  // The header is 6 bytes of magic and two 4-byte sizes, 14 in all. Stopping here keeps the
  // iterator arithmetic and the `size() - 14` below within range.
  ASSERT_GT(packed.size(), 14u);
  EXPECT_EQ(std::string(packed.begin(), packed.begin() + 6), "PFARC1");

  ToolRun info = Pfarc("info '" + Path("song.pfarc") + "'");
  EXPECT_EQ(info.status, 0);
  EXPECT_NE(info.out.find("unpacked size: " + std::to_string(module.size()) + " bytes"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("packed size:   " + std::to_string(packed.size() - 14) + " bytes"), std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find("payload:       ok"), std::string::npos) << info.out;

  ASSERT_EQ(Pfarc("unpack '" + Path("song.pfarc") + "' '" + Path("again.mod") + "'").status, 0);
  EXPECT_EQ(Read("again.mod"), module);
}

TEST_F(PfarcTool, FailsClearlyAndLeavesNoPartialOutput) {
  std::vector<std::uint8_t> module = MakeTestModule();
  Write("song.mod", module);
  ASSERT_EQ(Pfarc("pack '" + Path("song.mod") + "' '" + Path("song.pfarc") + "'").status, 0);
  std::vector<std::uint8_t> packed = Read("song.pfarc");
  // Half the file keeps the whole header as long as the file has at least 28 bytes, so the payload
  // size it gives now reaches past the end.
  packed.resize(packed.size() / 2);
  Write("cut.pfarc", packed);
  Write("empty.mod", {});

  struct Case {
    std::string arguments;
    int status;
    std::string message;
    // Name of the output that a failed command must not leave behind; null where there is none to
    // look for.
    const char* mustNotExist;
  } cases[] = {
      {"unpack '" + Path("cut.pfarc") + "' '" + Path("cut.mod") + "'", 1, "cut.pfarc: the payload of", "cut.mod"},
      {"unpack '" + Path("song.mod") + "' '" + Path("x.mod") + "'", 1, "song.mod: not a packed music file", "x.mod"},
      {"unpack '" + Path("missing.pfarc") + "' '" + Path("y.mod") + "'", 1,
       "pfarc: " + Path("missing.pfarc") + ": No such file or directory", "y.mod"},
      {"pack '" + Path("empty.mod") + "' '" + Path("e.pfarc") + "'", 1, "empty.mod: not a module the show can play",
       "e.pfarc"},
      {"pack '" + Path("song.mod") + "' '" + Path("no/such/dir/z.pfarc") + "'", 1,
       "z.pfarc: No such file or directory", nullptr},
      {"info '" + Path("cut.pfarc") + "'", 1, "beyond the file's end", nullptr},
      {"info '" + Path("song.mod") + "'", 1, "no PFARC1 header", nullptr},
      {"", 2, "usage:", nullptr},
      {"pack '" + Path("song.mod") + "'", 2, "pack takes two files", nullptr},
      {"extract a b", 2, "pfarc: unknown command extract\nusage:", nullptr},
      {"--help", 0, "pfarc pack IN.xm OUT.pfarc", nullptr},
      {"--version", 0, "pfarc (Grelbit) ", nullptr},
  };
  for (const Case& c : cases) {
    ToolRun run = Pfarc(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.out;
    // The message may stand anywhere in the output, on either stream.
    EXPECT_NE(run.out.find(c.message), std::string::npos) << c.arguments << "\n" << run.out;
    if (c.mustNotExist) {
      EXPECT_FALSE(Exists(c.mustNotExist)) << c.arguments;
    }
  }
}

TEST_F(PfarcTool, RefusesPayloadsThatAreNotModules) {
  // Well-formed packed files around payloads the show's audio library
  // refuses: pfarc must neither write nor pass them.
  const std::string text = "This is a letter, not a song.\n";
  struct Case {
    const char* name;
    std::vector<std::uint8_t> payload;
  } cases[] = {
      {"text", std::vector<std::uint8_t>(text.begin(), text.end())},
      {"zeros", std::vector<std::uint8_t>(4096, 0)},
      {"nothing", {}},  // U = 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> packed;
    // PackModule compresses any bytes, even none; the check that they form a module lies in the
    // tool.
    ASSERT_EQ(PackModule(c.payload.data(), c.payload.size(), &packed), S_OK);
    Write("payload.pfarc", packed);
    Write("payload.bin", c.payload);

    ToolRun info = Pfarc("info '" + Path("payload.pfarc") + "'");
    EXPECT_EQ(info.status, 1) << info.out;
    EXPECT_NE(info.out.find("payload:       INVALID"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("payload.pfarc: the payload is not a module the show can play (libopenmpt: "),
              std::string::npos) << info.out;

    // The same bytes unpacked must be refused on the way in too. No case may create again.pfarc,
    // so its absence means something in each round.
    ToolRun pack = Pfarc("pack '" + Path("payload.bin") + "' '" + Path("again.pfarc") + "'");
    EXPECT_EQ(pack.status, 1) << pack.out;
    EXPECT_NE(pack.out.find("payload.bin: not a module the show can play"), std::string::npos) << pack.out;
    EXPECT_FALSE(Exists("again.pfarc"));
  }
}

}  // namespace
