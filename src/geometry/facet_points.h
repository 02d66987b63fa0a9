// Reading the points of a facet entry [n, i1, ..., in] of a facet list, shared by the normal, centre, box and
// measure code.
#pragma once

#include <cstdint>

#include "dalvex/types.h"
#include "geometry/vector.h"

namespace dalvex {

/// The points of a facet of a point array; indices are read as they stand (the caller's list is trusted, as in
/// every facet function of the interface).
struct FacetPoints {
    const POINT3D* points;
    const int32_t* indices;
    int32_t count;

    FacetPoints(const POINT3D* pts, const int32_t* facet)
        : points(pts), indices(facet ? facet + 1 : nullptr), count(facet && facet[0] > 0 ? facet[0] : 0) {}
    const POINT3D& operator[](int32_t k) const { return points[indices[k]]; }
    /// The corner after k, the last closing back to the first.
    const POINT3D& next(int32_t k) const { return points[indices[k + 1 < count ? k + 1 : 0]]; }
};

/// Points of a shape's or curve's mesh, or none for other kinds.
inline const POINT3D* meshPoints(const GEN3D* object) {
    return object && (object->flags & (GEN3D_SHAPE | GEN3D_CURVE)) ? object->mesh.points : nullptr;
}

/// The Newell sum of a polygon given by a corner accessor: twice the areas projected on the three coordinate
/// planes, the unnormalised normal. The last side closes back to the first corner.
template <class Corner>
Point3d newellSum(int32_t count, Corner corner) {
    Point3d sum;
    if (count <= 0) return sum;
    Point3d previous = toDouble(corner(0));
    for (int32_t k = 1; k <= count; ++k) {
        const Point3d current = toDouble(corner(k % count));
        const Point3d s = previous + current, d = previous - current;
        sum += Point3d{d.y * s.z, d.z * s.x, d.x * s.y};
        previous = current;
    }
    return sum;
}

/// Newell_facette(dst, points, facet): the Newell sum of a facet of a point array, rounded to float.
inline POINT3D* Newell_facette(POINT3D* dst, const POINT3D* points, const int32_t* facet) {
    const FacetPoints corners(points, facet);
    *dst = toFloat(newellSum(corners.count, [&](int32_t k) -> const POINT3D& { return corners[k]; }));
    return dst;
}

/// True when a normal carries the marker of a missing value in any component.
inline bool isMarked(const POINT3D& n) {
    return n.x == NO_COORD || n.y == NO_COORD || n.z == NO_COORD;
}

}  // namespace dalvex
