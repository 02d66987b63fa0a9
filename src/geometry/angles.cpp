// Angles measured in working planes, between vectors and at the corners of paths, and the turn of a vector in a
// working plane.
#include <algorithm>
#include <cmath>

#include "dalvex/geometry.h"
#include "geometry/plane_axes.h"
#include "geometry/vector.h"

using namespace dalvex;

extern "C" {

double Satan2(double y, double x) {
    if (std::fabs(x) < kPointTolerance) {
        if (std::fabs(y) < kPointTolerance) return 0;
        return y > kPointTolerance ? kQuarterTurn : -kQuarterTurn;
    }
    return std::atan2(y, x);
}

double atan2PI(double y, double x) {
    const double angle = Satan2(y, x);
    // A negative zero y with x < 0 gives -pi from atan2: the angle, not only y, decides the full turn.
    return y < 0 || angle < 0 ? angle + kFullTurn : angle;
}

}  // extern "C"

namespace {

// Angle of a vector in the plane's (u, v) axes, measured from u towards v; for YZ the negated angle of
// atan2PI(y, z), which turns from y towards z.
bool planeAngle(const POINT3D& v, int32_t plane, double* angle) {
    PlaneAxes axes;
    if (!planeAxes(plane, &axes)) return false;
    const double u = component(v, axes.u), w = component(v, axes.v);
    *angle = plane == PLANE_YZ ? -atan2PI(u, w) : atan2PI(w, u);
    return true;
}

}  // namespace

extern "C" {

double Angle_2D(const POINT3D* a, const POINT3D* b, int32_t plane) {
    double alpha, beta;
    if (!planeAngle(*a, plane, &alpha) || !planeAngle(*b, plane, &beta)) return 0;
    return alpha > beta ? beta - alpha + kFullTurn : beta - alpha;
}

double Angle_ouverture_arc(const POINT3D* p, const POINT3D* q, const POINT3D* centre, int32_t plane) {
    const POINT3D toQ = *centre - *q, toP = *centre - *p;
    return Angle_2D(&toQ, &toP, plane);
}

double cosRAngle(const POINT3D* a, const POINT3D* b) {
    const float la = static_cast<float>(length(*a)), lb = static_cast<float>(length(*b));
    const float product = la * lb;
    if (std::fabs(product) < kPointTolerance) return 1;
    const float cosine = static_cast<float>(dot(*a, *b)) / product;
    return std::clamp(cosine, -1.0f, 1.0f);
}

double RAngle(const POINT3D* a, const POINT3D* b) {
    return std::acos(cosRAngle(a, b));
}

POINT3D* Direction(POINT3D* dst, const POINT3D* a, const POINT3D* b, const POINT3D* c) {
    return &(*dst = normalised(normalised(*c - *b) - normalised(*a - *b)));
}

POINT3D* Vect_angle_2D(POINT3D* dst, const POINT3D* v, double angle, int32_t plane) {
    PlaneAxes axes;
    if (!planeAxes(plane, &axes)) return &(*dst = *v);
    *dst = turnInPlane(*v, zero3D, std::cos(angle), std::sin(angle), axes);
    return dst;
}

}  // extern "C"
