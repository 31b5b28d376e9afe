#pragma once
// Face and vertex normals of one mesh. Internal to the scene library.
//
// Face normal: normalise((Pa - Pc) x (Pc - Pb)). Vertex normal: normalise of
// the mean of the normals of the faces that name the vertex (each face once),
// summed in face order; 0 for a vertex on no face. Computed in one pass over
// the faces, so the cost is linear in faces + vertices, with results
// bit-identical to scanning every face for every vertex.
#include "scene3ds/scene_records.h"

// From `position` into `normal` (transformed == false) or from
// `xformPosition` into `xformNormal` (transformed == true).
void ComputeMeshNormals(Mesh* mesh, bool transformed);
