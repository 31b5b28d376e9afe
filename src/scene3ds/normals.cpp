/*
 * Computes face normals first and then gathers them into vertex normals, since the second stage
 * reads what the first stored. The vertex normal fields double as running sums while a temporary
 * array counts the contributing faces. If that array cannot be allocated, a nested scan does the
 * same work without it. The transformed flag selects which positions are read and which normals
 * are written throughout.
 */
#include "scene3ds/normals.h"

#include <new>

namespace {

// Corners come from the va, vb and vc pointers, but vertex sums use the indices a, b and c, so
// both must name the same vertices. With a (1,0,0), b (0,1,0) and c (0,0,0), the edges are (1,0,0)
// and (0,-1,0), giving (0,0,-1).
Vector3 FaceNormal(const MeshFace& face, bool transformed) {
  const Vector3& pa = transformed ? face.va->xformPosition : face.va->position;
  const Vector3& pb = transformed ? face.vb->xformPosition : face.vb->position;
  const Vector3& pc = transformed ? face.vc->xformPosition : face.vc->position;
  Vector3 ac, cb, cross, normal;
  Vector3Sub(&pa, &pc, &ac);
  Vector3Sub(&pc, &pb, &cb);
  Vector3Cross(&ac, &cb, &cross);
  Vector3Normalize(&cross, &normal);
  return normal;
}

void FinishVertexNormal(Vector3* sum, std::int32_t count) {
  if (count == 0) {
    *sum = Vector3{0.0f, 0.0f, 0.0f};
    return;
  }
  const float n = static_cast<float>(count);
  const Vector3 mean{sum->x / n, sum->y / n, sum->z / n};
  Vector3Normalize(&mean, sum);
}

}  // namespace

void ComputeMeshNormals(Mesh* mesh, bool transformed) {
  const std::int32_t vertexCount = mesh->vertexCount;
  const std::int32_t faceCount = mesh->faceCount;
  for (std::int32_t j = 0; j < faceCount; ++j) {
    MeshFace& face = mesh->faces[j];
    (transformed ? face.xformNormal : face.normal) = FaceNormal(face, transformed);
  }
  if (vertexCount == 0) return;

  auto* counts = new (std::nothrow) std::int32_t[vertexCount]();
  if (counts == nullptr) {
    // Without room for the counters, scan every face for every vertex: the
    // same sums in the same order, only slower.
    for (std::int32_t i = 0; i < vertexCount; ++i) {
      Vector3 sum{0.0f, 0.0f, 0.0f};
      std::int32_t count = 0;
      for (std::int32_t j = 0; j < faceCount; ++j) {
        const MeshFace& face = mesh->faces[j];
        const auto index = static_cast<std::uint32_t>(i);
        if (face.a != index && face.b != index && face.c != index) continue;
        const Vector3& n = transformed ? face.xformNormal : face.normal;
        Vector3Add(&sum, &n, &sum);
        ++count;
      }
      FinishVertexNormal(&sum, count);
      (transformed ? mesh->vertices[i].xformNormal : mesh->vertices[i].normal) = sum;
    }
    return;
  }

  // Normals left by an earlier call would otherwise enter the sums.
  for (std::int32_t i = 0; i < vertexCount; ++i) {
    (transformed ? mesh->vertices[i].xformNormal : mesh->vertices[i].normal) = Vector3{};
  }
  for (std::int32_t j = 0; j < faceCount; ++j) {
    const MeshFace& face = mesh->faces[j];
    const Vector3& n = transformed ? face.xformNormal : face.normal;
    const std::uint32_t corners[3] = {face.a, face.b, face.c};
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t v = corners[k];
      // Corners 5, 5, 7 add the normal once to vertex 5 and once to vertex 7, as the slow scan
      // does.
      if ((k >= 1 && v == corners[0]) || (k == 2 && v == corners[1])) continue;  // once per face
      Vector3& sum = transformed ? mesh->vertices[v].xformNormal : mesh->vertices[v].normal;
      Vector3Add(&sum, &n, &sum);
      ++counts[v];
    }
  }
  for (std::int32_t i = 0; i < vertexCount; ++i) {
    FinishVertexNormal(transformed ? &mesh->vertices[i].xformNormal : &mesh->vertices[i].normal,
                       counts[i]);
  }
  delete[] counts;
}
