// The few point computations the scene code needs, in the library's tolerances: the per-axis point equality, the
// tolerant sort order of points, box growth and the Newell normal of a facet.
#pragma once

#include <cmath>
#include <cstdint>

#include "dalvex/types.h"
#include "runtime/tolerances.h"

namespace dalvex::scene {

inline POINT3D difference(const POINT3D& a, const POINT3D& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline double distance(const POINT3D& a, const POINT3D& b) {
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

/// Equal when every coordinate differs by less than the point tolerance.
inline bool samePoint(const POINT3D& a, const POINT3D& b) {
    return std::fabs(double(a.x) - b.x) < kPointTolerance && std::fabs(double(a.y) - b.y) < kPointTolerance &&
           std::fabs(double(a.z) - b.z) < kPointTolerance;
}

/// The tolerant sort order of points: equal within |dx| + |dy| + |dz| < 0.0003 (single precision differences),
/// else decided by the first axis that differs by 0.0001 or more.
inline int comparePoints(const POINT3D& a, const POINT3D& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    if (double(std::fabs(dx)) + double(std::fabs(dy)) + double(std::fabs(dz)) < 0.0003) return 0;
    float decide = dz;
    if (std::fabs(double(dx)) >= kPointTolerance)
        decide = dx;
    else if (std::fabs(double(dy)) >= kPointTolerance)
        decide = dy;
    return decide >= 0.0f ? 1 : -1;
}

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
