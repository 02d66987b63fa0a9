// The few point computations the scene code needs beyond the vector vocabulary: box growth and the Newell normal
// of a facet.
#pragma once

#include <cmath>
#include <cstdint>

#include "dalvex/types.h"
#include "geometry/vector.h"
#include "runtime/tolerances.h"

namespace dalvex::scene {

using dalvex::comparePoints;
using dalvex::distance;
using dalvex::samePoint;

inline BOX emptyBox() {
    return {kHugeFloat, -kHugeFloat, kHugeFloat, -kHugeFloat, kHugeFloat, -kHugeFloat};
}
inline bool boxIsEmpty(const BOX& b) {
    return b.xmin > b.xmax;
}
inline void growBox(BOX& box, const POINT3D& p) {
    if (p.x < box.xmin) box.xmin = p.x;
    if (p.x > box.xmax) box.xmax = p.x;
    if (p.y < box.ymin) box.ymin = p.y;
    if (p.y > box.ymax) box.ymax = p.y;
    if (p.z < box.zmin) box.zmin = p.z;
    if (p.z > box.zmax) box.zmax = p.z;
}
inline void growBox(BOX& box, const BOX& other) {
    if (boxIsEmpty(other)) return;
    growBox(box, POINT3D{other.xmin, other.ymin, other.zmin});
    growBox(box, POINT3D{other.xmax, other.ymax, other.zmax});
}
inline POINT3D boxMiddle(const BOX& b) {
    return {(b.xmin + b.xmax) * 0.5f, (b.ymin + b.ymax) * 0.5f, (b.zmin + b.zmax) * 0.5f};
}

/// Unit normal of a facet by Newell's sum over its sides. A degenerate facet (null sum) gets NO_COORD on every
/// axis along which its first edge does not move, the raw sum elsewhere; a facet of fewer than two points gets
/// NO_COORD throughout.
inline POINT3D facetNormal(const POINT3D* pts, int32_t pointCount, const int32_t* facet) {
    const int32_t n = facet[0];
    const int32_t* idx = facet + 1;
    if (n < 2) return {NO_COORD, NO_COORD, NO_COORD};
    for (int32_t k = 0; k < n; ++k)
        if (idx[k] < 0 || idx[k] >= pointCount) return {NO_COORD, NO_COORD, NO_COORD};
    double sx = 0, sy = 0, sz = 0;
    for (int32_t k = 0; k < n; ++k) {
        const POINT3D& a = pts[idx[k]];
        const POINT3D& b = pts[idx[(k + 1) % n]];
        sx += (double(a.y) - b.y) * (double(a.z) + b.z);
        sy += (double(a.z) - b.z) * (double(a.x) + b.x);
        sz += (double(a.x) - b.x) * (double(a.y) + b.y);
    }
    const double len = std::sqrt(sx * sx + sy * sy + sz * sz);
    const bool null =
        std::fabs(sx) < kPointTolerance && std::fabs(sy) < kPointTolerance && std::fabs(sz) < kPointTolerance;
    if (!null && len > 0) return {float(sx / len), float(sy / len), float(sz / len)};
    const POINT3D& p1 = pts[idx[0]];
    const POINT3D& p2 = pts[idx[1]];
    return {std::fabs(double(p2.x) - p1.x) < kPointTolerance ? NO_COORD : float(sx),
            std::fabs(double(p2.y) - p1.y) < kPointTolerance ? NO_COORD : float(sy),
            std::fabs(double(p2.z) - p1.z) < kPointTolerance ? NO_COORD : float(sz)};
}

inline bool hasNoCoord(const POINT3D& n) {
    return n.x == NO_COORD || n.y == NO_COORD || n.z == NO_COORD;
}

}  // namespace dalvex::scene
