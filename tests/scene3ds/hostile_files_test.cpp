// Damaged and hostile files: each gives its result code, leaves no partial
// scene behind, and (under the sanitizer build) reads nothing out of bounds
// and leaks nothing.
#include <cmath>
#include <functional>

#include "scene_fixture.h"

namespace {

using Body = ChunkBody;

// Runs `world` and, when given, `motion` through HandBuiltFile; a case with no keyframer section
// leaves `motion` null.
std::vector<std::uint8_t> File(const Body& world, const Body& motion = nullptr) {
  return HandBuiltFile(world, motion);
}

// `declared` and `written` are separate so that a case can promise more points than it stores:
// (60000, 2) claims 720,000 bytes of floats and writes 24. The points are (i, 0, 1), which all lie
// on one line.
void Vertices(w3::ChunkWriter& w, std::uint16_t declared, int written) {
  w.Begin(0x4110);
  w.U16(declared);
  for (int i = 0; i < written; ++i) w.Float(i), w.Float(0), w.Float(1);
  w.End();
}

// `abc` holds three indices per face, so its size must be a multiple of 3 or the loop reads past
// its end. `declared` goes out as given and is not checked against the faces written. The fourth
// word of each face is its flags, left at 0.
void Faces(w3::ChunkWriter& w, std::uint16_t declared, std::vector<std::uint16_t> abc) {
  w.Begin(0x4120);
  w.U16(declared);
  for (std::size_t i = 0; i < abc.size(); i += 3) {
    w.U16(abc[i]), w.U16(abc[i + 1]), w.U16(abc[i + 2]), w.U16(0);
  }
  w.End();
}

// The returned body runs later, when File writes the chunks, so the lambda captures `name` and
// `inside` by copy; references would dangle for the temporaries passed in by the cases. `inside`
// writes at the level of the mesh chunk 0x4100, within the named object 0x4000.
Body MeshObject(const std::string& name, const Body& inside) {
  return [=](w3::ChunkWriter& w) {
    w.Begin(0x4000);
    w.Name(name);
    w.Begin(0x4100);
    inside(w);
    w.End();
    w.End();
  };
}

// The sound base of most cases: three vertices and one face that uses indices 0 to 2. It loads
// with result 0 in SelfParentAndSharedKeyFramesStayFinite, so a failure here comes from what a
// case adds or alters.
Body GoodMesh(const std::string& name) {
  return MeshObject(name, [](w3::ChunkWriter& w) {
    Vertices(w, 3, 3);
    Faces(w, 1, {0, 1, 2});
  });
}

// Writes a whole keyframer node: its id, then its header with the name, two flag words and 0xFFFF
// for no parent, then whatever `tracks` adds before the node chunk closes. A node that needs a
// parent has to be written by hand.
void Node(w3::ChunkWriter& w, std::uint16_t chunk, const std::string& name, int id,
          const Body& tracks = nullptr) {
  w.Begin(chunk);
  w.Begin(0xB030);
  w.U16(static_cast<std::uint16_t>(id));
  w.End();
  w.Begin(0xB010);
  w.Name(name);
  w.U16(0), w.U16(0), w.U16(0xFFFF);
  w.End();
  if (tracks) tracks(w);
  w.End();
}

// Overwrites four bytes at `at` with `length`, lowest byte first, as 3DS stores it: 100000 becomes
// A0 86 01 00. `at` is the chunk's offset plus 2, past the id, and at + 3 must lie inside the
// file. `bytes` is taken by value, so the caller's file stays as it was.
std::vector<std::uint8_t> Patched(std::vector<std::uint8_t> bytes, std::size_t at,
                                  std::uint32_t length) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(length >> (8 * i));
  return bytes;
}

// One damaged file with the outcome it must have. `what` is printed when an expectation fails, so
// it should tell the cases apart.
struct HostileCase {
  const char* what;
  std::vector<std::uint8_t> bytes;
  SceneResult expected;
  bool worldSurvives;  // a keyframer failure keeps the world
};

// Builds the table in two groups: first damage in the world section, where nothing may survive,
// then damage in the keyframer section behind a good mesh. Code 3 stands for files whose bytes
// cannot be read as they claim, 256 for the three that are well formed but use a name nothing
// carries.
std::vector<HostileCase> Cases() {
  std::vector<HostileCase> cases;
  const auto good = File(GoodMesh("M"));
  // A chunk's length counts its own 6-byte header, so 0 and 5 are both too small. A reader that
  // stepped forward by a length of 0 would stay on the same chunk for good.
  cases.push_back({"outer chunk length 0", Patched(good, 2, 0), 3, false});
  cases.push_back({"outer chunk length 5", Patched(good, 2, 5), 3, false});
  cases.push_back({"outer chunk longer than the file", Patched(good, 2, 100000), 3, false});
  // 3D3D starts at 16; make it reach past its parent.
  cases.push_back({"sub-chunk longer than its parent",
                   Patched(good, 18, static_cast<std::uint32_t>(good.size())), 3, false});
  auto truncated = good;
  // The lengths in the headers still describe the full file, so the outer chunk now claims 7 bytes
  // that are gone.
  truncated.resize(good.size() - 7);
  cases.push_back({"file cut short", truncated, 3, false});
  cases.push_back({"trailing bytes too few for a header", File([](w3::ChunkWriter& w) {
                     GoodMesh("M")(w);
                     // These four bytes make an id and half a length, where a header takes six.
                     w.U16(0x4000);
                     w.U16(0);
                   }),
                   3, false});
  cases.push_back({"vertex count beyond the chunk",
                   File(MeshObject("M", [](w3::ChunkWriter& w) { Vertices(w, 60000, 2); })), 3, false});
  // 500 faces of 8 bytes need 4000 bytes; the chunk holds one face.
  cases.push_back({"face count beyond the chunk", File(MeshObject("M",
                                                            [](w3::ChunkWriter& w) {
                                                              Vertices(w, 3, 3);
                                                              Faces(w, 500, {0, 1, 2});
                                                            })),
                   3, false});
  // Nine coordinate pairs need 72 bytes, and only 4 follow the count.
  cases.push_back({"mapping count beyond the chunk", File(MeshObject("M",
                                                               [](w3::ChunkWriter& w) {
                                                                 Vertices(w, 3, 3);
                                                                 w.Begin(0x4140);
                                                                 w.U16(9);
                                                                 w.Float(0);
                                                                 w.End();
                                                               })),
                   3, false});
  // With three vertices the last valid index is 2, so 3 is the first one out of range.
  cases.push_back({"face index beyond the vertex list", File(MeshObject("M",
                                                                  [](w3::ChunkWriter& w) {
                                                                    Vertices(w, 3, 3);
                                                                    Faces(w, 1, {0, 1, 3});
                                                                  })),
                   3, false});
  // Even index 0 is out of range while the mesh has no vertices.
  cases.push_back({"face list before any vertex list",
                   File(MeshObject("M", [](w3::ChunkWriter& w) { Faces(w, 1, {0, 0, 0}); })), 3, false});
  // The faces are valid when they are read, since index 2 exists in the first list. The second
  // list has only vertices 0 and 1, so a check made just once, at the face list, would miss this.
  cases.push_back({"second vertex list too short for the faces", File(MeshObject("M",
                                                                           [](w3::ChunkWriter& w) {
                                                                             Vertices(w, 3, 3);
                                                                             Faces(w, 1, {0, 1, 2});
                                                                             Vertices(w, 2, 2);
                                                                           })),
                   3, false});
  // The next chunk's id 0x4000 is stored as 00 40, so a reader that looked for the terminator
  // beyond this chunk would find a zero at once and accept "abc" as a complete name.
  cases.push_back({"name without terminator in its chunk", File([](w3::ChunkWriter& w) {
                     w.Begin(0x4000);
                     w.Bytes("abc", 3);
                     w.End();
                     GoodMesh("Next")(w);
                   }),
                   3, false});
  // The N ends the hex escape; a letter from A to F in its place would be read as part of it.
  cases.push_back({"byte 0xFF inside a name", File(GoodMesh("Bad\xFFName")), 3, false});
  cases.push_back({"camera chunk too short", File([](w3::ChunkWriter& w) {
                     w.Begin(0x4000);
                     w.Name("Cam");
                     // A camera record takes 32 bytes: position, target, roll and lens. This one
                     // has 4.
                     w.Begin(0x4700);
                     w.Float(1);
                     w.End();
                     w.End();
                   }),
                   3, false});
  cases.push_back({"nesting a thousand deep", File([](w3::ChunkWriter& w) {
                     // All the chunks are opened before any is closed, so their lengths nest
                     // correctly, from 6 bytes for the innermost to 6000 for the outermost. A
                     // reader that recursed without a limit would use a stack frame for each
                     // level.
                     for (int i = 0; i < 1000; ++i) w.Begin(0x4F00);
                     for (int i = 0; i < 1000; ++i) w.End();
                   }),
                   3, false});
  cases.push_back({"material group naming nothing", File(MeshObject("M",
                                                              [](w3::ChunkWriter& w) {
                                                                Vertices(w, 3, 3);
                                                                // Written out by hand because the material group
                                                                // 0x4130 has to sit inside the face list, and Faces
                                                                // closes that chunk itself. The group is well formed
                                                                // and its face 0 exists; only the material is
                                                                // absent, hence 256.
                                                                w.Begin(0x4120);
                                                                w.U16(1);
                                                                w.U16(0), w.U16(1), w.U16(2),
                                                                    w.U16(0);
                                                                w.Begin(0x4130);
                                                                w.Name("Nowhere");
                                                                w.U16(1);
                                                                w.U16(0);
                                                                w.End();
                                                                w.End();
                                                              })),
                   256, false});

  // Keyframer failures: the world stays, the nodes go.
  cases.push_back({"node naming no record", File(GoodMesh("M"),
                                                 [](w3::ChunkWriter& w) {
                                                   // This node resolves, and the next one fails. The
                                                   // good node must go too, as the test expects an
                                                   // empty node list.
                                                   Node(w, 0xB002, "M", 0);
                                                   Node(w, 0xB002, "Ghost", 1);
                                                 }),
                   256, true});
  // The name M does exist, but as a mesh. That gives 3, unlike a name that no record has, which
  // gives 256.
  cases.push_back({"camera node naming a mesh",
                   File(GoodMesh("M"), [](w3::ChunkWriter& w) { Node(w, 0xB003, "M", 0); }), 3,
                   true});
  cases.push_back({"dummy name under a camera node",
                   File(GoodMesh("M"), [](w3::ChunkWriter& w) { Node(w, 0xB003, "$$$DUMMY", 0); }),
                   3, true});
  // The header stands directly in the keyframer section, with no node chunk around it for it to
  // describe.
  cases.push_back({"node header outside a node chunk", File(GoodMesh("M"),
                                                            [](w3::ChunkWriter& w) {
                                                              w.Begin(0xB010);
                                                              w.Name("M");
                                                              w.U16(0), w.U16(0), w.U16(0xFFFF);
                                                              w.End();
                                                            }),
                   3, true});
  cases.push_back({"key count beyond the track chunk", File(GoodMesh("M"),
                                                            [](w3::ChunkWriter& w) {
                                                              Node(w, 0xB002, "M", 0,
                                                                   [](w3::ChunkWriter& t) {
                                                                     t.Begin(0xB020);
                                                                     t.U16(0), t.U32(0), t.U32(0);
                                                                     // A position key takes 18 bytes: frame, flags and
                                                                     // three floats. 65535 of them need 1,179,630 bytes,
                                                                     // and one is present.
                                                                     t.U32(65535);
                                                                     t.U32(0), t.U16(0);
                                                                     t.Float(1), t.Float(2), t.Float(3);
                                                                     t.End();
                                                                   });
                                                            }),
                   3, true});
  cases.push_back({"key with flags needing more floats than remain",
                   File(GoodMesh("M"),
                        [](w3::ChunkWriter& w) {
                          Node(w, 0xB002, "M", 0, [](w3::ChunkWriter& t) {
                            t.Begin(0xB020);
                            t.U16(0), t.U32(0), t.U32(0);
                            t.U32(1);
                            // The count of 1 is right, but the low five flag bits each announce an
                            // extra float ahead of the position. The key then needs eight floats,
                            // and three remain.
                            t.U32(0), t.U16(0xFFFF);
                            t.Float(1), t.Float(2), t.Float(3);
                            t.End();
                          });
                        }),
                   3, true});
  cases.push_back({"morph key naming nothing", File(GoodMesh("M"),
                                                    [](w3::ChunkWriter& w) {
                                                      Node(w, 0xB002, "M", 0,
                                                           [](w3::ChunkWriter& t) {
                                                             t.Begin(0xB026);
                                                             t.U16(0), t.U32(0), t.U32(0);
                                                             t.U32(1);
                                                             t.U32(0), t.U16(0);
                                                             // A morph key's value is a mesh name. The track is
                                                             // well formed and only the lookup fails, hence 256.
                                                             t.Name("Nobody");
                                                             t.End();
                                                           });
                                                    }),
                   256, true});
  cases.push_back({"morph name without terminator", File(GoodMesh("M"),
                                                         [](w3::ChunkWriter& w) {
                                                           Node(w, 0xB002, "M", 0,
                                                                [](w3::ChunkWriter& t) {
                                                                  t.Begin(0xB026);
                                                                  t.U16(0), t.U32(0), t.U32(0);
                                                                  t.U32(1);
                                                                  t.U32(0), t.U16(0);
                                                                  // The name runs to the last byte of its chunk with
                                                                  // no zero after it.
                                                                  t.Bytes("MMM", 3);
                                                                  t.End();
                                                                });
                                                         }),
                   3, true});
  cases.push_back({"byte 0xFF inside a morph name", File(GoodMesh("M"),
                                                         [](w3::ChunkWriter& w) {
                                                           Node(w, 0xB002, "M", 0,
                                                                [](w3::ChunkWriter& t) {
                                                                  t.Begin(0xB026);
                                                                  t.U16(0), t.U32(0), t.U32(0);
                                                                  t.U32(1);
                                                                  t.U32(0), t.U16(0);
                                                                  // No mesh has this name either, yet 3 is expected
                                                                  // and not 256, so the bad byte must decide the
                                                                  // result before the lookup does.
                                                                  t.Name("M\xFF");
                                                                  t.End();
                                                                });
                                                         }),
                   3, true});
  cases.push_back({"segment chunk too short", File(GoodMesh("M"),
                                                   [](w3::ChunkWriter& w) {
                                                     // A segment holds a start and an end frame, 8 bytes
                                                     // together; only one of them is here.
                                                     w.Begin(0xB008);
                                                     w.U32(1);
                                                     w.End();
                                                   }),
                   3, true});
  return cases;
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class HostileFileTest : public SceneFileTest {};

TEST_F(HostileFileTest, EachCaseFailsCleanly) {
  for (const HostileCase& c : Cases()) {
    // The result must not depend on the load flags, so each file is loaded with three sets of
    // them.
    for (std::uint32_t flags : {0u, 0x13u, 0x7Fu}) {
      EXPECT_EQ(LoadBytes(c.bytes, flags), c.expected) << c.what;
      // Every damaged file has a place; other failures have none.
      EXPECT_EQ(SceneLibrary::LastDamage().known, c.expected == SceneReadFailed) << c.what;
      // Holds for both groups: a world failure has no nodes, and a keyframer failure must drop
      // those already read.
      EXPECT_EQ(scene_->nodeFirst, nullptr) << c.what;
      EXPECT_EQ(scene_->worldFirst != nullptr, c.worldSurvives) << c.what;
    }
  }
}

// Values that are legal to load but invite a division by zero or an endless parent walk: the load
// must succeed and the results stay finite.
TEST_F(HostileFileTest, SelfParentAndSharedKeyFramesStayFinite) {
  auto bytes = File(GoodMesh("M"), [](w3::ChunkWriter& w) {
    w.Begin(0xB002);
    w.Begin(0xB030);
    w.U16(4);
    w.End();
    w.Begin(0xB010);
    w.Name("M");
    w.U16(0), w.U16(0), w.U16(4);  // its own id as parent
    w.End();
    // Three keys share frame 5, so the distance between neighbours is 0, and an interpolation that
    // divided by it would give infinity or NaN. The rotation and scale tracks below repeat this
    // with two keys each, the scale keys at frame 0.
    w3::WriteTrack(w, w3::Track(0xB020, {w3::Key(5, 1, 2, 3), w3::Key(5, 4, 5, 6),
                                         w3::Key(5, 7, 8, 9)}));
    w3::WriteTrack(w, w3::Track(0xB021, {w3::Key(5, 1, 0, 0, 1), w3::Key(5, 1, 0, 0, 1)}));
    w3::WriteTrack(w, w3::Track(0xB022, {w3::Key(0, 1, 1, 1), w3::Key(0, 2, 2, 2)}, 3));
    w.End();
  });
  ASSERT_EQ(LoadBytes(bytes, 0x7F), 0);
  // Before, on and after the frame that the position and rotation keys share.
  for (float frame : {0.0f, 5.0f, 50.0f}) {
    ASSERT_EQ(library_->SetFrame(frame), 0);
    ASSERT_EQ(library_->UpdateScene(), 0);
    Mesh* mesh = MeshNamed("M");
    for (float e : mesh->matrix.m) EXPECT_TRUE(std::isfinite(e)) << frame;
    for (std::int32_t i = 0; i < mesh->vertexCount; ++i) {
      EXPECT_TRUE(std::isfinite(mesh->vertices[i].xformPosition.x)) << frame;
      // The mesh's points lie on one line, so its face has no area and the cross product of its
      // edges is zero; normalising that by a plain division would give NaN.
      EXPECT_TRUE(std::isfinite(mesh->vertices[i].xformNormal.x)) << frame;
    }
  }
  // The node's link to itself must be dropped, leaving it a root; a walk up the parents would
  // otherwise not end.
  EXPECT_EQ(scene_->nodeFirst->parent, nullptr);
}

}  // namespace
