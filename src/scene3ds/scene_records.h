#pragma once
// The records of a loaded 3D Studio scene.
//
// A scene has two halves. The world is a doubly linked list of typed entries
// (meshes, materials, cameras, lights, ambient), each owning its record. The
// keyframer is a doubly linked list of nodes; each node refers to one world
// record, owns a track set, and is linked into its parent's child list.
// Tracks are linked lists of keys in file order.
//
// Axes: the library's y axis is the file's z axis and its z axis the file's y
// axis (y is up). Angles are radians except camera fov/roll and light
// hotspot/falloff/roll, which are degrees. Names are at most 63 bytes, owned
// by their record (nullptr when absent), compared case-sensitively.
//
// Ownership: the caller owns the Scene record; world entries own their
// records; records own names, arrays and map file names; nodes own their
// track sets, track sets their tracks, tracks their keys. A node's `record`
// and a face's `material`, `va`, `vb`, `vc` are references. Everything is
// released by SceneLibrary::FreeWorld / FreeMotion (scene_library.h).
#include <cstdint>

#include "scene3ds/math3d.h"

// Result of every scene-library operation. 0 is success; the codes are
// positive so that callers cannot mistake them for the show's ResultCode.
using SceneResult = std::int32_t;
constexpr SceneResult SceneOk = 0;
constexpr SceneResult SceneOutOfMemory = 1;
constexpr SceneResult SceneOpenFailed = 2;
constexpr SceneResult SceneReadFailed = 3;      // read failed, data ended early, or damaged
constexpr SceneResult SceneBadVersion = 4;      // version byte below 2
constexpr SceneResult SceneBadExtension = 5;    // name does not end in ".3ds"
constexpr SceneResult SceneFrameOutside = 6;    // outside the segment, negative or NaN
constexpr SceneResult SceneEmptySegment = 8;
constexpr SceneResult SceneNoScene = 9;         // no current scene, or the list needed is empty
constexpr SceneResult SceneMissingArgument = 10;
constexpr SceneResult SceneTooFewKeys = 12;
constexpr SceneResult SceneZeroAxis = 13;
constexpr SceneResult SceneNotFound = 256;

// What a result means, in words for messages ("not found", "damaged file").
const char* SceneResultMeaning(SceneResult result);

constexpr int SceneNameBytes = 64;  // 63 characters and the terminator

// Library option bits (SceneLibrary::flags).
constexpr std::uint32_t FlagHierarchy = 0x01;
constexpr std::uint32_t FlagNormals = 0x02;
constexpr std::uint32_t FlagMorph = 0x04;
constexpr std::uint32_t FlagTransform = 0x08;
constexpr std::uint32_t FlagSlerpRotation = 0x10;
constexpr std::uint32_t FlagMorphNormalsLerp = 0x20;
constexpr std::uint32_t FlagMorphNormalsRecompute = 0x40;

enum WorldKind : std::uint32_t {
  WorldCamera = 1,
  WorldLight = 2,
  WorldMesh = 4,
  WorldMaterial = 8,
  WorldAmbient = 16,
};

enum NodeKind : std::uint32_t {
  NodeCamera = 1,
  NodeCameraTarget = 2,
  NodeOmniLight = 4,
  NodeSpotLight = 8,
  NodeLightTarget = 16,
  NodeObject = 32,
  NodeAmbient = 64,
};

enum TrackKind : std::uint32_t {
  TrackPosition = 1,
  TrackRotation = 2,
  TrackScale = 3,
  TrackFov = 4,
  TrackRoll = 5,
  TrackColour = 6,
  TrackMorph = 7,
  TrackHide = 8,
};

enum TrackMode : std::uint32_t { TrackModeNone = 0, TrackModeRepeat = 1, TrackModeLoop = 2 };

constexpr std::uint32_t MeshHidden = 0x01;
constexpr std::uint32_t MeshNodeFlag11 = 0x02;
constexpr std::uint32_t MeshDummy = 0x04;
constexpr std::uint32_t MeshMorphing = 0x08;

constexpr std::uint32_t FaceWrapU = 0x01;
constexpr std::uint32_t FaceWrapV = 0x02;

constexpr std::uint32_t MaterialTwoSided = 0x01;
constexpr std::uint32_t MaterialSoft = 0x02;
constexpr std::uint32_t MaterialWire = 0x04;
constexpr std::uint32_t MaterialAdditive = 0x08;

constexpr std::uint32_t LightOmni = 1;
constexpr std::uint32_t LightSpot = 2;

struct MeshVertex {
  Vector3 position;  // object space: mesh matrix undone, pivot subtracted
  Vector3 xformPosition;
  Vector3 normal;
  Vector3 xformNormal;
  float u, v;  // 0 when the mesh has no mapping coordinates
};

struct MeshFace {
  std::uint32_t a, b, c;  // always < the mesh's vertexCount
  std::uint32_t flags;    // FaceWrapU | FaceWrapV
  std::int32_t materialId;  // 0 when no material group names the face
  MeshVertex* va;
  MeshVertex* vb;
  MeshVertex* vc;
  void* material;  // the material group's world record, or nullptr
  Vector3 normal;
  Vector3 xformNormal;
};

struct Mesh {
  char* name;
  std::int32_t id;
  std::int32_t parentId;  // id of the parent node's record, -1 for none
  std::int32_t vertexCount;
  std::int32_t faceCount;
  std::uint32_t flags;  // Mesh... bits
  MeshVertex* vertices;
  MeshFace* faces;
  Vector3 pivot;
  Vector3 position;
  Vector3 scale;
  Vector3 bboxMin, bboxMax;
  Vector3 xformBboxMin, xformBboxMax;
  Quaternion rotation;  // all zero until a rotation track drives it
  std::int32_t morphFrom;
  std::int32_t morphTo;
  float morphFactor;
  Matrix3x4 matrix;
};

struct Camera {
  char* name;
  std::int32_t id;
  std::int32_t parentId;
  std::int32_t targetParentId;
  Vector3 position;
  Vector3 target;
  float fov;   // horizontal, degrees
  float roll;  // degrees
};

struct Light {
  char* name;
  std::int32_t id;
  std::int32_t parentId;
  std::int32_t targetParentId;
  std::uint32_t kind;  // LightOmni or LightSpot
  Vector3 position;
  Vector3 target;
  float roll;
  float hotspot;  // degrees
  float falloff;  // degrees
  Vector3 colour;
};

struct Ambient {
  char* name;
  std::int32_t id;
  Vector3 colour;
};

struct MaterialMap {
  char* fileName;  // nullptr when the map is absent
  std::uint32_t tiling;
  float uScale, vScale, uOffset, vOffset, rotation;
};

struct Material {
  char* name;
  std::int32_t id;
  std::uint32_t shading;
  std::uint32_t flags;  // Material... bits
  Vector3 ambient, diffuse, specular;
  float shininess, shininessStrength, transparency, transparencyFalloff, reflectionBlur,
      selfIllumination;  // 0..1
  MaterialMap textureMap, bumpMap, reflectionMap;
};

struct WorldEntry {
  std::uint32_t kind;  // WorldKind
  void* record;        // Mesh, Material, Camera, Light or Ambient by kind
  WorldEntry* next;
  WorldEntry* prev;
};

struct Key {
  float frame;
  float tension, bias, continuity, easeTo, easeFrom;
  float value[4];  // by track kind; morph/hide keep an int32 in value[0]
  float inTangent[4];
  float outTangent[4];
  Quaternion controlIn, controlOut;
  Quaternion absRotation;
  Key* next;
  Key* prev;
};

struct Track {
  std::uint32_t mode;  // TrackMode
  std::int32_t keyCount;
  float lastFrame;
  Key* first;
  Key* cursor;  // last key after loading; then the key last searched to
};

struct CameraTracks { Track* position; Track* fov; Track* roll; };
struct TargetTracks { Track* position; };
struct OmniLightTracks { Track* position; Track* colour; };
struct SpotLightTracks { Track* position; Track* colour; Track* roll; Track* unused[2]; };
struct ObjectTracks { Track* position; Track* scale; Track* rotation; Track* morph; Track* hide; };
struct AmbientTracks { Track* colour; };

struct KeyframerNode {
  std::uint32_t kind;  // NodeKind
  std::int32_t id;
  void* tracks;   // owned: the ...Tracks struct of `kind`
  void* record;   // the world record animated
  KeyframerNode* parent;
  KeyframerNode* firstChild;
  KeyframerNode* nextSibling;
  KeyframerNode* next;
  KeyframerNode* prev;
};

struct Scene {
  float startFrame;
  float endFrame;
  float frame;
  WorldEntry* worldFirst;
  WorldEntry* worldLast;
  KeyframerNode* nodeFirst;
  KeyframerNode* nodeLast;
};

// Reads and writes of the integer that morph and hide keys keep in value[0].
std::int32_t KeyInt(const Key* key);
void SetKeyInt(Key* key, std::int32_t value);

// The slot of `node`'s track set that takes a track of `trackKind`, or
// nullptr when the node's kind carries no such track.
Track** NodeTrackSlot(KeyframerNode* node, std::uint32_t trackKind);

// A new empty track (mode None, no keys), or nullptr when out of memory.
Track* NewTrack();
// Appends `key` at the end of `track` with the given frame; the key becomes
// the cursor and lastFrame. 10 when either is nullptr, otherwise 0.
SceneResult AppendKey(Track* track, Key* key, std::uint16_t frame);
// Frees the track's keys and the track; nullptr is allowed.
void DeleteTrack(Track* track);

// Allocation helpers for the readers: zeroed records (a mesh with
// parentId -1), or nullptr when out of memory. `name` is copied (nullptr
// gives a record without a name); DuplicateName returns nullptr on failure.
char* DuplicateName(const char* name);
Mesh* NewMeshRecord(const char* name, std::int32_t id);
void DeleteWorldRecord(std::uint32_t kind, void* record);
void* NewTrackSet(std::uint32_t nodeKind);
void DeleteTrackSet(std::uint32_t nodeKind, void* tracks);

// The name of any world record (nullptr when it has none) and its id.
const char* WorldRecordName(const WorldEntry* entry);
std::int32_t WorldRecordId(const WorldEntry* entry);
// The id of a record of the given WorldKind (a node's record, say); -1 for
// an unknown kind.
std::int32_t RecordId(std::uint32_t worldKind, const void* record);
