#pragma once
// The scene library: loads 3D Studio (.3ds) files into Scene records and
// animates them frame by frame.
//
// Typical use:
//   SceneLibrary library(FlagHierarchy | FlagNormals | FlagSlerpRotation);
//   Scene* scene; library.NewScene(&scene); library.LoadScene("makai.3ds", scene);
//   each frame: library.SetFrame(f); library.UpdateScene(); draw from the records;
//   library.FreeScene(scene); delete scene;
//
// Error policy: every operation returns a SceneResult (scene_records.h), 0 on
// success. A load that fails leaves no partial data behind: a failed world
// pass empties the world list, a failed keyframer pass empties the node list.
// Hostile files (bad lengths, counts, indices, nesting) end in 3, never in a
// read outside a record's arrays. The library object owns no scene; the
// reading state is shared by all library objects (one file is read at a time,
// on one thread).
//
// Where a file is damaged: a load that ends in 3 remembers the place
// (SceneLibrary::LastDamage), the innermost chunk found wrong: the chunk
// whose header was bad (shorter than 6 bytes, or reaching beyond its parent
// or the file), whose reader ran out of its chunk or found a bad count,
// index or name, or whose sub-chunks nest deeper than the library follows;
// offset 28 when the file ends before its version byte. Any other outcome of
// a load (success, a missing file, an unresolved name, no memory) leaves
// the place unknown.
#include <cstdint>

#include "scene3ds/scene_records.h"

// The two passes of a load: LoadWorld reads the world, LoadMotion the
// keyframer.
enum ScenePass : std::uint32_t {
  ScenePassWorld = 1,
  ScenePassKeyframer = 2,
};

struct SceneDamage {
  bool known = false;         // a place was recorded: the last load ended in 3
  std::int32_t offset = 0;    // bytes from the file's start to the chunk's header (28: the version byte)
  std::uint16_t chunkId = 0;  // the chunk's id; 0 when no whole header was there to read
  std::uint32_t pass = 0;     // ScenePassWorld or ScenePassKeyframer
};

// The words for a load's result in a message: SceneResultMeaning(result),
// except for 3 with a known place, "damaged at offset 1234, in chunk 0x4110
// of the world pass" ("damaged at offset 40 of the world pass" when the
// place holds no chunk header; "too short for a scene" for a file that ends
// before its version byte). Always whole: the text never needs more than its
// array.
struct SceneResultText {
  char text[96];
};
SceneResultText DescribeLoadResult(SceneResult result, const SceneDamage& damage);

class SceneLibrary {
 public:
  explicit SceneLibrary(std::uint32_t flags);
  ~SceneLibrary();  // forgets the current scene; frees nothing
  SceneLibrary(const SceneLibrary&) = delete;
  SceneLibrary& operator=(const SceneLibrary&) = delete;

  Scene* scene = nullptr;   // the current scene (not owned)
  std::uint32_t flags = 0;  // Flag... bits, fixed at construction

  // --- Lifecycle and loading ---------------------------------------------
  // A new empty scene owned by the caller (delete it after FreeScene); 1 when
  // out of memory (*out is then nullptr).
  SceneResult NewScene(Scene** out);
  // 10 for nullptr (the current scene is kept), otherwise 0.
  SceneResult SetScene(Scene* target);
  // World pass: 5 bad extension, 2 not found, 3 damaged, 4 old version,
  // 1 out of memory, 256 unresolved name; on failure the world list is empty.
  // Earlier contents of `target` (a record from NewScene, or zeroed) are
  // freed first.
  SceneResult LoadWorld(const char* name, Scene* target);
  // Keyframer pass, then frame 0 is set and updated. 9 when `target` has no
  // world (no file is opened); on failure the node list is empty.
  SceneResult LoadMotion(const char* name, Scene* target);
  // LoadWorld, then LoadMotion when the first succeeded.
  SceneResult LoadScene(const char* name, Scene* target);
  // Where the last LoadWorld or LoadMotion (of any library object: the
  // reading state is shared) found its file damaged; known only when it
  // returned 3. Each load forgets the place of the one before.
  static SceneDamage LastDamage();
  // Free the world list / node list of `target` (10 when nullptr or empty).
  SceneResult FreeWorld(Scene* target);
  SceneResult FreeMotion(Scene* target);
  // FreeWorld, then FreeMotion only when FreeWorld returned 0.
  void FreeScene(Scene* target);

  // 9 no scene or no nodes, 8 empty segment, 6 outside [start, end) or NaN.
  SceneResult SetFrame(float frame);
  // Scales every vertex by 1 / the scene's extent per axis. An axis whose
  // extent has no finite reciprocal (zero, NaN, a scene without vertices) is
  // left unscaled; an infinite extent scales its axis by 0.
  SceneResult NormaliseScene();
  void ComputeBoundingBoxes();
  void ComputeNormals();  // linear in faces + vertices

  // --- Lists -------------------------------------------------------------
  SceneResult AddWorldEntry(std::uint32_t kind, void* record);
  SceneResult AddNode(std::uint32_t kind, std::int32_t id, std::int32_t parentId, void* tracks,
                      void* record);
  // 9 no scene or no nodes, 256 unknown node; an unsupported combination is
  // dropped (and freed) with 0; a replaced track is freed.
  SceneResult AttachTrack(std::uint32_t trackKind, std::int32_t nodeId, Track* track);
  // 9 no scene or empty world (*entry untouched); otherwise 0 and the first
  // matching entry, or nullptr.
  SceneResult FindByName(const char* name, WorldEntry** entry);
  SceneResult FindById(std::int32_t id, WorldEntry** entry);

  // --- Evaluation (track_eval.cpp) ----------------------------------------
  // 6 for a negative or NaN frame, 10 for a missing or empty track; the
  // output is written only on 0 (EvalHideTrack writes 0 on 10).
  SceneResult EvalScalarTrack(Track* track, float frame, float* out);
  SceneResult EvalVectorTrack(Track* track, float frame, Vector3* out);
  SceneResult EvalColourTrack(Track* track, float frame, Vector3* out);
  SceneResult EvalRotationTrack(Track* track, float frame, Quaternion* out);
  SceneResult EvalHideTrack(Track* track, float frame, std::int32_t* out);
  SceneResult EvalMorphTrack(Track* track, float frame, std::int32_t* from, std::int32_t* to,
                             float* factor);

  // --- Update (scene_update.cpp) -----------------------------------------
  // 9 when there is no scene, no world or no nodes; otherwise 0.
  SceneResult UpdateScene();
  void TransformMeshes();
  void RecomputeXformNormals(Mesh* mesh);  // linear in faces + vertices
};
