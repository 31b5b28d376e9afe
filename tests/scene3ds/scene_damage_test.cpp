// Where a damaged file is damaged: each file below is built chunk by chunk,
// and the expected place (offset, chunk id, pass) is the writer's offset at
// the moment it began the chunk that was made wrong. Other outcomes of a
// load leave the place unknown.
#include <climits>
#include <functional>
#include <string>

#include "scene3ds/chunk_reader.h"
#include "scene_fixture.h"

namespace {

using Body = ChunkBody;

void Patch32(std::vector<std::uint8_t>* bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::vector<std::uint8_t> File(const Body& world, const Body& motion = nullptr) {
  return HandBuiltFile(world, motion);
}

int Here(const w3::ChunkWriter& w) { return static_cast<int>(w.size()); }

void Vertices(w3::ChunkWriter& w, std::uint16_t declared, int written) {
  w.Begin(0x4110);
  w.U16(declared);
  for (int i = 0; i < written; ++i) w.Float(i), w.Float(0), w.Float(1);
  w.End();
}

void Faces(w3::ChunkWriter& w, std::uint16_t a, std::uint16_t b, std::uint16_t c) {
  w.Begin(0x4120);
  w.U16(1);
  w.U16(a), w.U16(b), w.U16(c), w.U16(0);
  w.End();
}

// 4000 "name" > 4100 mesh > `inside`.
void MeshObject(w3::ChunkWriter& w, const char* name, const Body& inside) {
  w.Begin(0x4000);
  w.Name(name);
  w.Begin(0x4100);
  inside(w);
  w.End();
  w.End();
}

void GoodMesh(w3::ChunkWriter& w) {
  MeshObject(w, "M", [](w3::ChunkWriter& m) {
    Vertices(m, 3, 3);
    Faces(m, 0, 1, 2);
  });
}

// An object node (id 0) for the record `name`, with `tracks`.
void Node(w3::ChunkWriter& w, const char* name, const Body& tracks = nullptr) {
  w.Begin(0xB002);
  w.Begin(0xB030);
  w.U16(0);
  w.End();
  w.Begin(0xB010);
  w.Name(name);
  w.U16(0), w.U16(0), w.U16(0xFFFF);
  w.End();
  if (tracks) tracks(w);
  w.End();
}

struct DamageCase {
  const char* what;
  std::vector<std::uint8_t> bytes;
  int offset;
  std::uint16_t chunkId;
  std::uint32_t pass;
};

std::vector<DamageCase> Cases() {
  std::vector<DamageCase> cases;
  int at = -1;  // where the damaged chunk begins, taken while the file is written
  // The place is read after the file is written.
  auto add = [&](const char* what, std::vector<std::uint8_t> bytes, std::uint16_t chunkId, std::uint32_t pass) {
    cases.push_back({what, std::move(bytes), at, chunkId, pass});
  };

  // A vertex list's header claims more than the mesh holds: the list is the
  // innermost chunk whose header is bad.
  auto overrun = File([&](w3::ChunkWriter& w) {
    MeshObject(w, "M", [&](w3::ChunkWriter& mesh) {
      at = Here(mesh);
      Vertices(mesh, 3, 3);
    });
  });
  Patch32(&overrun, static_cast<std::size_t>(at) + 2, 1000);
  add("header overrunning its parent", overrun, 0x4110, ScenePassWorld);

  // A chunk the world pass skips still has its header checked.
  auto shortChunk = File([&](w3::ChunkWriter& w) {
    GoodMesh(w);
    at = Here(w);
    w.Begin(0x0100);
    w.Float(1);
    w.End();
  });
  Patch32(&shortChunk, static_cast<std::size_t>(at) + 2, 5);
  add("skipped chunk with a length below its header", shortChunk, 0x0100, ScenePassWorld);

  // The file's own chunk reaches past the end of the file.
  auto cut = File(GoodMesh);
  cut.resize(cut.size() - 7);
  at = 0;
  add("file cut short", cut, 0x4D4D, ScenePassWorld);

  add("vertex count beyond its chunk", File([&](w3::ChunkWriter& w) {
        MeshObject(w, "M", [&](w3::ChunkWriter& mesh) {
          at = Here(mesh);
          Vertices(mesh, 60000, 2);
        });
      }),
      0x4110, ScenePassWorld);

  add("face index beyond the vertex list", File([&](w3::ChunkWriter& w) {
        MeshObject(w, "M", [&](w3::ChunkWriter& mesh) {
          Vertices(mesh, 3, 3);
          at = Here(mesh);
          Faces(mesh, 0, 1, 3);
        });
      }),
      0x4120, ScenePassWorld);

  // A second vertex list too short for the faces already read.
  add("vertex list too short for the faces", File([&](w3::ChunkWriter& w) {
        GoodMesh(w);
        MeshObject(w, "N", [&](w3::ChunkWriter& mesh) {
          Vertices(mesh, 3, 3);
          Faces(mesh, 0, 1, 2);
          at = Here(mesh);
          Vertices(mesh, 2, 2);
        });
      }),
      0x4110, ScenePassWorld);

  // The face list's material group (a sub-chunk of it) overruns the face
  // list: the group's place, not the face list's nor the mesh's.
  auto group = File([&](w3::ChunkWriter& w) {
    MeshObject(w, "M", [&](w3::ChunkWriter& mesh) {
      Vertices(mesh, 3, 3);
      mesh.Begin(0x4120);
      mesh.U16(1);
      mesh.U16(0), mesh.U16(1), mesh.U16(2), mesh.U16(0);
      at = Here(mesh);
      mesh.Begin(0x4130);
      mesh.Name("X");
      mesh.U16(0);
      mesh.End();
      mesh.End();
    });
  });
  Patch32(&group, static_cast<std::size_t>(at) + 2, 200);
  add("sub-chunk of a face list overrunning it", group, 0x4130, ScenePassWorld);

  add("object name without its terminator", File([&](w3::ChunkWriter& w) {
        GoodMesh(w);
        at = Here(w);
        w.Begin(0x4000);
        w.Bytes("abc", 3);
        w.End();
      }),
      0x4000, ScenePassWorld);

  // Four bytes after the last mesh: no whole header, so no chunk id.
  add("trailing bytes too few for a header", File([&](w3::ChunkWriter& w) {
        GoodMesh(w);
        at = Here(w);
        w.U16(0x4000);
        w.U16(0);
      }),
      0, ScenePassWorld);

  // Too short to hold the version byte at offset 28.
  auto tiny = File(nullptr);
  tiny.resize(20);
  at = 28;
  add("file cut before its version byte", tiny, 0, ScenePassWorld);

  // 4D4D is at level 1, 3D3D at 2, the n-th 4F00 (from 0) at n + 3. The
  // deepest level followed is kMaxChunkDepth: that chunk's sub-chunks are
  // refused, and it is the place.
  std::vector<int> nested;
  auto deep = File([&](w3::ChunkWriter& w) {
    for (int i = 0; i < 1000; ++i) {
      nested.push_back(Here(w));
      w.Begin(0x4F00);
    }
    for (int i = 0; i < 1000; ++i) w.End();
  });
  at = nested[kMaxChunkDepth - 3];
  add("nesting a thousand deep", deep, 0x4F00, ScenePassWorld);

  // Keyframer damage: the world loads, the second pass finds it.
  add("key count beyond its track chunk", File(GoodMesh,
                                               [&](w3::ChunkWriter& w) {
                                                 Node(w, "M", [&](w3::ChunkWriter& t) {
                                                   at = Here(t);
                                                   t.Begin(0xB020);
                                                   t.U16(0), t.U32(0), t.U32(0);
                                                   t.U32(65535);
                                                   t.U32(0), t.U16(0);
                                                   t.Float(1), t.Float(2), t.Float(3);
                                                   t.End();
                                                 });
                                               }),
      0xB020, ScenePassKeyframer);

  auto node = File(GoodMesh, [&](w3::ChunkWriter& w) {
    Node(w, "M");
    at = Here(w);
    Node(w, "M");
  });
  Patch32(&node, static_cast<std::size_t>(at) + 2, 0x7FFFFFFF);
  add("node chunk overrunning the keyframer", node, 0xB002, ScenePassKeyframer);

  add("node header outside a node chunk", File(GoodMesh,
                                               [&](w3::ChunkWriter& w) {
                                                 at = Here(w);
                                                 w.Begin(0xB010);
                                                 w.Name("M");
                                                 w.U16(0), w.U16(0), w.U16(0xFFFF);
                                                 w.End();
                                               }),
      0xB010, ScenePassKeyframer);
  return cases;
}

class SceneDamageTest : public SceneFileTest {};

TEST_F(SceneDamageTest, EachDamagedFileNamesItsInnermostChunk) {
  for (const DamageCase& c : Cases()) {
    for (std::uint32_t flags : {0u, 0x13u, 0x7Fu}) {
      ASSERT_EQ(LoadBytes(c.bytes, flags), SceneReadFailed) << c.what;
      const SceneDamage damage = SceneLibrary::LastDamage();
      EXPECT_TRUE(damage.known) << c.what;
      EXPECT_EQ(damage.offset, c.offset) << c.what;
      EXPECT_EQ(damage.chunkId, c.chunkId) << c.what;
      EXPECT_EQ(damage.pass, c.pass) << c.what;
    }
  }
}

TEST_F(SceneDamageTest, OnlyResultThreeLeavesAPlace) {
  const std::vector<std::uint8_t> damaged = File(
      [](w3::ChunkWriter& w) { MeshObject(w, "M", [](w3::ChunkWriter& m) { Vertices(m, 60000, 2); }); });
  std::vector<std::uint8_t> old = File(GoodMesh);
  old[28] = 1;  // the version byte
  struct Case {
    const char* what;
    std::function<SceneResult()> load;
    SceneResult expected;
  } cases[] = {
      {"a sound file", [&] { return LoadBytes(File(GoodMesh, [](w3::ChunkWriter& w) { Node(w, "M"); })); },
       SceneOk},
      {"a file that is not there", [&] { return library_->LoadScene("absent.3ds", scene_); }, SceneOpenFailed},
      {"a name that is no scene file", [&] { return library_->LoadWorld("test.txt", scene_); },
       SceneBadExtension},
      {"an old version", [&] { return LoadBytes(old); }, SceneBadVersion},
      {"a node naming no record",
       [&] { return LoadBytes(File(GoodMesh, [](w3::ChunkWriter& w) { Node(w, "Ghost"); })); }, SceneNotFound},
      {"a keyframer pass without a world", [&] {
         Scene empty{};
         return library_->LoadMotion("test.3ds", &empty);
       },
       SceneNoScene},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(LoadBytes(damaged), SceneReadFailed) << c.what;
    ASSERT_TRUE(SceneLibrary::LastDamage().known) << c.what;
    EXPECT_EQ(c.load(), c.expected) << c.what;
    const SceneDamage damage = SceneLibrary::LastDamage();
    EXPECT_FALSE(damage.known) << c.what;
    EXPECT_EQ(damage.offset, 0) << c.what;
    EXPECT_EQ(damage.chunkId, 0) << c.what;
    EXPECT_EQ(damage.pass, 0u) << c.what;
  }
}

TEST(SceneDamageWords, SayWhereWhenTheyKnow) {
  auto place = [](int offset, std::uint16_t id, std::uint32_t pass) {
    SceneDamage damage;
    damage.known = true;
    damage.offset = offset;
    damage.chunkId = id;
    damage.pass = pass;
    return damage;
  };
  struct Case {
    SceneResult result;
    SceneDamage damage;
    const char* words;
  } cases[] = {
      {3, place(1234, 0x4110, ScenePassWorld), "damaged at offset 1234, in chunk 0x4110 of the world pass"},
      {3, place(77, 0xB020, ScenePassKeyframer), "damaged at offset 77, in chunk 0xB020 of the keyframer pass"},
      {3, place(28, 0, ScenePassWorld), "damaged: too short for a scene (it ends before offset 28)"},
      {3, place(40, 0, ScenePassWorld), "damaged at offset 40 of the world pass"},
      {3, place(INT_MAX, 0xFFFF, ScenePassKeyframer),
       "damaged at offset 2147483647, in chunk 0xFFFF of the keyframer pass"},
      {3, SceneDamage{}, "damaged file"},
      {2, SceneDamage{}, "not found, or it cannot be opened"},
      // A place goes with 3 only.
      {256, place(40, 0x4000, ScenePassWorld), "a name the world does not hold"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(DescribeLoadResult(c.result, c.damage).text, c.words) << c.words;
  }
}

}  // namespace
