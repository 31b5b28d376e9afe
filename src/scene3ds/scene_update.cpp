// The per-frame scene update: tracks into records, object matrices, the
// node hierarchy, and (with FlagTransform) transformed vertices, normals and
// bounding boxes, blended where a morph is active.
//
// A mesh's matrix maps an object-space vertex p to R (scale * p) + position.
// The hierarchy is one pass in node order: parents precede their children
// (scene_lists.cpp), so a parent's matrix already includes its ancestors.
#include "scene3ds/normals.h"
#include "scene3ds/scene_library.h"

namespace {

// Moves the scene's records to its current frame in passes that share state through those records.
// UpdateScene sends each node through EvaluateNode, which writes sampled track values into the
// record and, for objects, builds a local matrix here. ApplyHierarchy then rewrites matrices and
// positions in place from local to parent-relative placement, so it has to follow sampling, which
// would otherwise overwrite its result. TransformMeshes comes last because it reads the finished
// matrices to fill the xform fields, while the source vertex positions stay as they were.
void UpdateObject(SceneLibrary* library, KeyframerNode* node, float frame) {
  auto* mesh = static_cast<Mesh*>(node->record);
  auto* tracks = static_cast<ObjectTracks*>(node->tracks);
  library->EvalVectorTrack(tracks->position, frame, &mesh->position);
  library->EvalVectorTrack(tracks->scale, frame, &mesh->scale);
  library->EvalRotationTrack(tracks->rotation, frame, &mesh->rotation);
  // Starts at 0 because EvalHideTrack returns without writing for a negative or NaN frame; the
  // mesh then counts as visible.
  std::int32_t hidden = 0;
  library->EvalHideTrack(tracks->hide, frame, &hidden);
  // The two outputs are world record ids, resolved later by MorphSource. Morph tracks are not
  // wrapped, so past the last key the blend rests on that key with factor 1, even in a Repeat or
  // Loop track.
  const SceneResult morph = library->EvalMorphTrack(tracks->morph, frame, &mesh->morphFrom,
                                                    &mesh->morphTo, &mesh->morphFactor);
  // The flag is set or cleared on each update, so a mesh whose morph track is missing or empty
  // does not keep a morph state from earlier.
  mesh->flags = morph == SceneOk ? (mesh->flags | MeshMorphing) : (mesh->flags & ~MeshMorphing);
  mesh->flags = hidden != 0 ? (mesh->flags | MeshHidden) : (mesh->flags & ~MeshHidden);

  Matrix3x4 rotation, scale;
  QuaternionToMatrix(&mesh->rotation, &rotation);
  // Elements 3, 7 and 11 are the translation column of the row-major 3x4 matrix.
  rotation.m[3] = mesh->position.x;
  rotation.m[7] = mesh->position.y;
  rotation.m[11] = mesh->position.z;
  Matrix3x4Scale(&mesh->scale, &scale);
  // Scale is the right-hand factor, so it acts first and leaves the translation alone: with no
  // rotation, scale 2 and position x = 5, a vertex at x = 1 lands at 2 * 1 + 5 = 7. The matrix is
  // rebuilt from scratch here, so the in-place parent multiply does not build up over frames.
  Matrix3x4Mul(&rotation, &scale, &mesh->matrix);
}

void EvaluateNode(SceneLibrary* library, KeyframerNode* node, float frame) {
  switch (node->kind) {
    case NodeCamera: {
      auto* camera = static_cast<Camera*>(node->record);
      auto* tracks = static_cast<CameraTracks*>(node->tracks);
      library->EvalVectorTrack(tracks->position, frame, &camera->position);
      library->EvalScalarTrack(tracks->fov, frame, &camera->fov);
      library->EvalScalarTrack(tracks->roll, frame, &camera->roll);
      break;
    }
    case NodeCameraTarget:
      library->EvalVectorTrack(static_cast<TargetTracks*>(node->tracks)->position, frame,
                               &static_cast<Camera*>(node->record)->target);
      break;
    case NodeOmniLight: {
      auto* light = static_cast<Light*>(node->record);
      auto* tracks = static_cast<OmniLightTracks*>(node->tracks);
      library->EvalVectorTrack(tracks->position, frame, &light->position);
      // Colour tracks skip the Repeat and Loop wrap that position tracks get: beyond the last key
      // the colour holds that key's value.
      library->EvalColourTrack(tracks->colour, frame, &light->colour);
      break;
    }
    case NodeSpotLight: {
      auto* light = static_cast<Light*>(node->record);
      auto* tracks = static_cast<SpotLightTracks*>(node->tracks);
      library->EvalVectorTrack(tracks->position, frame, &light->position);
      library->EvalColourTrack(tracks->colour, frame, &light->colour);
      library->EvalScalarTrack(tracks->roll, frame, &light->roll);
      break;
    }
    case NodeLightTarget:
      library->EvalVectorTrack(static_cast<TargetTracks*>(node->tracks)->position, frame,
                               &static_cast<Light*>(node->record)->target);
      break;
    case NodeObject:
      UpdateObject(library, node, frame);
      break;
    case NodeAmbient:
      library->EvalColourTrack(static_cast<AmbientTracks*>(node->tracks)->colour, frame,
                               &static_cast<Ambient*>(node->record)->colour);
      break;
    default:
      break;
  }
}

void PlaceUnderObject(const Matrix3x4* parent, KeyframerNode* child) {
  switch (child->kind) {
    case NodeObject: {
      auto* mesh = static_cast<Mesh*>(child->record);
      // The parent goes on the left so that the child's own transform applies first. Input and
      // output are the same matrix, so Matrix3x4Mul has to cope with overlapping arguments.
      Matrix3x4Mul(parent, &mesh->matrix, &mesh->matrix);
      break;
    }
    case NodeCamera: {
      auto* camera = static_cast<Camera*>(child->record);
      Matrix3x4TransformPoint(parent, &camera->position, &camera->position);
      break;
    }
    case NodeCameraTarget: {
      auto* camera = static_cast<Camera*>(child->record);
      Matrix3x4TransformPoint(parent, &camera->target, &camera->target);
      break;
    }
    case NodeOmniLight:
    // Only the position moves here. A spot light's target is placed through its own
    // NodeLightTarget child, so moving it here as well would apply the parent twice.
    case NodeSpotLight: {
      auto* light = static_cast<Light*>(child->record);
      Matrix3x4TransformPoint(parent, &light->position, &light->position);
      break;
    }
    case NodeLightTarget: {
      auto* light = static_cast<Light*>(child->record);
      Matrix3x4TransformPoint(parent, &light->target, &light->target);
      break;
    }
    default:
      break;
  }
}

void ApplyHierarchy(Scene* scene) {
  // For a chain A, B, C, visiting A turns B into A * B, and visiting B then turns C into A * B *
  // C. Visiting B before A would leave A out of C.
  for (KeyframerNode* node = scene->nodeFirst; node != nullptr; node = node->next) {
    if (node->kind == NodeObject) {
      const Matrix3x4 parent = static_cast<Mesh*>(node->record)->matrix;
      for (KeyframerNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
        PlaceUnderObject(&parent, child);
      }
    } else if (node->kind == NodeCamera) {
      // A camera passes on its position but no rotation: a light at (1, 0, 0) under a camera at
      // (10, 0, 0) ends at (11, 0, 0) whatever the camera's roll or target.
      const Vector3 origin = static_cast<Camera*>(node->record)->position;
      for (KeyframerNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
        if (child->kind != NodeOmniLight && child->kind != NodeSpotLight) continue;
        auto* light = static_cast<Light*>(child->record);
        Vector3Add(&origin, &light->position, &light->position);
      }
    }
  }
}

// The mesh of world record `id` when it can stand in for `mesh`'s geometry:
// at least as many vertices and faces. Anything else leaves the mesh unmorphed.
const Mesh* MorphSource(SceneLibrary* library, std::int32_t id, const Mesh* mesh) {
  WorldEntry* entry = nullptr;
  // The kind test must come before the cast below, since an id taken from a morph key may name a
  // record that is not a mesh.
  if (library->FindById(id, &entry) != SceneOk || entry == nullptr || entry->kind != WorldMesh) {
    return nullptr;
  }
  const auto* source = static_cast<const Mesh*>(entry->record);
  // The blend loops index the source with the target mesh's counts, so a smaller source would be
  // read past its end. Surplus vertices or faces in a larger one are ignored.
  if (source->vertexCount < mesh->vertexCount || source->faceCount < mesh->faceCount) return nullptr;
  return source;
}

}  // namespace

SceneResult SceneLibrary::UpdateScene() {
  if (scene == nullptr || scene->worldFirst == nullptr || scene->nodeFirst == nullptr) {
    return SceneNoScene;
  }
  const float frame = scene->frame;
  for (KeyframerNode* node = scene->nodeFirst; node != nullptr; node = node->next) {
    // The evaluators' results are not checked; a track that is missing or empty leaves its field
    // at the previous value, and the update still returns SceneOk.
    EvaluateNode(this, node, frame);
  }
  if (flags & FlagHierarchy) ApplyHierarchy(scene);
  if (flags & FlagTransform) TransformMeshes();
  return SceneOk;
}

void SceneLibrary::TransformMeshes() {
  if (scene == nullptr) return;
  const bool normals = (flags & FlagNormals) != 0;
  // Walks the world list, not the nodes, so a mesh without an object node is transformed too, with
  // whatever matrix it holds. Hidden meshes are also processed.
  for (WorldEntry* entry = scene->worldFirst; entry != nullptr; entry = entry->next) {
    if (entry->kind != WorldMesh) continue;
    auto* mesh = static_cast<Mesh*>(entry->record);
    const Matrix3x4* m = &mesh->matrix;
    Matrix3x4 normalMatrix;
    // Unit-length rows remove a uniform scale from the normals: rows of length 2 become length 1.
    Matrix3x4NormalizeRows(m, &normalMatrix);

    const Mesh* from = nullptr;
    const Mesh* to = nullptr;
    if ((flags & FlagMorph) && (mesh->flags & MeshMorphing)) {
      from = MorphSource(this, mesh->morphFrom, mesh);
      to = MorphSource(this, mesh->morphTo, mesh);
    }
    // Both ends must resolve; if either fails, the mesh falls back to its own geometry.
    if (from != nullptr && to != nullptr) {
      const float phi = mesh->morphFactor;
      Vector3 blend;
      Vector3Lerp(&from->bboxMin, &to->bboxMin, phi, &blend);
      Matrix3x4TransformPoint(m, &blend, &mesh->xformBboxMin);
      Vector3Lerp(&from->bboxMax, &to->bboxMax, phi, &blend);
      Matrix3x4TransformPoint(m, &blend, &mesh->xformBboxMax);
      for (std::int32_t i = 0; i < mesh->vertexCount; ++i) {
        // Blending happens in object space, ahead of this mesh's matrix; the matrices of the two
        // sources play no part. With x values 2 and 6 and phi 0.25, the blended x is 3.
        Vector3Lerp(&from->vertices[i].position, &to->vertices[i].position, phi, &blend);
        Matrix3x4TransformPoint(m, &blend, &mesh->vertices[i].xformPosition);
      }
      // Interpolation takes precedence when both morph-normal flags are set.
      if (normals && (flags & FlagMorphNormalsLerp)) {
        for (std::int32_t i = 0; i < mesh->vertexCount; ++i) {
          Vector3Lerp(&from->vertices[i].normal, &to->vertices[i].normal, phi, &blend);
          Matrix3x4TransformVector(&normalMatrix, &blend, &mesh->vertices[i].xformNormal);
        }
        for (std::int32_t j = 0; j < mesh->faceCount; ++j) {
          Vector3Lerp(&from->faces[j].normal, &to->faces[j].normal, phi, &blend);
          Matrix3x4TransformVector(&normalMatrix, &blend, &mesh->faces[j].xformNormal);
        }
        // Skips the shared normal pass below, which would overwrite the blended normals with the
        // mesh's own.
        continue;
      }
      if (flags & FlagMorphNormalsRecompute) {
        // Has to follow the vertex loop above, so that the blended xformPosition values are in
        // place.
        if (normals) RecomputeXformNormals(mesh);
        continue;
      }
    } else {
      Matrix3x4TransformPoint(m, &mesh->bboxMin, &mesh->xformBboxMin);
      Matrix3x4TransformPoint(m, &mesh->bboxMax, &mesh->xformBboxMax);
      for (std::int32_t i = 0; i < mesh->vertexCount; ++i) {
        Matrix3x4TransformPoint(m, &mesh->vertices[i].position, &mesh->vertices[i].xformPosition);
      }
    }
    // Reached by unmorphed meshes and by morphed ones with neither morph-normal flag; the latter
    // pair blended positions with the mesh's own normals.
    if (normals) {
      for (std::int32_t i = 0; i < mesh->vertexCount; ++i) {
        Matrix3x4TransformVector(&normalMatrix, &mesh->vertices[i].normal,
                                 &mesh->vertices[i].xformNormal);
      }
      for (std::int32_t j = 0; j < mesh->faceCount; ++j) {
        Matrix3x4TransformVector(&normalMatrix, &mesh->faces[j].normal, &mesh->faces[j].xformNormal);
      }
    }
  }
}

void SceneLibrary::RecomputeXformNormals(Mesh* mesh) {
  if (mesh != nullptr) ComputeMeshNormals(mesh, true);
}
