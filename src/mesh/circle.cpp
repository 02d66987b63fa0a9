// A circle of points about a given normal.
#include <cmath>

#include "dalvex/geometry.h"
#include "runtime/tolerances.h"

extern "C" DALVEX_API bool Orienter_liste(POINT3D* points, int32_t n, const POINT3D* centre, const POINT3D* from,
                                          const POINT3D* to);

namespace {

// The sense of the reference axis: -1 for a negative component, +1 otherwise (negative zero included).
float signOf(float v) {
    return v < 0 ? -1.0f : 1.0f;
}

}  // namespace

// The circle is made in the coordinate plane nearest the normal, then turned so that the plane's axis lands on
// the normal. Returns a new array of `count` points (freed with Free).
extern "C" DALVEX_API POINT3D* Creer_cercle(const POINT3D* centre, const POINT3D* normal, double radius,
                                            int32_t count) {
    using dalvex::kPointTolerance;
    if (centre == nullptr || normal == nullptr || count <= 0) return nullptr;
    POINT3D* points;
    POINT3D axis;
    if (std::fabs(normal->z) < kPointTolerance || std::fabs(normal->x) < kPointTolerance) {
        points = Get_cercle(centre, radius, count, 2);
        axis = {0, signOf(normal->y), 0};
    } else if (std::fabs(normal->y) >= kPointTolerance) {
        points = Get_cercle(centre, radius, count, 3);
        axis = {0, 0, signOf(normal->z)};
    } else {
        points = Get_cercle(centre, radius, count, 1);
        axis = {signOf(normal->x), 0, 0};
    }
    if (points != nullptr) Orienter_liste(points, count, centre, &axis, normal);
    return points;
}
