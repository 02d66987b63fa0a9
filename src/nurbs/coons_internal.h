// Blending pairs and segment sampling shared by the Coons grids and the Coons meshes.
#pragma once
#include <cstdint>

#include "garbymgr/scratch.h"
#include "nurbs/nurbs_internal.h"

namespace dalvex::nurbs {

struct Blend {
    double f0, f1;
};

/// The blending pair of a type at t: 1 linear, 2 quadratic, any other value cubic Hermite.
inline Blend blendOf(int32_t type, double t) {
    if (type == 1) return {1 - t, t};
    if (type == 2) return {(1 - t) * (1 - t), t * t};
    return {2 * t * t * t - 3 * t * t + 1, -2 * t * t * t + 3 * t * t};
}

/// Points from start to end in `steps` equal steps (steps + 1 points).
inline void Segment_Points(const POINT3D& start, const POINT3D& end, int32_t steps, Scratch<POINT3D>& out) {
    out.resize(size_t(steps) + 1);
    const V3 a = v3(start), step = (v3(end) - a) / steps;
    for (int32_t k = 0; k <= steps; ++k) out[size_t(k)] = point(a + step * k);
}

}  // namespace dalvex::nurbs
