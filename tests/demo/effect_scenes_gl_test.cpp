// What the 3D effects draw, recorded in a real GL context (Mesa under Xvfb)
// while the show's Timeline plays the song: the modelview matrix of every
// mesh, polyhedron and grid line as the chain of transforms each effect's
// description gives (built here from the scene's own records and the song's
// time), with the material, texture, fog and shading it is drawn with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/group_scene_effect.h"
#include "demo/hedra_effect.h"
#include "demo/makai_effect.h"
#include "demo/ripple_grid_effect.h"
#include "demo/wave_grid_effect.h"
#include "gl_call_recorder.h"
#include "scene3ds/math3d.h"
#include "show_effect.h"
#include "show_gl.h"

namespace {

// Each test loads a fresh ShowPlayer, plays it to a chosen order and row, and only then reads the
// scene's records, because the keyframed turns and places depend on the moment reached. From those
// records it builds the expected matrix, has RecordDraw capture one slot's drawing, and compares
// primitive by primitive. The Expect helpers check geometry and materials, while the tests check
// matrices, textures and fog themselves. Meshes and recorded primitives are paired by index, so
// their counts are asserted before any loop uses them.
const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new ShowGLEnvironment("scene drawing tests"));

// The state is set to a fixed baseline first, so what a test sees does not depend on what was
// drawn before. Fog and texturing start off, so finding them on shows that the draw enabled them;
// lighting starts on, so finding it on shows that the draw left it on. Only DrawOne runs while
// recording.
std::vector<RecordedPrimitive> RecordDraw(ShowPlayer& show, TimelineSlot slot) {
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_FOG);
  glDisable(GL_TEXTURE_2D);
  StartGLRecording();
  show.DrawOne(slot);
  return StopGLRecording();
}

// Both positions are converted to song time and subtracted, so the result is 0 at the start
// position and negative before it. Order 48 row 20 measured from 48:0 gives the length of those 20
// rows.
float LocalSeconds(int order, int row, int startOrder, int startRow) {
  return SongSecondsAt(order, row) - SongSecondsAt(startOrder, startRow);
}

// glRotatef by a keyframed orientation: QuaternionToAngleAxis, the angle in
// degrees (x 57.29578) about the axis; no turn for a zero axis.
Matrix4 Orientation4(const Quaternion& q) {
  float angle, x, y, z;
  QuaternionToAngleAxis(&q, &angle, &x, &y, &z);
  if (x == 0.0f && y == 0.0f && z == 0.0f) return Identity4();
  // The factor is 180 divided by pi: an angle of 1.5708 radians becomes 90 degrees.
  return Rotation4(angle * 57.29578f, x, y, z);
}

void* Record(SceneLibrary* library, const char* name) {
  // Starting from null makes a failed lookup return null after the failure is reported, so callers
  // assert on the result before using it. The record's kind is not checked here; the caller must
  // cast to the type that the name stands for.
  WorldEntry* entry = nullptr;
  EXPECT_EQ(library->FindByName(name, &entry), SceneOk) << name;
  return entry != nullptr ? entry->record : nullptr;
}

// The meshes with vertices, in world-list order: the order they are drawn in.
std::vector<const Mesh*> DrawnMeshes(const Scene& scene) {
  std::vector<const Mesh*> meshes;
  for (const WorldEntry* e = scene.worldFirst; e != nullptr; e = e->next) {
    // The kind is tested before the cast because record is untyped, and reading vertexCount from
    // another kind of record would be invalid. The list holds pointers to the scene's own records,
    // not copies.
    if (e->kind == WorldMesh && static_cast<const Mesh*>(e->record)->vertexCount > 0) {
      meshes.push_back(static_cast<const Mesh*>(e->record));
    }
  }
  return meshes;
}

// Taking the colours as references to arrays of four makes the compiler reject any other length.
// EXPECT rather than ASSERT lets one run report every wrong component, with the face named in the
// message.
void ExpectMaterial(const GLMaterial& m, float shininess, const float (&ambient)[4], const float (&diffuse)[4],
                    const char* face) {
  EXPECT_EQ(m.shininess, shininess) << face;
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(m.ambient[i], ambient[i]) << face << " ambient " << i;
    EXPECT_FLOAT_EQ(m.diffuse[i], diffuse[i]) << face << " diffuse " << i;
    EXPECT_EQ(m.specular[i], 1.0f) << face << " specular " << i;
  }
}

// GL keeps separate front and back materials, so a draw that set just one side would pass a check
// of that side alone.
void ExpectMaterialBothSides(const GLState& s, float shininess, const float (&ambient)[4],
                             const float (&diffuse)[4]) {
  ExpectMaterial(s.front, shininess, ambient, diffuse, "front");
  ExpectMaterial(s.back, shininess, ambient, diffuse, "back");
}

// A mesh's faces as drawn: vertices a, c, b of each face (the file's winding
// reversed, so that they face the camera), in face order, with the vertex
// normals, or the face's own normal for a flat-shaded mesh.
void ExpectFaces(const RecordedPrimitive& p, const Mesh& mesh, bool faceNormals = false) {
  EXPECT_EQ(p.mode, static_cast<GLenum>(GL_TRIANGLES));
  // This count guards the indexing below, which reads three vertices for each face. A failed
  // ASSERT leaves only this function; the calling test carries on.
  ASSERT_EQ(p.vertices.size(), static_cast<size_t>(mesh.faceCount) * 3) << mesh.name;
  for (int f = 0; f < mesh.faceCount; ++f) {
    const MeshFace& face = mesh.faces[f];
    // Exchanging two corners of a triangle reverses its winding without changing its shape.
    const MeshVertex* order[3] = {face.va, face.vc, face.vb};
    for (int k = 0; k < 3; ++k) {
      // Face 2, corner 1 is recorded vertex 2 * 3 + 1 = 7.
      const RecordedVertex& v = p.vertices[static_cast<size_t>(f) * 3 + k];
      // Exact comparison works because the recorder keeps the values as they were passed to GL,
      // before any transform. Stopping at the first mismatch avoids a flood of messages from one
      // wrong mesh.
      ASSERT_EQ(v.position.x, order[k]->position.x) << mesh.name << " face " << f;
      ASSERT_EQ(v.position.y, order[k]->position.y) << mesh.name << " face " << f;
      ASSERT_EQ(v.position.z, order[k]->position.z) << mesh.name << " face " << f;
      ASSERT_EQ(v.s, order[k]->u) << mesh.name << " face " << f;
      ASSERT_EQ(v.t, order[k]->v) << mesh.name << " face " << f;
      const Vector3& n = faceNormals ? face.normal : order[k]->normal;
      ASSERT_EQ(v.normal[0], n.x) << mesh.name << " face " << f;
      ASSERT_EQ(v.normal[1], n.y) << mesh.name << " face " << f;
      ASSERT_EQ(v.normal[2], n.z) << mesh.name << " face " << f;
    }
  }
}

// --- The polyhedron --------------------------------------------------------

TEST(SceneDrawing, PolyhedronTurnsByItsKeysAtItsPlaceInItsMaterial) {
  ShowPlayer show;
  ASSERT_EQ(show.loadResult, 0);
  struct Case {
    int order, row;
    float x;  // -1: sliding, from x 0.2 at row 15:32
  };
  // Rows 14:0 and 14:1 pin down the jump from the left place to the right one: the first is still
  // at -0.2, the second already at 0.2.
  const Case cases[] = {{10, 0, -0.2f}, {12, 40, -0.2f}, {14, 0, -0.2f}, {14, 1, 0.2f}, {15, 32, 0.2f}, {15, 50, -1}};
  auto* hedra = show.Get<HedraEffect>(SlotHedra);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.order) + ":" + std::to_string(c.row));
    show.PlayTo(c.order, c.row);
    // Subtracting the two local times cancels the common start at 10:0 and leaves the seconds
    // since 15:32. The speed is 20 / 17.784, about 1.125 units a second, so one second into the
    // slide x is about 1.325. As x only grows from 0.2, the marker -1 cannot be mistaken for a
    // place on the slide.
    const float x = c.x != -1 ? c.x
                              : 0.2f + (LocalSeconds(c.order, c.row, 10, 0) - LocalSeconds(15, 32, 10, 0)) *
                                           20.0f / 17.784f;
    const std::vector<RecordedPrimitive> recorded = RecordDraw(show, SlotHedra);
    // A called display list is recorded as one primitive without vertices, because libGL replays
    // its contents internally. The faces are therefore checked where the list is compiled, in the
    // next test.
    ASSERT_EQ(recorded.size(), 1u);
    const RecordedPrimitive& p = recorded[0];
    EXPECT_EQ(p.mode, 0u) << "the compiled mesh";
    EXPECT_EQ(p.list, hedra->displayList);
    const auto* mesh = static_cast<const Mesh*>(Record(hedra->library(), "Hedra01"));
    ASSERT_NE(mesh, nullptr);
    // The rightmost matrix acts first on a vertex: the mesh turns about its own origin, is then
    // moved to its place, and is seen through the view last. Swapping the last two factors would
    // swing it around the scene's origin.
    const Matrix4 expected = ShowView4() * Translation4(x, -0.07f, 0.0f) * Orientation4(mesh->rotation);
    // The recorded matrix is a product of rounded floats, so it is compared within a tolerance
    // rather than exactly.
    EXPECT_LT(LargestDifference(p.state.modelview, expected), 2e-5f);
    const float ambient[4] = {0.1765f, 0.063f, 0.063f, 1.0f};
    const float diffuse[4] = {0.8f, 0.8f, 0.8f, 0.8f};
    ExpectMaterialBothSides(p.state, 60.0f, ambient, diffuse);
    EXPECT_EQ(p.state.shadeModel, GL_FLAT);
    EXPECT_TRUE(p.state.texture2D);
    EXPECT_EQ(p.state.texEnvMode, GL_MODULATE);
    EXPECT_TRUE(p.state.lighting);
    EXPECT_TRUE(TextureShowsFile(static_cast<GLuint>(p.state.texture), "styar.png"));
  }
}

TEST(SceneDrawing, PolyhedronListHoldsEveryFaceWithItsFaceNormal) {
  StartGLRecording();  // the display list is compiled while the show loads
  ShowPlayer show;
  // Recording stops before the load result is asserted, so a failed load cannot leave it running
  // into later tests.
  const std::vector<RecordedPrimitive> loading = StopGLRecording();
  ASSERT_EQ(show.loadResult, 0);
  auto* hedra = show.Get<HedraEffect>(SlotHedra);
  const auto* mesh = static_cast<const Mesh*>(Record(hedra->library(), "Hedra01"));
  ASSERT_NE(mesh, nullptr);
  int compiled = 0;
  for (const RecordedPrimitive& p : loading) {
    // Loading may draw or compile other things; compiling is 0 for primitives outside any list and
    // holds another number for other lists.
    if (p.compiling != hedra->displayList) continue;
    ++compiled;
    ExpectFaces(p, *mesh, true);
  }
  // Without this count the test would pass with no matching primitive, since ExpectFaces would
  // never have run.
  EXPECT_EQ(compiled, 1) << "one block of triangles in the list";
}

// --- The camera scene ------------------------------------------------------

TEST(SceneDrawing, CameraSceneSeenThroughItsOwnCameraMeshByMesh) {
  ShowPlayer show;
  ASSERT_EQ(show.loadResult, 0);
  auto* makai = show.Get<MakaiEffect>(SlotMakai);
  struct Case {
    int order, row;
    bool fog;
  };
  for (const Case& c : {Case{16, 5, false}, Case{19, 40, false}, Case{26, 5, true}, Case{30, 17, true}}) {
    SCOPED_TRACE(std::to_string(c.order) + ":" + std::to_string(c.row));
    show.PlayTo(c.order, c.row);
    const auto* camera = static_cast<const Camera*>(Record(makai->library(), "Camera01"));
    ASSERT_NE(camera, nullptr);
    // The Timeline's view, scaled by 0.2, then the scene camera's look-at
    // with y up, then each mesh's place, turn and a scale of 20.
    const Matrix4 view = ShowView4() * Scaling4(0.2f, 0.2f, 0.2f) *
                         LookAt4(camera->position.x, camera->position.y, camera->position.z, camera->target.x,
                                 camera->target.y, camera->target.z, 0, 1, 0);
    // The meshes are listed in drawing order, so entry i must describe recorded primitive i.
    const std::vector<const Mesh*> meshes = DrawnMeshes(*makai->scene());
    const std::vector<RecordedPrimitive> recorded = RecordDraw(show, SlotMakai);
    ASSERT_EQ(recorded.size(), meshes.size());
    int marked = 0;
    for (size_t i = 0; i < meshes.size(); ++i) {
      const Mesh& mesh = *meshes[i];
      const RecordedPrimitive& p = recorded[i];
      SCOPED_TRACE(mesh.name);
      // The scale stands last in the product, so it enlarges the mesh's vertices but not its
      // position.
      const Matrix4 expected = view * Translation4(mesh.position.x, mesh.position.y, mesh.position.z) *
                               Orientation4(mesh.rotation) * Scaling4(20.0f, 20.0f, 20.0f);
      EXPECT_LT(LargestDifference(p.state.modelview, expected), 1e-4f);
      ExpectFaces(p, mesh);
      // The fifth character of the name selects the reddish material and the first texture. The
      // length test comes first, so a shorter name counts as unmarked instead of being read past
      // its end.
      const bool isMarked = std::string(mesh.name).size() >= 5 && mesh.name[4] == '5';
      marked += isMarked;
      const float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
      const float reddish[4] = {1.0f, 0.3f, 0.3f, 0.8f};
      const float grey[4] = {0.8f, 0.8f, 0.8f, 0.8f};
      ExpectMaterialBothSides(p.state, 50.0f, ambient, isMarked ? reddish : grey);
      const GLuint picture = makai->textures[isMarked ? 0 : 1];
      EXPECT_EQ(p.state.texture, static_cast<GLint>(picture));
      EXPECT_TRUE(p.state.texture2D);
      // The scales 0.2 and 20 multiply to 4, which would shorten the transformed normals to a
      // quarter of their length; normalizing keeps the lighting independent of that.
      EXPECT_TRUE(p.state.normalize);
      EXPECT_EQ(p.state.texEnvMode, GL_MODULATE);
      EXPECT_EQ(p.state.fog, c.fog);
      if (c.fog) {
        EXPECT_FLOAT_EQ(p.state.fogDensity, 0.03f);
      }
    }
    // Both kinds must occur, or one branch of the material and texture choice would go untested.
    EXPECT_GT(marked, 0) << "the scene has reddish meshes";
    EXPECT_LT(marked, static_cast<int>(meshes.size())) << "and grey ones";
  }
  // Inside the loop only texture numbers are compared; the pictures behind the two numbers are
  // compared once here.
  EXPECT_TRUE(TextureShowsFile(makai->textures[0], "makai1.png"));
  EXPECT_TRUE(TextureShowsFile(makai->textures[1], "makai2.png"));
}

// --- The picture-textured scene --------------------------------------------

TEST(SceneDrawing, GroupSceneTurnsWithGroup01BeforeEachMeshsOwnPlaceAndTurn) {
  ShowPlayer show;
  ASSERT_EQ(show.loadResult, 0);
  auto* group = show.Get<GroupSceneEffect>(SlotGroupScene);
  struct Case {
    int order, row;
    bool flying;
  };
  for (const Case& c : {Case{36, 5, false}, Case{40, 33, false}, Case{48, 20, true}}) {
    SCOPED_TRACE(std::to_string(c.order) + ":" + std::to_string(c.row));
    show.PlayTo(c.order, c.row);
    // From order 48 the scene flies 10 units away over 2 s.
    const float z = c.flying ? LocalSeconds(c.order, c.row, 48, 0) / 2.0f * -10.0f : 0.0f;
    const auto* group01 = static_cast<const Mesh*>(Record(group->library(), "Group01"));
    ASSERT_NE(group01, nullptr);
    // The turn by -90 degrees about z acts before the group's own turn, and both act on already
    // placed meshes, so the scene moves as one body. The translation stands outside the scale, so
    // z is not reduced by 0.026.
    const Matrix4 whole = ShowView4() * Translation4(0, 0, z) * Scaling4(0.026f, 0.026f, 0.026f) *
                          Orientation4(group01->rotation) * Rotation4(-90.0f, 0, 0, 1);
    const std::vector<const Mesh*> meshes = DrawnMeshes(*group->scene());
    const std::vector<RecordedPrimitive> recorded = RecordDraw(show, SlotGroupScene);
    ASSERT_EQ(recorded.size(), meshes.size());
    const char* chosen = nullptr;  // no picture until a mesh names one
    for (size_t i = 0; i < meshes.size(); ++i) {
      const Mesh& mesh = *meshes[i];
      const RecordedPrimitive& p = recorded[i];
      SCOPED_TRACE(mesh.name);
      const Matrix4 expected = whole * Translation4(mesh.position.x, mesh.position.y, mesh.position.z) *
                               Orientation4(mesh.rotation);
      EXPECT_LT(LargestDifference(p.state.modelview, expected), 1e-5f);
      ExpectFaces(p, mesh);
      const float ambient[4] = {0.01f, 0.01f, 0.01f, 1.0f};
      const float diffuse[4] = {0.7f, 0.7f, 0.7f, 0.7f};
      ExpectMaterialBothSides(p.state, 80.0f, ambient, diffuse);
      static const char* const pictures[3] = {"mime01_t.png", "mime02_t.png", "mime03_t.png"};
      const char digit = PictureDigitOf(*group->scene(), mesh);
      // A mesh without a digit from 1 to 3 keeps the picture of the mesh before it: digits 2,
      // none, 3 give pictures 2, 2, 3. This makes the result depend on drawing order, so chosen
      // must live outside the loop. Digit '3' gives index 2, the last entry.
      if (digit >= '1' && digit <= '3') chosen = pictures[digit - '1'];
      if (chosen == nullptr) {
        EXPECT_EQ(p.state.texture, 0);
      } else if (i < 3 || i + 1 == meshes.size()) {  // the pictures' texels are compared for a few
        EXPECT_TRUE(TextureShowsFile(static_cast<GLuint>(p.state.texture), chosen)) << chosen;
      }
      EXPECT_TRUE(p.state.fog);
      EXPECT_FLOAT_EQ(p.state.fogDensity, 0.3f);
      // A scale of 0.026 would lengthen the normals about 38 times and overexpose the lighting
      // without normalizing.
      EXPECT_TRUE(p.state.normalize);
      EXPECT_TRUE(p.state.texture2D);
      EXPECT_EQ(p.state.texEnvMode, GL_MODULATE);
    }
  }
}

// --- The wire grids --------------------------------------------------------

// Line strips through the grid: rows first, then columns; each line once, or
// twice (half height, then full) for the ripple grid.
void ExpectGridLines(const std::vector<RecordedPrimitive>& recorded, const Grid& grid, bool twice) {
  const size_t perLine = twice ? 2 : 1;
  ASSERT_EQ(recorded.size(), 2 * GridSize * perLine);
  for (size_t n = 0; n < recorded.size(); ++n) {
    const RecordedPrimitive& p = recorded[n];
    ASSERT_EQ(p.mode, static_cast<GLenum>(GL_LINE_STRIP));
    ASSERT_EQ(p.vertices.size(), static_cast<size_t>(GridSize));
    const size_t line = (n / perLine) % GridSize;
    const bool alongRow = n < GridSize * perLine;
    const float height = twice && n % 2 == 0 ? 0.5f : 1.0f;
    for (size_t k = 0; k < GridSize; ++k) {
      const GridVertex& g = alongRow ? grid[line][k] : grid[k][line];
      ASSERT_EQ(p.vertices[k].position.x, g.x) << "strip " << n;
      ASSERT_EQ(p.vertices[k].position.y, g.y) << "strip " << n;
      // Only z is scaled for the half-height strip; x, y and the normals are those of the full
      // one.
      ASSERT_EQ(p.vertices[k].position.z, height * g.z) << "strip " << n;
      ASSERT_EQ(p.vertices[k].normal[0], g.nx) << "strip " << n;
      ASSERT_EQ(p.vertices[k].normal[1], g.ny) << "strip " << n;
      ASSERT_EQ(p.vertices[k].normal[2], g.nz) << "strip " << n;
    }
  }
}

TEST(SceneDrawing, RippleGridsTiltAndRecedeInTheirColours) {
  ShowPlayer show;
  ASSERT_EQ(show.loadResult, 0);
  struct Case {
    TimelineSlot slot;
    int order, row;
    int startOrder;  // row 0 of it
    float duration;
    int recedeOrder;  // from row 0 of it
  };
  // Each grid is sampled once before its recede order, where z stays at 1.2, and once within it,
  // where z falls.
  const Case cases[] = {{SlotRippleGrid1, 7, 30, 6, 11.71f, 10},
                        {SlotRippleGrid1, 10, 9, 6, 11.71f, 10},
                        {SlotRippleGrid2, 48, 30, 48, 13.0f, 49},
                        {SlotRippleGrid2, 49, 20, 48, 13.0f, 49}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.order) + ":" + std::to_string(c.row));
    show.PlayTo(c.order, c.row);
    const float t = LocalSeconds(c.order, c.row, c.startOrder, 0);
    // For the first grid the speed is 10 / 11.71, about 0.854 units a second, so one second after
    // the recede order begins z is about 0.346.
    const float z = c.order < c.recedeOrder ? 1.2f : 1.2f - (t - LocalSeconds(c.recedeOrder, 0, c.startOrder, 0)) * 10.0f / c.duration;
    // The tilt runs from 30 degrees at the start through 0 at half the duration to -30 at its end.
    const Matrix4 expected = ShowView4() * Translation4(0, 0, z) * Rotation4(30.0f - 60.0f * t / c.duration, -0.9f, 0.707f, 0);
    const auto* grid = show.Get<RippleGridEffect>(c.slot);
    const std::vector<RecordedPrimitive> recorded = RecordDraw(show, c.slot);
    ExpectGridLines(recorded, grid->grid, true);
    const bool fogged = c.slot == SlotRippleGrid2;
    const float white[4] = {1, 1, 1, 1}, grey[4] = {0.7f, 0.7f, 0.7f, 0.7f}, blue[4] = {0.2f, 0.6f, 0.9f, 1.0f};
    for (size_t n = 0; n < recorded.size(); ++n) {
      const RecordedPrimitive& p = recorded[n];
      ASSERT_LT(LargestDifference(p.state.modelview, expected), 1e-5f) << "strip " << n;
      // Even strips are the half-height ones and are grey, odd ones white; the fogged grid uses
      // blue for both.
      const float(&diffuse)[4] = fogged ? blue : n % 2 == 0 ? grey : white;
      ExpectMaterialBothSides(p.state, 60.0f, white, diffuse);
      ASSERT_EQ(p.state.fog, fogged);
      if (fogged) {
        ASSERT_FLOAT_EQ(p.state.fogDensity, 0.3f);
      }
      ASSERT_FALSE(p.state.texture2D);
      ASSERT_TRUE(p.state.lighting);
    }
  }
}

TEST(SceneDrawing, WaveGridTurnsHalfARevolutionInGold) {
  ShowPlayer show;
  ASSERT_EQ(show.loadResult, 0);
  // The row also picks the order, giving the two moments 22:0 and 25:40.
  for (int row : {0, 40}) {
    const int order = row == 0 ? 22 : 25;
    SCOPED_TRACE(std::to_string(order) + ":" + std::to_string(row));
    show.PlayTo(order, row);
    const float u = LocalSeconds(order, row, 22, 0) / 15.0f;
    // At 22:0 u is 0 and the angle 10 degrees; at u = 0.5 it is 100, and at u = 1 it would be 190.
    const Matrix4 expected = ShowView4() * Translation4(0, 0, 1) * Rotation4(180.0f * u + 10.0f, 0, -0.25f, 0.7f);
    const auto* wave = show.Get<WaveGridEffect>(SlotWaveGrid);
    const std::vector<RecordedPrimitive> recorded = RecordDraw(show, SlotWaveGrid);
    ExpectGridLines(recorded, wave->grid, false);
    const float white[4] = {1, 1, 1, 1}, gold[4] = {1.0f, 0.749f, 0.1f, 1.0f};
    for (const RecordedPrimitive& p : recorded) {
      ASSERT_LT(LargestDifference(p.state.modelview, expected), 1e-5f);
      ExpectMaterialBothSides(p.state, 80.0f, white, gold);
      ASSERT_FALSE(p.state.texture2D);
      ASSERT_FALSE(p.state.fog);
    }
  }
}

}  // namespace
