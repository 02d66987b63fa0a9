// The fixed (u, v) axes of the working planes and the turn of a point in them: one function for the three
// planes, so the XY, XZ and YZ forms of every arc and rotation are written once.
#pragma once

#include <cstdint>

#include "dalvex/types.h"
#include "geometry/vector.h"

namespace dalvex {

/// Axis numbers (0 x, 1 y, 2 z) of a working plane: u, v, and the normal.
struct PlaneAxes {
    int u, v, normal;
};

/// Plane 4 is (x, y), 5 is (x, z), 6 is (y, z); false for any other code.
inline bool planeAxes(int32_t plane, PlaneAxes* axes) {
    switch (plane) {
        case PLANE_XY:
            *axes = {0, 1, 2};
            return true;
        case PLANE_XZ:
            *axes = {0, 2, 1};
            return true;
        case PLANE_YZ:
            *axes = {1, 2, 0};
            return true;
        default:
            return false;
    }
}

/// p turned about centre in the plane: u' = cu + c du + s dv, v' = cv + c dv - s du (a positive angle carries v
/// towards u); the normal coordinate is kept.
inline POINT3D turnInPlane(const POINT3D& p, const POINT3D& centre, double c, double s, const PlaneAxes& axes) {
    const double du = double(component(p, axes.u)) - component(centre, axes.u);
    const double dv = double(component(p, axes.v)) - component(centre, axes.v);
    POINT3D out = p;
    component(out, axes.u) = static_cast<float>(component(centre, axes.u) + c * du + s * dv);
    component(out, axes.v) = static_cast<float>(component(centre, axes.v) + c * dv - s * du);
    return out;
}

}  // namespace dalvex

namespace dalvex {

/// The working axes as the screen shows them (the table of getWorkingAxes): XY is (x, y, z); XZ is (x, z, y)
/// seen from the front and (z, x, y) otherwise; YZ is (z, y, x). False for any other plane code.
inline bool workingAxes(int32_t plane, int32_t front, PlaneAxes* axes) {
    switch (plane) {
        case PLANE_XY:
            *axes = {0, 1, 2};
            return true;
        case PLANE_XZ:
            *axes = front ? PlaneAxes{0, 2, 1} : PlaneAxes{2, 0, 1};
            return true;
        case PLANE_YZ:
            *axes = {2, 1, 0};
            return true;
        default:
            return false;
    }
}

}  // namespace dalvex
