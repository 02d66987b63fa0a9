// Internals of the mesh builders shared by the scene files.
#pragma once

#include "dalvex/types.h"

namespace dalvex {

/// Rebuilds a shape's edges from its facets: sides in order, the closing side last, an edge appended the first
/// time its two points meet in either direction, never for a side (a, a). With `progress`, reports to the host.
void rebuildEdges(GEN3D& mesh, bool progress);
/// Appends a point to the mesh without looking for an equal one; returns its index.
int32_t appendPoint(GEN3D& mesh, const POINT3D& point);

/// Per point the facets that use it, each once, in ascending order (the rows of `Cree_pts_facettes`), in two
/// tracked blocks the caller frees: `start` (point count + 1 offsets) and `list`.
struct VertexFacets {
    int32_t* start;
    int32_t* list;
};
VertexFacets vertexFacets(const REP3D& mesh);

}  // namespace dalvex
