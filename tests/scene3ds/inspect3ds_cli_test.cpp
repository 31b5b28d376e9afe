// The inspection tool as a person runs it: a sound file, damaged ones, one
// the library refuses, and the usage errors, each with its exit status and
// its message.
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scene_fixture.h"

namespace {

// The outcome of one run; `status` is -1 when the shell did not exit normally, a value no case
// expects.
struct ToolRun {
  int status;
  std::string output;  // stdout and stderr
};

class Inspect3dsCli : public SceneFileTest {
 protected:
  // `arguments` goes to the shell unquoted so that it splits into options; file names in it need
  // Path. The output goes through one file that each run overwrites, and it is read only after
  // std::system has returned, when the tool is done writing.
  ToolRun Run(const std::string& arguments) {
    const std::string out = directory_ + "/tool.out";
    const std::string command = std::string("'") + INSPECT3DS_PATH + "' " + arguments + " > '" + out + "' 2>&1";
    const int raw = std::system(command.c_str());
    std::ifstream in(out);
    return ToolRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1,
                   std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
  }
  // The single quotes keep the path one shell word, so neither the directory nor `name` may
  // contain one.
  std::string Path(const char* name) const { return "'" + directory_ + "/" + name + "'"; }
};

TEST_F(Inspect3dsCli, ExitStatusesAndMessages) {
  w3::SceneDesc desc;
  desc.meshes = {QuadMesh("Quad")};
  desc.nodes = {ObjectNode("Quad", 0, -1)};
  const std::vector<std::uint8_t> good = w3::WriteScene(desc);
  Save("good.3ds", good);
  // The outer length still counts the whole file, so the damage is reported at offset 0, in chunk
  // 4D4D.
  Save("cut.3ds", std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2)));
  std::vector<std::uint8_t> old = good;
  old[28] = 1;  // the version byte: a sound tree the library refuses
  Save("old.3ds", old);
  // A vertex list whose count needs more than its chunk holds: a sound tree
  // the library refuses at the list's offset.
  w3::ChunkWriter w;
  // Leaves two chunks open, which is why five End calls below close only three Begin calls.
  w3::BeginWorldFile(w);
  w.Begin(0x4000);
  w.Name("M");
  w.Begin(0x4100);
  // Taken before Begin, so it is the offset of the chunk's header, the place the tool's message
  // must name.
  const std::string listAt = std::to_string(w.size());
  w.Begin(0x4110);
  // Nine vertices need 108 bytes, and 4 follow. The chunk lengths still agree, so --tree accepts
  // this file with status 0 while --scene fails with 1.
  w.U16(9);
  w.Float(1);
  w.End();
  w.End();
  w.End();
  w.End();
  w.End();
  Save("vertices.3ds", w.bytes());

  // Status 0 is success, 1 a file or node that cannot be used, 2 a usage error. Each text in
  // `said` must occur somewhere in the output, in any order.
  struct Case {
    std::string arguments;
    int status;
    std::vector<std::string> said;
  } cases[] = {
      {Path("good.3ds"), 0, {"4D4D 3DS file", "mesh ", "\"Quad\"", "node 0: object \"Quad\""}},
      {"--node 0 --frame 0 " + Path("good.3ds"), 0, {"node 0 (object \"Quad\") at frame 0"}},
      {"--tree " + Path("cut.3ds"), 1, {"!! bad length", "cut.3ds: damaged chunk tree: chunk 4D4D at offset 0"}},
      {Path("cut.3ds"), 1, {"cut.3ds: LoadScene: 3 (damaged at offset 0, in chunk 0x4D4D of the world pass)\n"}},
      {"--scene " + Path("vertices.3ds"), 1,
       {"vertices.3ds: LoadScene: 3 (damaged at offset " + listAt + ", in chunk 0x4110 of the world pass)\n"}},
      {"--tree " + Path("vertices.3ds"), 0, {"4110 vertex list", "count 9"}},
      {"--scene " + Path("old.3ds"), 1, {"old.3ds: LoadScene: 4 (version below 2)"}},
      {"--node 7 --frame 0 " + Path("good.3ds"), 1, {"good.3ds: no node 7"}},
      {Path("missing.3ds"), 1, {"missing.3ds: No such file or directory"}},
      {"--bogus " + Path("good.3ds"), 2, {"inspect3ds: unknown option --bogus\nusage:"}},
      {"--node 3 " + Path("good.3ds"), 2, {"inspect3ds: --node and --frame go together"}},
      {"--frame x " + Path("good.3ds"), 2, {"inspect3ds: --frame: not a number: x"}},
      {"--flags", 2, {"inspect3ds: --flags needs a value"}},
      {"", 2, {"inspect3ds: no file named"}},
      {"--version", 0, {"inspect3ds (Grelbit) "}},
      {"--help", 0, {"usage: inspect3ds"}},
  };
  for (const Case& c : cases) {
    const ToolRun run = Run(c.arguments);
    // The tool's output is added to the message, since a wrong status alone would not show what
    // went wrong.
    EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
    for (const std::string& text : c.said) {
      EXPECT_NE(run.output.find(text), std::string::npos) << c.arguments << ": " << text << "\n" << run.output;
    }
  }
}

}  // namespace
