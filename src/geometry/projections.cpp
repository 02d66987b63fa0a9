// Projections of a point on lines, segments and planes; distance to a segment; the mixed product.
#include <cmath>

#include "dalvex/geometry.h"
#include "dalvex/measures.h"
#include "geometry/vector.h"

using namespace dalvex;

extern "C" {

POINT3D* OrthoProjOnLine(POINT3D* dst, const POINT3D* p, const POINT3D* a, const POINT3D* b) {
    const POINT3D d = normalised(*b - *a);
    // The dot product is the signed length from a along the unit vector d, not clamped at b: a =
    // (0,0,0), b = (2,0,0), p = (5,3,0) gives (5,0,0).
    return &(*dst = *a + d * dot(d, *p - *a));
}

POINT3D* OrthoProjOnPlane(POINT3D* dst, const POINT3D* p, const POINT3D* origin, const POINT3D* normal) {
    const POINT3D tip = *origin + *normal;
    POINT3D foot;
    OrthoProjOnLine(&foot, p, origin, &tip);
    // Takes away p's height along the normal: for origin (0,0,0), normal (0,0,1) and p = (1,2,5),
    // foot is (0,0,5) and the result (1,2,0).
    return &(*dst = *p + (*origin - foot));
}

POINT3D* ParallelProjOnLine(POINT3D* dst, const POINT3D* p, const POINT3D* a, const POINT3D* b,
                            const POINT3D* direction) {
    const POINT3D along = *p + *direction;
    double t, u;
    POINT3D out;
    // dst keeps its old value when no intersection is reported.
    if (Intersect_2_Droites(a, b, p, &along, &out, &t, &u)) *dst = out;
    return dst;
}

POINT3D* ParallelProjOnSegment(const POINT3D* points, const POINT3D* p, const EDGE* edge, const POINT3D* direction,
                               POINT3D* dst) {
    return ParallelProjOnLine(dst, p, &points[edge->first], &points[edge->second], direction);
}

POINT3D* ParallelPointAtDistance(POINT3D* dst, const POINT3D* p, const POINT3D* direction, double distance) {
    return &(*dst = *p + normalised(*direction) * distance);
}

double DistancePointEdge(const POINT3D* p, const POINT3D* a, const POINT3D* b, POINT3D* foot) {
    // Coincident ends would leave dot(ab, ab) at or near zero as the divisor of t.
    if (samePoint(*a, *b)) {
        *foot = *a;
        return distance(*p, *a);
    }
    const Point3d ab = toDouble(*b) - toDouble(*a), ap = toDouble(*p) - toDouble(*a);
    const double t = dot(ab, ap) / dot(ab, ab);
    // t is a fraction of the edge, so this slack grows with its length; on -1, foot stays
    // unwritten.
    if (-t > kPointTolerance || t - 1 > kPointTolerance) return -1;
    *foot = toFloat(toDouble(*a) + ab * t);
    return distance(*p, *foot);
}

bool PointIntoEdge(const POINT3D* p, const POINT3D* a, const POINT3D* b, double tolerance) {
    POINT3D foot;
    const double d = DistancePointEdge(p, a, b, &foot);
    // The -1 must be excluded explicitly, since its absolute value would pass a tolerance above 1.
    return d != -1 && std::fabs(d) < tolerance;
}

double ProduitMixte(const POINT3D* a, const POINT3D* b, const POINT3D* c) {
    // Normalising makes the result depend on directions, not lengths; coplanar vectors give about
    // 0.
    return dot(cross(normalised(*a), normalised(*b)), normalised(*c));
}

}  // extern "C"
