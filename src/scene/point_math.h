// The few point computations the scene code needs beyond the vector vocabulary: boxes, and the test of a missing
// normal.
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

/// Whether a normal carries the marker of a missing value.
inline bool hasNoCoord(const POINT3D& n) {
    return n.x == NO_COORD || n.y == NO_COORD || n.z == NO_COORD;
}

}  // namespace dalvex::scene
