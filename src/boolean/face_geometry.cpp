// Double-precision face geometry of the boolean engine: the vector kit, line and plane intersections snapped to
// the engine's tolerance, the frame of a face plane, the crossing count in that frame and normals of new vertices.
#include <cmath>

#include "boolean/bool_solid.h"

namespace dalvex {

void CopyDouble3(Point3d* out, const Point3d* v) {
    *out = *v;
}
double LengthDouble3(const Point3d* v) {
    return length(*v);
}
// A vector shorter than the tolerance is left as it was, so the result is not always of unit
// length.
void NormalizeDouble3(Point3d* v) {
    const double l = length(*v);
    if (l >= BOOL_TOLERANCE) *v = *v / l;
}
// Unlike NormalizeDouble3 this scales however short the vector is, and only a zero one stays as it
// is. Components under the tolerance then become exactly 0 without a second scaling, so directions
// almost along an axis lose their stray parts.
void NormalizeDouble3Zero(Point3d* v) {
    const double l = length(*v);
    if (!(l > 0)) return;
    *v = *v / l;
    if (std::fabs(v->x) < BOOL_TOLERANCE) v->x = 0;
    if (std::fabs(v->y) < BOOL_TOLERANCE) v->y = 0;
    if (std::fabs(v->z) < BOOL_TOLERANCE) v->z = 0;
}
void CrossDouble3(Point3d* out, const Point3d* u, const Point3d* v) {
    *out = cross(*u, *v);
}
double DotDouble3(const Point3d* u, const Point3d* v) {
    return dot(*u, *v);
}
double DistanceDouble3(const Point3d* p, const Point3d* q) {
    return distance(*p, *q);
}

// The direction may have any length, since a copy is normalized first. A zero direction projects
// every point onto q, and DistancePointLineDouble then gives the distance to q.
void ProjectPointOnLineDouble(const Point3d* p, const Point3d* q, const Point3d* dir, Point3d* out) {
    Point3d d = *dir;
    NormalizeDouble3Zero(&d);
    const Point3d e = *p - *q;
    *out = *q + d * dot(e, d);
}

double DistancePointLineDouble(const Point3d* p, const Point3d* q, const Point3d* dir) {
    Point3d foot;
    ProjectPointOnLineDouble(p, q, dir, &foot);
    return distance(*p, foot);
}

namespace {
// The parameter counts in lengths of dir, which is not normalized: from z = 0 with dir (0, 0, 4),
// the plane z = 1 gives s = 4 and u = 1/4. out and t are written only when 1 is returned.
int32_t linePlane(const Point3d* start, const Point3d* dir, const BoolFace* plane, Point3d* out, double* t,
                  bool segment) {
    const double s = dot(*dir, normalOf(*plane));
    if (std::fabs(s) < BOOL_TOLERANCE) return 0;
    double u = -planeValue(*plane, *start) / s;
    // A hit just outside the segment, by less than the tolerance in u, still passes; the snapping
    // below then moves it onto the end.
    if (segment && ((u < 0 && std::fabs(u) >= BOOL_TOLERANCE) || (u > 1 && std::fabs(u - 1) >= BOOL_TOLERANCE)))
        return 0;
    if (std::fabs(u) < BOOL_TOLERANCE) {
        u = 0;
        *out = *start;
    } else if (std::fabs(u - 1) < BOOL_TOLERANCE) {
        u = 1;
        *out = *start + *dir;
    } else {
        *out = *start + *dir * u;
    }
    *t = u;
    return 1;
}
}  // namespace

int32_t IntersectLinePlane(const Point3d* start, const Point3d* dir, const BoolFace* plane, Point3d* out, double* t) {
    return linePlane(start, dir, plane, out, t, false);
}
int32_t IntersectSegmentPlane(const Point3d* start, const Point3d* dir, const BoolFace* plane, Point3d* out,
                              double* t) {
    return linePlane(start, dir, plane, out, t, true);
}

// Each closest point is where one line meets the plane that holds the other line and the common
// perpendicular n. The x axis and the line through (2, 0, 3) along y give planeB as x = 2, so c0 =
// (2, 0, 0) with t0 = 2, and c1 = (2, 0, 3) with t1 = 0.
int32_t ClosestPointsOfLines(const Point3d* p0, const Point3d* d0, const Point3d* q0, const Point3d* d1, Point3d* c0,
                             double* t0, Point3d* c1, double* t1) {
    const Point3d n = cross(*d0, *d1);
    // For parallel lines the points are still set, to p0 and its foot on the other line, but t0
    // and t1 are not, so a caller must check the result before reading them.
    if (length(n) < BOOL_TOLERANCE) {
        *c0 = *p0;
        ProjectPointOnLineDouble(p0, q0, d1, c1);
        return 0;
    }
    Point3d a = cross(*d0, n), b = cross(*d1, n);
    NormalizeDouble3Zero(&a);
    NormalizeDouble3Zero(&b);
    BoolFace planeB{};
    planeB.a = b.x, planeB.b = b.y, planeB.c = b.z, planeB.d = -dot(b, *q0);
    if (!IntersectLinePlane(p0, d0, &planeB, c0, t0)) return 0;
    BoolFace planeA{};
    planeA.a = a.x, planeA.b = a.y, planeA.c = a.z, planeA.d = -dot(a, *p0);
    return IntersectLinePlane(q0, d1, &planeA, c1, t1);
}

int32_t PointOnEdgeDouble(const Point3d* a, const Point3d* p, const Point3d* b) {
    if (sameDouble3(*a, *p) || sameDouble3(*b, *p)) return 1;
    // The product is negative when p lies outside the ends on this axis: for ends 0 and 4, p = 5
    // gives (0 - 5) * (5 - 4) = -5, while p = 1 gives 3.
    for (int axis = 0; axis < 3; ++axis)
        if ((component(*a, axis) - component(*p, axis)) * (component(*p, axis) - component(*b, axis)) < -BOOL_TOLERANCE)
            return 0;
    // The cross product's length is the distance from the line times the edge's length, so a long
    // edge allows less sideways deviation than a short one.
    return length(cross(*a - *p, *p - *b)) < BOOL_TOLERANCE ? 1 : 0;
}

void FrameOfBoolPlane(MATRIX44* out, const BoolFace* plane) {
    Point3d n = normalOf(*plane);
    NormalizeDouble3(&n);
    const double m[3] = {std::fabs(n.x), std::fabs(n.y), std::fabs(n.z)};
    // The axis least aligned with the normal keeps the cross product below well away from zero.
    // The normal (0, 0, 1) picks x, which gives u = (0, 1, 0), v = (1, 0, 0) and thus the
    // identity.
    int smallest = 0;
    if (m[1] < m[smallest]) smallest = 1;
    if (m[2] < m[smallest]) smallest = 2;
    Point3d h;
    (smallest == 0 ? h.x : smallest == 1 ? h.y : h.z) = 1;
    Point3d u = cross(n, h);
    NormalizeDouble3(&u);
    const Point3d v = cross(u, n);
    Identity_MATRIX44(out);
    const Point3d* columns[3] = {&v, &u, &n};
    for (int col = 0; col < 3; ++col) {
        out->m[0][col] = columns[col]->x;
        out->m[1][col] = columns[col]->y;
        out->m[2][col] = columns[col]->z;
    }
}

// Counts where the ring crosses the ray from the point towards larger values of `axis`; an odd
// count means inside. In the square from (0, 0) to (4, 4), the point (1, 2) with axis 0 meets the
// side x = 4 but not x = 0, so the count is 1.
int32_t CountRingCrossings(BoolVertex* ring, const Point3d* point, int axis) {
    const int i = axis, k = axis == 1 ? 0 : 1;
    const double pi = component(*point, i), pk = component(*point, k);
    auto classOf = [&](const BoolVertex* v) {
        const double vk = component(v->p, k);
        if (std::fabs(pk - vk) < BOOL_TOLERANCE) return 2;
        return pk > vk ? 1 : 3;
    };
    if (ring == nullptr) return 0;
    BoolVertex* s = ring;
    // The walk has to start at a vertex clearly on one side, as b must be 1 or 3. A ring wholly
    // level with the point has no such vertex and counts 0.
    while (classOf(s) == 2) {
        s = s->next;
        if (s == ring || s == nullptr) return 0;
    }
    int b = classOf(s);
    int32_t count = 0;
    BoolVertex* v = s;
    do {
        BoolVertex* prev = v;
        while (classOf(v) == b) {
            prev = v;
            v = v->next;
            if (v == s) break;
        }
        // Vertices level with the ray count nothing by themselves; the smallest coordinate of such
        // a run is kept as the place of a possible crossing.
        double m = 1000000.0;
        while (v != s && classOf(v) == 2) {
            m = std::min(m, component(v->p, i));
            prev = v;
            v = v->next;
        }
        const int e = classOf(v);
        // Only a change of side is a crossing. A ring that touches the ray's line and turns back
        // has e == b and is not counted.
        if (e != b) {
            const double rk = component(v->p, k), ri = std::min(component(v->p, i), 1000000.0);
            const double qk = component(prev->p, k), qi = std::min(component(prev->p, i), 1000000.0);
            // The divisor cannot be zero: v is off the point's level by at least the tolerance,
            // and prev is level with it or on the other side.
            const double f = (pk - rk) / (qk - rk);
            double g = (1 - f) * ri + f * qi;
            if (m < g) g = m;
            if (g > pi || std::fabs(g - pi) < BOOL_TOLERANCE) ++count;
            b = e;
        }
    } while (v != s);
    return count;
}

// Returns the crossing count, not a yes or no, so callers test whether it is odd. The point's
// distance from the plane is not checked.
int32_t PointInBoolFace(BoolFace* face, const Point3d* point, int axis) {
    MATRIX44 frame;
    FrameOfBoolPlane(&frame, face);
    BoolVertex* ring = CopyBoolRing(face->ring);
    forRing(ring, [&](BoolVertex* v) { Transform_MATRIX44(&v->p.x, &v->p.x, &frame); });
    Point3d p = *point;
    Transform_MATRIX44(&p.x, &p.x, &frame);
    return CountRingCrossings(ring, &p, axis);
}

// Each normal is weighted by the distance to the opposite end: at 1 from v and 3 from w, v's
// normal counts three times as much as w's. Normalizing makes a division by the edge length
// needless.
void InterpolatePointNormal(const Point3d* point, Point3d* out, const BoolVertex* v, const BoolVertex* w) {
    Point3d n = w->n * distance(*point, v->p) + v->n * distance(*point, w->p);
    NormalizeDouble3(&n);
    *out = n;
}

void InterpolateEdgeNormal(BoolVertex* vertex, const BoolVertex* v, const BoolVertex* w) {
    InterpolatePointNormal(&vertex->p, &vertex->n, v, w);
}

// The first edge that holds the vertex supplies the normal; a vertex on no edge, such as one
// inside the face, takes the plane's normal.
void SetNormalFromFace(BoolVertex* vertex, BoolFace* face) {
    BoolVertex* found = nullptr;
    forRing(face->ring, [&](BoolVertex* v) {
        if (found == nullptr && PointOnEdgeDouble(&v->p, &vertex->p, &v->next->p)) found = v;
    });
    if (found != nullptr)
        InterpolateEdgeNormal(vertex, found, found->next);
    else
        vertex->n = normalOf(*face);
}

// A normal with all components near zero marks one not yet set; others are kept. Callers that want
// every normal computed anew clear them first.
void RepairBoolNormals(BoolFace* list, BoolFace* reference) {
    for (BoolFace* f = list; f != nullptr; f = f->next)
        forRing(f->ring, [&](BoolVertex* v) {
            if (std::fabs(v->n.x) < BOOL_TOLERANCE && std::fabs(v->n.y) < BOOL_TOLERANCE &&
                std::fabs(v->n.z) < BOOL_TOLERANCE)
                SetNormalFromFace(v, reference);
        });
}

// The normals are compared component by component, so both planes must be scaled alike, and both
// faces need a ring. `opposite` is written only when the result is true.
bool PlanesCoincide(const BoolFace& a, const BoolFace& b, bool* opposite) {
    auto close = [](double x, double y) { return std::fabs(x - y) < BOOL_TOLERANCE; };
    const bool equal = close(a.a, b.a) && close(a.b, b.b) && close(a.c, b.c);
    const bool reverse = !equal && close(a.a, -b.a) && close(a.b, -b.b) && close(a.c, -b.c);
    if (!equal && !reverse) return false;
    // Where the faces are, not at the origin: far from it, the hair by which two normals of one plane differ
    // (their faces' floats) moves the planes' offsets apart by more than the tolerance. A small face's normal is
    // the less exact, so one face's corner on the other's plane will do: the small face's on the large one's.
    if (!(std::fabs(planeValue(a, b.ring->p)) < BOOL_TOLERANCE || std::fabs(planeValue(b, a.ring->p)) < BOOL_TOLERANCE))
        return false;
    if (opposite != nullptr) *opposite = reverse;
    return true;
}

}  // namespace dalvex
