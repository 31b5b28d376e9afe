// The keyframer pass of the 3DS reader: segment, nodes and tracks.
//
// Layout of the chunks read here:
//   4D4D file > B000 keyframer > B008 segment: u32 first, u32 last frame
//     B001..B007 node (ambient, object, camera, camera target, omni light,
//       light target, spot light) >
//       B030 node id: u16
//       B010 header: name, u16 flags, u16 (unused), s16 parent node id
//       B011 instance name, B013 pivot: 3 floats (x,z,y)
//       B020.. tracks: u16 flags (mode in bits 0-1), 8 ignored bytes,
//         u32 key count (low 16 bits used), then per key:
//         u32 frame (low 16 bits), u16 key flags, one float per set flag bit
//         (tension, continuity, bias, ease to, ease from, then dropped ones),
//         then the value: B020 position / B022 scale 3 floats (x,z,y),
//         B025 colour 3 floats, B023 fov / B024 roll 1 float,
//         B021 rotation angle + axis (x,z,y), B026 morph target name;
//         B029 hide keys are u16 frame + 2 ignored bytes, no key header.
// A track chunk is read into memory with one XF_Read and decoded there; a
// key count that cannot fit in the chunk is refused before any key exists.
// A node's world record must be of the node's kind ("$$$DUMMY" only under
// an object node, "$AMBIENT$" only under an ambient node): a node takes the
// first record of its name and kind, and a file that points a camera node at
// a name only a mesh bears is refused with 3, since the update would write
// camera fields into the mesh.
#include <cstring>
#include <new>
#include <utility>

#include "scene3ds/chunk_reader.h"
#include "scene3ds/track_setup.h"
#include "scene3ds/world_reader.h"

namespace {

constexpr std::int32_t kKeyframerIdBase = 1024;

struct NodeChunkKind {
  std::uint16_t chunk;
  std::uint32_t nodeKind;
  std::uint32_t worldKind;
};

const NodeChunkKind kNodeKinds[] = {
    {0xB001, NodeAmbient, WorldAmbient},     {0xB002, NodeObject, WorldMesh},
    {0xB003, NodeCamera, WorldCamera},       {0xB004, NodeCameraTarget, WorldCamera},
    {0xB005, NodeOmniLight, WorldLight},     {0xB006, NodeLightTarget, WorldLight},
    {0xB007, NodeSpotLight, WorldLight},
};

const NodeChunkKind* KindOfNodeChunk(std::uint16_t chunk) {
  for (const NodeChunkKind& kind : kNodeKinds) {
    if (kind.chunk == chunk) return &kind;
  }
  return nullptr;
}

// The kind of world record a node of `nodeKind` animates; 0 when unknown.
std::uint32_t WorldKindOfNode(std::uint32_t nodeKind) {
  for (const NodeChunkKind& kind : kNodeKinds) {
    if (kind.nodeKind == nodeKind) return kind.worldKind;
  }
  return 0;
}

SceneResult ReadSegment(int handle, SceneLibrary* library) {
  std::uint32_t first, last;
  if (ReadU32(handle, &first) != SceneOk || ReadU32(handle, &last) != SceneOk) {
    return SceneReadFailed;
  }
  library->scene->startFrame = static_cast<float>(first);
  library->scene->endFrame = static_cast<float>(last);
  return SceneOk;
}

SceneResult ReadNodeId(int handle, SceneLibrary*) {
  std::uint16_t id;
  if (ReadU16(handle, &id) != SceneOk) return SceneReadFailed;
  g_reading.nextId = id;
  return SceneOk;
}

// The world record that a node header names, created for the two special
// names: the first record of that name and of the node's kind; 256 when the
// name resolves to nothing, 3 when only records of other kinds bear it.
SceneResult FindNodeRecord(SceneLibrary* library, const NodeChunkKind& kind, void** record) {
  const char* name = g_reading.nameBuffer;
  const bool ambient = std::strcmp(name, "$AMBIENT$") == 0;
  const bool dummy = std::strcmp(name, "$$$DUMMY") == 0;
  if (ambient || dummy) {
    if ((ambient && kind.worldKind != WorldAmbient) || (dummy && kind.worldKind != WorldMesh)) {
      return SceneReadFailed;
    }
    void* created = nullptr;
    if (ambient) {
      auto* made = new (std::nothrow) Ambient{};
      if (made != nullptr && (made->name = DuplicateName(name)) == nullptr) {
        delete made;
        made = nullptr;
      }
      if (made != nullptr) made->id = g_reading.nextId + kKeyframerIdBase;
      created = made;
    } else {
      Mesh* mesh = NewMeshRecord("", g_reading.nextId + kKeyframerIdBase);
      if (mesh != nullptr) mesh->flags = MeshDummy;
      created = mesh;
    }
    if (created == nullptr) return SceneOutOfMemory;
    const SceneResult result = library->AddWorldEntry(kind.worldKind, created);
    if (result != SceneOk) {
      DeleteWorldRecord(kind.worldKind, created);
      return result;
    }
    *record = created;
    return SceneOk;
  }
  // Material names live apart from object names in a 3DS file, so a
  // material may share its name with the mesh a node animates: the node
  // takes the first record of its own kind. A name held only by records of
  // other kinds is a damaged file.
  bool otherKind = false;
  for (WorldEntry* entry = library->scene->worldFirst; entry != nullptr; entry = entry->next) {
    const char* recordName = WorldRecordName(entry);
    if (std::strcmp(recordName != nullptr ? recordName : "", name) != 0) continue;
    if (entry->kind == kind.worldKind) {
      *record = entry->record;
      return SceneOk;
    }
    otherKind = true;
  }
  return otherKind ? SceneReadFailed : SceneNotFound;
}

SceneResult ReadNodeHeader(int handle, SceneLibrary* library) {
  if (g_reading.lastId != 0xB030) g_reading.nextId += 1;
  if (ReadName(handle) != SceneOk) return SceneReadFailed;
  const NodeChunkKind* kind = KindOfNodeChunk(g_reading.parentId);
  if (kind == nullptr) return SceneReadFailed;  // a header outside any node chunk
  void* record = nullptr;
  SceneResult result = FindNodeRecord(library, *kind, &record);
  if (result != SceneOk) return result;

  unsigned char bytes[6];
  if (ReadData(handle, bytes, sizeof bytes) != SceneOk) return SceneReadFailed;
  const std::uint16_t nodeFlags = LoadU16(bytes);
  const auto parent = static_cast<std::int16_t>(LoadU16(bytes + 4));

  std::int32_t parentRecordId = -1;
  if (parent != -1) {
    for (KeyframerNode* node = library->scene->nodeFirst; node != nullptr; node = node->next) {
      const std::uint32_t worldKind = WorldKindOfNode(node->kind);
      if (node->id == parent && worldKind != 0) parentRecordId = RecordId(worldKind, node->record);
    }
  }

  switch (kind->nodeKind) {
    case NodeObject: {
      auto* mesh = static_cast<Mesh*>(record);
      mesh->parentId = parentRecordId;
      if (nodeFlags & 0x0800) mesh->flags |= MeshNodeFlag11;
      break;
    }
    case NodeCamera: static_cast<Camera*>(record)->parentId = parentRecordId; break;
    case NodeCameraTarget: static_cast<Camera*>(record)->targetParentId = parentRecordId; break;
    case NodeOmniLight:
    case NodeSpotLight: static_cast<Light*>(record)->parentId = parentRecordId; break;
    case NodeLightTarget: static_cast<Light*>(record)->targetParentId = parentRecordId; break;
    default: break;
  }

  void* tracks = NewTrackSet(kind->nodeKind);
  if (tracks == nullptr) return SceneOutOfMemory;
  result = library->AddNode(kind->nodeKind, g_reading.nextId, parent, tracks, record);
  if (result != SceneOk) {
    DeleteTrackSet(kind->nodeKind, tracks);
    return result;
  }
  if (kind->nodeKind == NodeObject) {
    g_reading.currentKind = WorldMesh;
    g_reading.currentRecord = record;
  }
  return SceneOk;
}

SceneResult ReadInstanceName(int handle, SceneLibrary*) {
  if (ReadName(handle) != SceneOk) return SceneReadFailed;
  Mesh* mesh = CurrentRecord<Mesh>(WorldMesh);
  if (mesh == nullptr) return SceneOk;
  char* copy = DuplicateName(g_reading.nameBuffer);
  if (copy == nullptr) return SceneOutOfMemory;
  delete[] mesh->name;
  mesh->name = copy;
  return SceneOk;
}

SceneResult ReadPivot(int handle, SceneLibrary*) {
  float xyz[3];
  if (ReadFloats(handle, xyz, 3) != SceneOk) return SceneReadFailed;
  Mesh* mesh = CurrentRecord<Mesh>(WorldMesh);
  if (mesh == nullptr) return SceneOk;
  mesh->pivot = FileAxes(xyz);
  for (std::int32_t i = 0; i < mesh->vertexCount; ++i) {
    Vector3Sub(&mesh->vertices[i].position, &mesh->pivot, &mesh->vertices[i].position);
  }
  return SceneOk;
}

// A bounded cursor over a track chunk held in memory.
struct ByteCursor {
  const unsigned char* p;
  std::size_t left;

  bool Take(std::size_t n, const unsigned char** at) {
    if (n > left) return false;
    *at = p;
    p += n;
    left -= n;
    return true;
  }
};

// Decodes the key header (frame, flags and the optional spline floats).
bool ReadKeyHeader(ByteCursor* in, Key* key, std::uint16_t* frame) {
  const unsigned char* at;
  if (!in->Take(6, &at)) return false;
  *frame = static_cast<std::uint16_t>(LoadU32(at) & 0xFFFF);
  const std::uint16_t keyFlags = LoadU16(at + 4);
  float* const fields[5] = {&key->tension, &key->continuity, &key->bias, &key->easeTo,
                            &key->easeFrom};
  for (int bit = 0; bit < 16; ++bit) {
    if ((keyFlags & (1u << bit)) == 0) continue;
    if (!in->Take(4, &at)) return false;
    if (bit < 5) *fields[bit] = LoadFloat(at);
  }
  return true;
}

struct TrackChunkKind {
  std::uint16_t chunk;
  std::uint32_t trackKind;
  std::size_t valueBytes;  // fixed value size after the key header; 0 for names
};

const TrackChunkKind kTrackKinds[] = {
    {0xB020, TrackPosition, 12}, {0xB022, TrackScale, 12}, {0xB025, TrackColour, 12},
    {0xB023, TrackFov, 4},       {0xB024, TrackRoll, 4},   {0xB021, TrackRotation, 16},
    {0xB026, TrackMorph, 0},     {0xB029, TrackHide, 0},
};

SceneResult DecodeKeys(SceneLibrary* library, const TrackChunkKind& kind, ByteCursor* in,
                       std::uint32_t count, Track* track) {
  Quaternion orientation;
  QuaternionIdentity(&orientation);
  float angleSum = 0.0f;
  for (std::uint32_t i = 0; i < count; ++i) {
    Key* key = new (std::nothrow) Key{};
    if (key == nullptr) return SceneOutOfMemory;
    std::uint16_t frame = 0;
    const unsigned char* at;
    SceneResult result = SceneOk;
    if (kind.trackKind == TrackHide) {
      if (in->Take(4, &at)) {
        frame = LoadU16(at);
        SetKeyInt(key, (i % 2 == 0) ? 1 : 0);
      } else {
        result = SceneReadFailed;
      }
    } else if (!ReadKeyHeader(in, key, &frame)) {
      result = SceneReadFailed;
    } else if (kind.trackKind == TrackMorph) {
      // A zero-terminated name inside the chunk, cut to 63 characters; a
      // byte 0xFF fails as it does in names read through the vfs.
      std::size_t length = 0;
      while (length < in->left && in->p[length] != 0 && in->p[length] != 0xFF) ++length;
      if (length == in->left || in->p[length] == 0xFF) {
        result = SceneReadFailed;
      } else {
        const std::size_t kept = length < SceneNameBytes - 1 ? length : SceneNameBytes - 1;
        std::memcpy(g_reading.nameBuffer, in->p, kept);
        g_reading.nameBuffer[kept] = '\0';
        in->Take(length + 1, &at);
        WorldEntry* entry = nullptr;
        if (library->FindByName(g_reading.nameBuffer, &entry) != SceneOk || entry == nullptr) {
          result = SceneNotFound;
        } else {
          SetKeyInt(key, WorldRecordId(entry));
        }
      }
    } else if (!in->Take(kind.valueBytes, &at)) {
      result = SceneReadFailed;
    } else if (kind.trackKind == TrackRotation) {
      const float angle = LoadFloat(at);
      const float x = LoadFloat(at + 4), y = LoadFloat(at + 8), z = LoadFloat(at + 12);
      const Vector3 axis = LoadFileAxes(at + 4);
      angleSum += angle;
      key->value[0] = angleSum;
      key->value[1] = axis.x;
      key->value[2] = axis.y;
      key->value[3] = axis.z;
      // The step turns about the file's axis; its vector part then changes
      // axes like any other vector.
      Quaternion step;
      QuaternionFromAngleAxis(angle, x, y, z, &step);
      std::swap(step.y, step.z);
      QuaternionMul(&step, &orientation, &orientation);
      key->absRotation = orientation;
    } else if (kind.valueBytes == 12) {
      // Colours are no directions: only positions and scales change axes.
      const Vector3 v = kind.trackKind == TrackColour ? Vector3{LoadFloat(at), LoadFloat(at + 4), LoadFloat(at + 8)}
                                                      : LoadFileAxes(at);
      key->value[0] = v.x;
      key->value[1] = v.y;
      key->value[2] = v.z;
    } else {
      key->value[0] = LoadFloat(at);
    }
    if (result != SceneOk) {
      delete key;
      return result;
    }
    AppendKey(track, key, frame);
  }
  return SceneOk;
}

SceneResult ReadTrack(int handle, SceneLibrary* library, const TrackChunkKind& kind) {
  const std::size_t bytes = ChunkBytesLeft(handle);
  if (bytes < 14) return SceneReadFailed;
  unsigned char* data = ScratchBuffer(bytes);
  if (data == nullptr) return SceneOutOfMemory;
  if (ReadData(handle, data, bytes) != SceneOk) return SceneReadFailed;

  const std::uint16_t trackFlags = LoadU16(data);
  const std::uint32_t count = LoadU32(data + 10) & 0xFFFF;
  ByteCursor in{data + 14, bytes - 14};
  // Hide keys take 4 bytes, other keys at least their 6-byte header and a
  // value (a morph name at least its terminator).
  const std::size_t minKeyBytes =
      kind.trackKind == TrackHide ? 4 : 6 + (kind.valueBytes == 0 ? 1 : kind.valueBytes);
  if (count * minKeyBytes > in.left) return SceneReadFailed;

  Track* track = NewTrack();
  if (track == nullptr) return SceneOutOfMemory;
  if ((trackFlags & 3) == 3) {
    track->mode = TrackModeLoop;
  } else if ((trackFlags & 3) == 2) {
    track->mode = TrackModeRepeat;
  }
  const SceneResult result = DecodeKeys(library, kind, &in, count, track);
  if (result != SceneOk) {
    DeleteTrack(track);
    return result;
  }
  if (kind.trackKind == TrackRotation) {
    SetupRotationTrack(track);
  } else if (kind.trackKind != TrackMorph && kind.trackKind != TrackHide) {
    SetupSplineTrack(track);
  }
  library->AttachTrack(kind.trackKind, g_reading.nextId, track);  // frees a dropped track
  return SceneOk;
}

template <std::uint16_t Chunk>
SceneResult ReadTrackChunk(int handle, SceneLibrary* library) {
  for (const TrackChunkKind& kind : kTrackKinds) {
    if (kind.chunk == Chunk) return ReadTrack(handle, library, kind);
  }
  return SceneReadFailed;
}

const ChunkEntry kMotionTable[] = {
    {0x4D4D, true, ReadNothing},
    {0xB000, true, ReadNothing},
    {0xB001, true, ReadNothing},
    {0xB002, true, ReadNothing},
    {0xB008, false, ReadSegment},
    {0xB010, false, ReadNodeHeader},
    {0xB011, false, ReadInstanceName},
    {0xB013, false, ReadPivot},
    {0xB020, false, ReadTrackChunk<0xB020>},
    {0xB025, false, ReadTrackChunk<0xB025>},
    {0xB021, false, ReadTrackChunk<0xB021>},
    {0xB022, false, ReadTrackChunk<0xB022>},
    {0xB026, false, ReadTrackChunk<0xB026>},
    {0xB029, false, ReadTrackChunk<0xB029>},
    {0xB030, false, ReadNodeId},
    {0xB003, true, ReadNothing},
    {0xB004, true, ReadNothing},
    {0xB005, true, ReadNothing},
    {0xB006, true, ReadNothing},
    {0xB007, true, ReadNothing},
    {0xB023, false, ReadTrackChunk<0xB023>},
    {0xB024, false, ReadTrackChunk<0xB024>},
};

}  // namespace

SceneResult ReadMotion(int handle, SceneLibrary* library) {
  BeginPass(-1, ScenePassKeyframer);
  int size = 0;
  SceneResult result = CheckVersion(handle, &size);
  if (result == SceneOk) {
    result = WalkChunks(handle, size, 0, kMotionTable,
                        sizeof kMotionTable / sizeof kMotionTable[0], library);
  }
  ReleaseScratchBuffer();
  BeginPass(0, 0);
  if (result != SceneReadFailed) ForgetDamage();
  return result;
}
