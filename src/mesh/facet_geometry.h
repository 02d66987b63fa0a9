// Geometry of one facet in double precision, for the tests that must hold at any angle: the Newell normal, the
// facet flattened onto the plane of its two least normal axes, whether a point of its plane lies inside its
// outline (boundary included), and a point well inside it. A holed facet is read as one closed walk: its bridges
// are walked once each way, so they cancel in every crossing count.
#pragma once

#include <cstdint>

#include "dalvex/types.h"
#include "geometry/vector.h"

namespace dalvex {

/// Newell sum of the facet's sides (twice the vector area, not normalised).
Point3d newellNormal(const POINT3D* points, const int32_t* facet);

/// The axis the facet is flattened along: the largest component of its normal.
int dominantAxis(const Point3d& normal);

/// Whether q, a point of the facet's plane, lies inside the facet's outline or within tolerance of it, seen along
/// the axis `drop`.
bool insideOutline(const POINT3D* points, const int32_t* facet, const Point3d& q, int drop, double tolerance);

/// A point of the facet's plane well inside its outline (away from its sides and holes); false when the facet
/// encloses no area. `clearance` gets the distance to the nearest side along the chord that was chosen.
bool pointInsideFacet(const POINT3D* points, const int32_t* facet, Point3d* inside, double* clearance);

}  // namespace dalvex
