// Turning point lists so that one direction lands on another.
#include <cmath>

#include "dalvex/geometry.h"
#include "dalvex/moves.h"
#include "geometry/vector.h"
#include "runtime/tolerances.h"

namespace {

using namespace dalvex;

bool reaches(double v) {
    return std::fabs(v) >= kPointTolerance;
}

// Rotates the points about `centre` taking `from` onto `to`; for opposite directions the rotation runs about the
// fallback axis (the perpendicular of `from` when none is given, normalised).
bool orient(POINT3D* points, int32_t n, const POINT3D& centre, const POINT3D& from, const POINT3D& to,
            const POINT3D* fallback) {
    // The angle between the directions, found in double precision: an arc cosine of a single-precision cosine
    // misses a half turn by 3e-4 and loses all precision for nearly parallel directions.
    const Point3d f = toDouble(from), t = toDouble(to);
    const double angle = std::atan2(length(cross(f, t)), dot(f, t));
    // Parallel directions are judged on unit vectors: the cross product of short ones falls below the tolerance
    // whatever their angle.
    const Point3d axis = cross(normalised(f), normalised(t));
    if (reaches(axis.x) || reaches(axis.y) || reaches(axis.z)) {
        const POINT3D unit = toFloat(normalised(axis));
        AxisRotationPts(points, n, angle, &centre, &unit);
        return true;
    }
    if (!samePoint(normalised(to), -normalised(from))) return false;
    POINT3D turn;
    if (fallback != nullptr)
        turn = *fallback;
    else if (reaches(from.y))
        turn = normalised(POINT3D{-from.y, from.x, 0});
    else if (reaches(from.z))
        turn = normalised(POINT3D{0, -from.z, from.y});
    else
        turn = normalised(POINT3D{from.z, 0, -from.x});
    AxisRotationPts(points, n, angle, &centre, &turn);
    return true;
}

}  // namespace

extern "C" {

DALVEX_API bool Orienter_liste(POINT3D* points, int32_t n, const POINT3D* centre, const POINT3D* from,
                               const POINT3D* to) {
    return orient(points, n, *centre, *from, *to, nullptr);
}

DALVEX_API bool Orienter_liste_vector(POINT3D* points, int32_t n, const POINT3D* centre, const POINT3D* from,
                                      const POINT3D* to, const POINT3D* axis) {
    return orient(points, n, *centre, *from, *to, axis);
}
}
