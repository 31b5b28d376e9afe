// Allocation and release of scene records, tracks and keys.
//
// Records are plain structs allocated with nothrow new so that an allocation
// failure becomes result 1 instead of an exception; every owned pointer is
// released in exactly one place, DeleteWorldRecord or DeleteTrackSet.
#include "scene3ds/scene_records.h"

#include <cstring>
#include <new>

// Handles records and track sets that the lists hold as void pointers beside a kind value: each
// switch on the kind picks the struct to cast to, so the kind passed in must be the one the record
// was created with. NodeTrackSlot maps a node kind and a track kind to one field; AttachTrack
// stores through that mapping and DeleteTrackSet frees through it, so a new track field needs its
// case there to be both filled and released. Keys belong to their track, tracks to their set, and
// names to their record.
const char* SceneResultMeaning(SceneResult result) {
  switch (result) {
    case SceneOk: return "ok";
    case SceneOutOfMemory: return "out of memory";
    case SceneOpenFailed: return "not found, or it cannot be opened";
    case SceneReadFailed: return "damaged file";
    case SceneBadVersion: return "version below 2";
    case SceneBadExtension: return "name does not end in .3ds";
    case SceneFrameOutside: return "frame outside the segment";
    case SceneEmptySegment: return "empty segment";
    case SceneNoScene: return "no scene";
    case SceneMissingArgument: return "missing argument";
    case SceneTooFewKeys: return "too few keys";
    case SceneZeroAxis: return "zero rotation axis";
    case SceneNotFound: return "a name the world does not hold";
    default: return "unknown result";
  }
}

// Copies the raw bytes that SetKeyInt stored, with no numeric conversion in either direction, so a
// key written by one must be read by the other. Going through memcpy avoids reading the storage
// through a pointer of another type.
std::int32_t KeyInt(const Key* key) {
  std::int32_t value;
  std::memcpy(&value, &key->value[0], sizeof value);
  return value;
}

void SetKeyInt(Key* key, std::int32_t value) { std::memcpy(&key->value[0], &value, sizeof value); }

// Returns the address of the field, not the track in it, so that a caller can free the old track
// and store a new one in place. nullptr means the node has no track set or its kind has no such
// track; a non-null slot may still hold a null track.
Track** NodeTrackSlot(KeyframerNode* node, std::uint32_t trackKind) {
  if (node->tracks == nullptr) return nullptr;
  switch (node->kind) {
    case NodeCamera: {
      auto* set = static_cast<CameraTracks*>(node->tracks);
      if (trackKind == TrackPosition) return &set->position;
      if (trackKind == TrackFov) return &set->fov;
      if (trackKind == TrackRoll) return &set->roll;
      return nullptr;
    }
    case NodeCameraTarget:
    case NodeLightTarget:
      return trackKind == TrackPosition ? &static_cast<TargetTracks*>(node->tracks)->position
                                        : nullptr;
    case NodeOmniLight: {
      auto* set = static_cast<OmniLightTracks*>(node->tracks);
      if (trackKind == TrackPosition) return &set->position;
      if (trackKind == TrackColour) return &set->colour;
      return nullptr;
    }
    case NodeSpotLight: {
      auto* set = static_cast<SpotLightTracks*>(node->tracks);
      if (trackKind == TrackPosition) return &set->position;
      if (trackKind == TrackColour) return &set->colour;
      if (trackKind == TrackRoll) return &set->roll;
      return nullptr;
    }
    case NodeObject: {
      auto* set = static_cast<ObjectTracks*>(node->tracks);
      if (trackKind == TrackPosition) return &set->position;
      if (trackKind == TrackScale) return &set->scale;
      if (trackKind == TrackRotation) return &set->rotation;
      if (trackKind == TrackMorph) return &set->morph;
      if (trackKind == TrackHide) return &set->hide;
      return nullptr;
    }
    case NodeAmbient:
      return trackKind == TrackColour ? &static_cast<AmbientTracks*>(node->tracks)->colour
                                      : nullptr;
    default:
      return nullptr;
  }
}

Track* NewTrack() { return new (std::nothrow) Track{}; }

// Links the key at the end and takes it over on success; when an argument is missing nothing is
// linked and the key stays with the caller. Keys are not sorted: appending frames 0, 10 and 30 to
// an empty track leaves keyCount 3 and lastFrame 30, the frame of the key appended last.
SceneResult AppendKey(Track* track, Key* key, std::uint16_t frame) {
  if (track == nullptr || key == nullptr) return SceneMissingArgument;
  // A null cursor stands for an empty track, and the key then becomes the first one.
  Key* last = track->cursor;
  // An evaluation may have moved the cursor back since the last append.
  while (last != nullptr && last->next != nullptr) last = last->next;
  key->next = nullptr;
  key->frame = static_cast<float>(frame);
  key->prev = last;
  if (last != nullptr) {
    last->next = key;
  } else {
    track->first = key;
  }
  // Leaving the cursor on the new tail lets the next append start there without walking the list.
  track->cursor = key;
  track->lastFrame = key->frame;
  track->keyCount += 1;
  return SceneOk;
}

void DeleteTrack(Track* track) {
  if (track == nullptr) return;
  Key* key = track->first;
  while (key != nullptr) {
    // The link is read before the key is deleted, because it lives inside the key.
    Key* next = key->next;
    delete key;
    key = next;
  }
  delete track;
}

// The name must not be null. The copy includes the terminator and comes from new[], so its owner
// releases it with delete[]; nullptr means out of memory.
char* DuplicateName(const char* name) {
  const std::size_t length = std::strlen(name);
  char* copy = new (std::nothrow) char[length + 1];
  if (copy != nullptr) std::memcpy(copy, name, length + 1);
  return copy;
}

// Either a complete record or nullptr: if the name cannot be copied, the mesh is deleted again. A
// null name is accepted and skips the copy.
Mesh* NewMeshRecord(const char* name, std::int32_t id) {
  Mesh* mesh = new (std::nothrow) Mesh{};
  if (mesh == nullptr) return nullptr;
  if (name != nullptr) {
    mesh->name = DuplicateName(name);
    if (mesh->name == nullptr) {
      delete mesh;
      return nullptr;
    }
  }
  mesh->id = id;
  mesh->parentId = -1;
  return mesh;
}

// Name and array pointers may still be null, since delete[] ignores null, so a partly filled
// record can be released here too.
void DeleteWorldRecord(std::uint32_t kind, void* record) {
  if (record == nullptr) return;
  switch (kind) {
    case WorldMesh: {
      auto* mesh = static_cast<Mesh*>(record);
      delete[] mesh->name;
      delete[] mesh->vertices;
      delete[] mesh->faces;
      delete mesh;
      break;
    }
    case WorldMaterial: {
      auto* material = static_cast<Material*>(record);
      delete[] material->name;
      delete[] material->textureMap.fileName;
      delete[] material->bumpMap.fileName;
      delete[] material->reflectionMap.fileName;
      delete material;
      break;
    }
    case WorldCamera: {
      auto* camera = static_cast<Camera*>(record);
      delete[] camera->name;
      delete camera;
      break;
    }
    case WorldLight: {
      auto* light = static_cast<Light*>(record);
      delete[] light->name;
      delete light;
      break;
    }
    case WorldAmbient: {
      auto* ambient = static_cast<Ambient*>(record);
      delete[] ambient->name;
      delete ambient;
      break;
    }
    default:
      break;
  }
}

// The braces start the set's track pointers at null, which DeleteTrackSet relies on for tracks
// that were never attached. nullptr is returned both for an unknown kind and when memory runs out.
void* NewTrackSet(std::uint32_t nodeKind) {
  switch (nodeKind) {
    case NodeCamera: return new (std::nothrow) CameraTracks{};
    case NodeCameraTarget:
    case NodeLightTarget: return new (std::nothrow) TargetTracks{};
    case NodeOmniLight: return new (std::nothrow) OmniLightTracks{};
    case NodeSpotLight: return new (std::nothrow) SpotLightTracks{};
    case NodeObject: return new (std::nothrow) ObjectTracks{};
    case NodeAmbient: return new (std::nothrow) AmbientTracks{};
    default: return nullptr;
  }
}

void DeleteTrackSet(std::uint32_t nodeKind, void* tracks) {
  if (tracks == nullptr) return;
  // A temporary node lends the set to NodeTrackSlot, so the list of fields is not repeated here.
  KeyframerNode probe{};
  probe.kind = nodeKind;
  probe.tracks = tracks;
  // Tries each track kind in the range and skips those without a slot; for NodeOmniLight only
  // position and colour yield one. A track kind numbered outside TrackPosition to TrackHide would
  // not be freed.
  for (std::uint32_t kind = TrackPosition; kind <= TrackHide; ++kind) {
    if (Track** slot = NodeTrackSlot(&probe, kind)) DeleteTrack(*slot);
  }
  // The set itself goes last, after its tracks, and is cast back to its real type because deleting
  // through a void pointer is undefined.
  switch (nodeKind) {
    case NodeCamera: delete static_cast<CameraTracks*>(tracks); break;
    case NodeCameraTarget:
    case NodeLightTarget: delete static_cast<TargetTracks*>(tracks); break;
    case NodeOmniLight: delete static_cast<OmniLightTracks*>(tracks); break;
    case NodeSpotLight: delete static_cast<SpotLightTracks*>(tracks); break;
    case NodeObject: delete static_cast<ObjectTracks*>(tracks); break;
    case NodeAmbient: delete static_cast<AmbientTracks*>(tracks); break;
    default: break;
  }
}

// The pointer still belongs to the record, so it must not be freed or kept beyond it. It can be
// null, which NamesEqual treats as an empty name.
const char* WorldRecordName(const WorldEntry* entry) {
  switch (entry->kind) {
    case WorldMesh: return static_cast<const Mesh*>(entry->record)->name;
    case WorldMaterial: return static_cast<const Material*>(entry->record)->name;
    case WorldCamera: return static_cast<const Camera*>(entry->record)->name;
    case WorldLight: return static_cast<const Light*>(entry->record)->name;
    case WorldAmbient: return static_cast<const Ambient*>(entry->record)->name;
    default: return nullptr;
  }
}

std::int32_t RecordId(std::uint32_t worldKind, const void* record) {
  switch (worldKind) {
    case WorldMesh: return static_cast<const Mesh*>(record)->id;
    case WorldMaterial: return static_cast<const Material*>(record)->id;
    case WorldCamera: return static_cast<const Camera*>(record)->id;
    case WorldLight: return static_cast<const Light*>(record)->id;
    case WorldAmbient: return static_cast<const Ambient*>(record)->id;
    default: return -1;
  }
}

std::int32_t WorldRecordId(const WorldEntry* entry) { return RecordId(entry->kind, entry->record); }
