// The list operations with which the readers build a scene: world entries,
// keyframer nodes with their hierarchy, track attachment and lookups.
//
// Both lists are only appended to. A node is linked at the head of its
// parent's child list, so children stand in reverse order of reading; since
// a parent must already be in the list, parents always precede children,
// which the single-pass hierarchy update relies on.
#include <cstring>
#include <new>

#include "scene3ds/scene_library.h"

SceneLibrary::SceneLibrary(std::uint32_t libraryFlags) : flags(libraryFlags) {}

SceneLibrary::~SceneLibrary() {
  scene = nullptr;
  flags = 0;
}

SceneResult SceneLibrary::SetScene(Scene* target) {
  if (target == nullptr) return SceneMissingArgument;
  scene = target;
  return SceneOk;
}

SceneResult SceneLibrary::AddWorldEntry(std::uint32_t kind, void* record) {
  if (scene == nullptr) return SceneNoScene;
  auto* entry = new (std::nothrow) WorldEntry{};
  if (entry == nullptr) return SceneOutOfMemory;
  entry->kind = kind;
  entry->record = record;
  entry->prev = scene->worldLast;
  if (scene->worldLast != nullptr) {
    scene->worldLast->next = entry;
  } else {
    scene->worldFirst = entry;
  }
  scene->worldLast = entry;
  return SceneOk;
}

SceneResult SceneLibrary::AddNode(std::uint32_t kind, std::int32_t id, std::int32_t parentId,
                                  void* tracks, void* record) {
  if (scene == nullptr) return SceneNoScene;
  auto* node = new (std::nothrow) KeyframerNode{};
  if (node == nullptr) return SceneOutOfMemory;
  node->kind = kind;
  node->id = id;
  node->tracks = tracks;
  node->record = record;
  node->prev = scene->nodeLast;
  if (scene->nodeLast != nullptr) {
    scene->nodeLast->next = node;
  } else {
    scene->nodeFirst = node;
  }
  scene->nodeLast = node;
  if (parentId == -1) return SceneOk;
  // Only nodes added before this one can be its parent, so a node whose
  // parent id is its own id stays a root instead of becoming its own child.
  // With duplicate ids the last match is the parent (as the keyframer reader
  // picks the parent's record); the node joins that one child list only,
  // since its single nextSibling cannot stand in two lists.
  KeyframerNode* parent = nullptr;
  for (KeyframerNode* candidate = scene->nodeFirst; candidate != node; candidate = candidate->next) {
    if (candidate->id == parentId) parent = candidate;
  }
  if (parent != nullptr) {
    node->nextSibling = parent->firstChild;
    parent->firstChild = node;
    node->parent = parent;
  }
  return SceneOk;
}

SceneResult SceneLibrary::AttachTrack(std::uint32_t trackKind, std::int32_t nodeId, Track* track) {
  if (scene == nullptr || scene->nodeFirst == nullptr) {
    DeleteTrack(track);
    return SceneNoScene;
  }
  KeyframerNode* node = scene->nodeFirst;
  while (node != nullptr && node->id != nodeId) node = node->next;
  if (node == nullptr) {
    DeleteTrack(track);
    return SceneNotFound;
  }
  Track** slot = NodeTrackSlot(node, trackKind);
  if (slot == nullptr) {
    DeleteTrack(track);
    return SceneOk;
  }
  if (*slot != track) DeleteTrack(*slot);
  *slot = track;
  return SceneOk;
}

namespace {

bool NamesEqual(const char* recordName, const char* name) {
  if (recordName == nullptr) return name[0] == '\0';
  return std::strcmp(recordName, name) == 0;
}

}  // namespace

SceneResult SceneLibrary::FindByName(const char* name, WorldEntry** entry) {
  if (scene == nullptr || scene->worldFirst == nullptr) return SceneNoScene;
  if (name == nullptr || entry == nullptr) return SceneMissingArgument;
  WorldEntry* found = scene->worldFirst;
  while (found != nullptr && !NamesEqual(WorldRecordName(found), name)) found = found->next;
  *entry = found;
  return SceneOk;
}

SceneResult SceneLibrary::FindById(std::int32_t id, WorldEntry** entry) {
  if (scene == nullptr || scene->worldFirst == nullptr) return SceneNoScene;
  if (entry == nullptr) return SceneMissingArgument;
  WorldEntry* found = scene->worldFirst;
  while (found != nullptr && WorldRecordId(found) != id) found = found->next;
  *entry = found;
  return SceneOk;
}
