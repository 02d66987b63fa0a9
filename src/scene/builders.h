// Internals of the mesh builders shared by the scene files.
#pragma once

#include "dalvex/types.h"

namespace dalvex {

/// Rebuilds a shape's edges from its facets: sides in order, the closing side last, an edge appended the first
/// time its two points meet in either direction, never for a side (a, a). With `progress`, reports to the host.
void rebuildEdges(GEN3D& mesh, bool progress);
/// Appends a point to the mesh without looking for an equal one; returns its index.
int32_t appendPoint(GEN3D& mesh, const POINT3D& point);

}  // namespace dalvex
