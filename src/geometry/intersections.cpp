// Intersections of lines, segments and planes, and the point-in-convex-polygon test.
#include <algorithm>
#include <cmath>

#include "dalvex/geometry.h"
#include "dalvex/linalg.h"
#include "dalvex/measures.h"
#include "dalvex/scaling.h"
#include "geometry/box_ops.h"
#include "geometry/vector.h"

using namespace dalvex;

namespace {

// Plane side classes of a point.
enum Side { kOnPlane = 1, kPositive = 2, kNegative = 3 };

// The plane is the set of points with n.p = d. The value compared is the distance times the length
// of n, so the tolerance is a true distance only for a unit normal.
Side sideOf(const POINT3D& n, double d, const POINT3D& p) {
    const double s = dot(n, p) - d;
    if (std::fabs(s) < kPointTolerance) return kOnPlane;
    return s > 0 ? kPositive : kNegative;
}

// Solves a small float system by the library's elimination. False when the triangulation fails.
bool solve(float* a, float* b, int32_t n, float* x) {
    // The elimination works in place, which is why callers hand over local arrays they no longer
    // need.
    if (!Triangularise_matrice(a, b, n)) return false;
    bool ok;
    const float* solution = Resoud_matrice(a, b, n, &ok);
    // The solution sits in a buffer that the next Resoud_matrice call reuses, so it is copied out
    // at once.
    for (int32_t i = 0; i < n; ++i) x[i] = solution[i];
    return true;
}

}  // namespace

extern "C" {

// Crosses the line through p0 along direction with the plane through q of normal n. The plane
// equation is joined with equations of the line, chosen by the first of z, y, x in which the line
// really moves.
int32_t Intersect_droite_plan(const POINT3D* direction, const POINT3D* n, const POINT3D* p0, const POINT3D* q,
                              POINT3D* out) {
    const float a = static_cast<float>(dot(*n, *q));
    const POINT3D& d = *direction;
    if (std::fabs(d.z) >= kPointTolerance) {
        const float kx = d.x / d.z, ky = d.y / d.z;
        // The rows say n.X = n.q, x - kx z = constant and y - ky z = constant. For a line along z
        // through (2,3,9) and the plane z = 5 they reduce to z = 5, x = 2, y = 3; the zero first
        // pivot is dealt with by the row exchange in the elimination.
        float m[9] = {n->x, n->y, n->z, 1, 0, -kx, 0, 1, -ky};
        float b[3] = {a, p0->x - kx * p0->z, p0->y - ky * p0->z};
        float x[3];
        if (!solve(m, b, 3, x)) return 0;
        *out = POINT3D{x[0], x[1], x[2]};
        return 1;
    }
    // The line keeps its z here, so that term moves to the right-hand side and only x and y remain
    // unknown.
    if (std::fabs(d.y) >= kPointTolerance) {
        const float kx = d.x / d.y;
        float m[4] = {n->x, n->y, 1, -kx};
        float b[2] = {a - n->z * p0->z, p0->x - kx * p0->y};
        float x[2];
        if (!solve(m, b, 2, x)) return 0;
        *out = POINT3D{x[0], x[1], p0->z};
        return 1;
    }
    // A line along x: the crossing keeps the line's y and z, written even when the plane is parallel to it.
    out->y = p0->y;
    out->z = p0->z;
    // With no x part in its normal the plane is parallel to the line, and the division below would
    // have no meaning.
    if (std::fabs(n->x) < kPointTolerance) return 0;
    out->x = static_cast<float>((a - double(n->y) * p0->y - double(n->z) * p0->z) / n->x);
    return 1;
}

// The plane comes in twice, as d for the side tests and as q for the crossing, so n.q must equal
// d. Only a real crossing writes out; for FIRST and SECOND the caller takes the end point itself.
int32_t Intersect_arete_plan(const POINT3D* n, double d, const POINT3D* q, const POINT3D* a, const POINT3D* b,
                             POINT3D* out) {
    const Side sa = sideOf(*n, d, *a), sb = sideOf(*n, d, *b);
    // Equal classes cover both ends on one side and also an edge lying in the plane, so neither
    // reports a crossing.
    if (sa == sb) return EDGE_PLANE_NONE;
    if (sa == kOnPlane) return EDGE_PLANE_FIRST;
    if (sb == kOnPlane) return EDGE_PLANE_SECOND;
    // The sense of the direction does not matter, as only the ratios of its components are used.
    const POINT3D direction = *a - *b;
    return Intersect_droite_plan(&direction, n, a, q, out) ? EDGE_PLANE_CROSSING : EDGE_PLANE_NONE;
}

// Solves a1 + t d1 = b1 + u d2. Neither t nor u is limited to 0..1, so callers interested in
// segments must test them.
int32_t Intersect_2_Droites(const POINT3D* a1, const POINT3D* a2, const POINT3D* b1, const POINT3D* b2, POINT3D* out,
                            double* t, double* u) {
    const Point3d d1 = toDouble(*a2) - toDouble(*a1), d2 = toDouble(*b2) - toDouble(*b1);
    const Point3d w = toDouble(*a1) - toDouble(*b1);
    if (samePoint(d1, d2)) return 0;
    double m;
    // Each m is the cross product of the directions in one coordinate plane, and the first one
    // large enough is used. For (0,0)-(2,0) and (1,-1)-(1,1), m is 4, t and u are 0.5 and the
    // point is (1,0). The third coordinate is not compared, so for skew lines the result is a
    // point of the first line.
    if (std::fabs(m = d1.x * d2.y - d2.x * d1.y) >= kPointTolerance) {
        *t = (d2.x * w.y - d2.y * w.x) / m;
        *u = (d1.x * w.y - d1.y * w.x) / m;
    } else if (std::fabs(m = d2.z * d1.y - d2.y * d1.z) >= kPointTolerance) {
        *t = (d2.y * w.z - d2.z * w.y) / m;
        *u = (d1.y * w.z - d1.z * w.y) / m;
    } else if (std::fabs(m = d2.x * d1.z - d2.z * d1.x) >= kPointTolerance) {
        *t = (d2.z * w.x - d2.x * w.z) / m;
        *u = (d1.z * w.x - d1.x * w.z) / m;
    } else {
        // The directions are parallel in all three projections, or one of them is null; out, t and
        // u are not written.
        return 0;
    }
    *out = toFloat(toDouble(*a1) + d1 * *t);
    return 1;
}

}  // extern "C"

// ---------------------------------------------------------------- segments in the XY plane

namespace {

// The lowest float, put in x and y to say that the lines gave no crossing. Intersection_3D tests
// for this exact value.
constexpr float kNoCrossing = -3.4028235e38f;

// Equality in the XY plane: z takes no part in the segment tests.
bool samePlanar(const POINT3D& a, const POINT3D& b) {
    return std::fabs(double(a.x) - b.x) < kPointTolerance && std::fabs(double(a.y) - b.y) < kPointTolerance;
}

// A line y = slope * x + intercept. A vertical one has neither, so its users take x from an end
// point.
struct Line2D {
    bool vertical;
    double slope, intercept;
};

Line2D Pente_droite_2D(const POINT3D& p, const POINT3D& q) {
    const double dx = double(q.x) - p.x;
    if (std::fabs(dx) < kPointTolerance) return {true, 0, 0};
    // The points (1,2) and (3,6) give slope 2 and intercept 0.
    const double m = (double(q.y) - p.y) / dx;
    return {false, m, p.y - m * p.x};
}

// Inside the rectangle spanned by the segment, widened by the tolerance.
bool Dans_rectangle_2D(const POINT3D& p, const POINT3D& s1, const POINT3D& s2) {
    return p.x >= std::min(s1.x, s2.x) - kPointTolerance && p.x <= std::max(s1.x, s2.x) + kPointTolerance &&
           p.y >= std::min(s1.y, s2.y) - kPointTolerance && p.y <= std::max(s1.y, s2.y) + kPointTolerance;
}

// Off the vertical the deviation is measured along y, not at right angles to the line, so steep
// segments are judged more strictly.
bool Point_sur_segment_2D(const POINT3D& p, const POINT3D& s1, const POINT3D& s2) {
    const Line2D line = Pente_droite_2D(s1, s2);
    const bool onLine = line.vertical ? std::fabs(double(p.x) - s1.x) < kPointTolerance
                                      : std::fabs(line.slope * p.x + line.intercept - p.y) < kPointTolerance;
    return onLine && Dans_rectangle_2D(p, s1, s2);
}

bool strictlyInside(const POINT3D& p, const POINT3D& s1, const POINT3D& s2) {
    return Point_sur_segment_2D(p, s1, s2) && !samePlanar(p, s1) && !samePlanar(p, s2);
}

void markNoCrossing(POINT3D& out) {
    out.x = out.y = kNoCrossing;
}

// The defaults mean no scaling; the z factor stays 1, since only x and y take part.
struct Conditioning {
    POINT3D centre;
    POINT3D factors = {1, 1, 1};
    bool scaled = false;
};

// Short segments are scaled up about their common centre so that the absolute tolerances keep their meaning: an
// extent e below 1 becomes 10.
Conditioning conditionFor(const POINT3D* four) {
    Conditioning c;
    BOX box;
    Limites_3D_liste(&box, four, 4);
    Centre_geometrique_liste(&c.centre, four, 4);
    const double ex = double(box.xmax) - box.xmin, ey = double(box.ymax) - box.ymin;
    // An extent of 0.5 gets the factor 20. A zero extent is left out, as it would divide by zero,
    // and the two axes are scaled separately.
    if (ex > 0 && ex < 1) c.factors.x = static_cast<float>(10 / ex);
    if (ey > 0 && ey < 1) c.factors.y = static_cast<float>(10 / ey);
    c.scaled = c.factors.x != 1 || c.factors.y != 1;
    return c;
}

// Steps after the conditioning, on the (possibly scaled) points. Returns 1 for a crossing found by the lines, 2
// for an end point (index in *end), 3 for a crossing at an end point refused by noEnds (out written), 0 for
// none.
int crossSegments(const POINT3D* s, POINT3D& out, bool touch, bool noEnds, bool inside, int* end) {
    const POINT3D &a1 = s[0], &a2 = s[1], &b1 = s[2], &b2 = s[3];
    // A segment shrunk to a point has no line; out stays as it came.
    if (samePlanar(a1, a2) || samePlanar(b1, b2)) return 0;
    if (touch) {
        // The order sets the priority when several ends touch: a2, a1, b1, b2. The first field is
        // the position in s, which Intersection_3D uses to find the caller's own point.
        const struct {
            int end;
            const POINT3D &s1, &s2;
        } tries[4] = {{1, b1, b2}, {0, b1, b2}, {2, a1, a2}, {3, a1, a2}};
        for (const auto& attempt : tries)
            if (strictlyInside(s[attempt.end], attempt.s1, attempt.s2)) {
                *end = attempt.end;
                return 2;
            }
    }
    // Segments sharing an end are not a crossing. No marker is written, so the caller's out
    // survives, unlike in the parallel cases.
    if (samePlanar(a1, b1) || samePlanar(a1, b2) || samePlanar(a2, b1) || samePlanar(a2, b2)) return 0;
    const Line2D la = Pente_droite_2D(a1, a2), lb = Pente_droite_2D(b1, b2);
    if (la.vertical && lb.vertical) {
        markNoCrossing(out);
        return 0;
    }
    if (la.vertical) {
        out.x = a2.x;
        out.y = static_cast<float>(lb.slope * a2.x + lb.intercept);
    } else if (lb.vertical) {
        out.x = b2.x;
        out.y = static_cast<float>(la.slope * b2.x + la.intercept);
    } else {
        if (std::fabs(la.slope - lb.slope) < 0.00001) {
            markNoCrossing(out);
            return 0;
        }
        // For y = x and y = -x + 2 this gives (2 - 0) / (1 + 1) = 1. Slopes that are nearly equal
        // were turned away above, which keeps the divisor usable.
        const double x = (lb.intercept - la.intercept) / (la.slope - lb.slope);
        out.x = static_cast<float>(x);
        out.y = static_cast<float>(la.slope * x + la.intercept);
    }
    if (noEnds)
        for (int k = 0; k < 4; ++k)
            if (samePlanar(out, s[k])) return 3;
    // The crossing must always lie on b, but on a only when inside is set; otherwise a1-a2 acts as
    // an endless line.
    if (!Dans_rectangle_2D(out, b1, b2) || (inside && !Dans_rectangle_2D(out, a1, a2))) {
        markNoCrossing(out);
        return 0;
    }
    return 1;
}

}  // namespace

extern "C" {

bool Intersection_3D(const POINT3D* a1, const POINT3D* a2, const POINT3D* b1, const POINT3D* b2, POINT3D* out,
                     bool touch, bool noEnds, bool inside) {
    // The untouched copy is needed because the work points may be scaled, and a touching end has
    // to be returned exactly.
    const POINT3D original[4] = {*a1, *a2, *b1, *b2};
    POINT3D work[4] = {*a1, *a2, *b1, *b2};
    const Conditioning c = conditionFor(original);
    if (c.scaled) Dilate_liste(work, 4, &c.centre, &c.factors);
    // Starting from the caller's values lets the code below tell a written marker from an out that
    // was left alone.
    POINT3D found = *out;
    int end = -1;
    const int result = crossSegments(work, found, touch, noEnds, inside, &end);
    if (result == 2) {
        // An end point is returned as the caller gave it, z included.
        *out = original[end];
        return true;
    }
    if (result == 0) {
        if (found.x == kNoCrossing) markNoCrossing(*out);
        return false;
    }
    if (c.scaled) {
        // The scaling is undone about the same centre with the reciprocal factors, so a factor of
        // 20 is followed by 0.05.
        const POINT3D inverse = {1 / c.factors.x, 1 / c.factors.y, 1};
        Dilate_liste(&found, 1, &c.centre, &inverse);
    }
    // Only x and y are written, so z keeps what the caller put there. A crossing refused by noEnds
    // is written too, but returns false.
    out->x = found.x;
    out->y = found.y;
    return result == 1;
}

// With all three options off, a1-a2 counts as an endless line and only b1-b2 is bounded.
bool Intersection_2D(const SCREENPOINT* a1, const SCREENPOINT* a2, const SCREENPOINT* b1, const SCREENPOINT* b2,
                     POINT3D* out) {
    auto lift = [](const SCREENPOINT* p) { return POINT3D{float(p->x), float(p->y), 0}; };
    const POINT3D p[4] = {lift(a1), lift(a2), lift(b1), lift(b2)};
    // Intersection_3D does not set z for a crossing, so it is set here.
    out->z = 0;
    return Intersection_3D(&p[0], &p[1], &p[2], &p[3], out, false, false, false);
}

// Adds up the angles under which the sides are seen from p. From inside they make a full turn, as
// four quarters do at the centre of a square; from outside, or off the polygon's plane, they make
// less. A point on a side passes too, and an empty polygon gives false.
bool Pt3dInsideConvexFace(const POINT3D* p, const POINT3D* polygon, int32_t n) {
    double total = 0;
    for (int32_t k = 0; k < n; ++k) {
        const POINT3D to = polygon[k] - *p;
        // On a corner the vector has no direction and no angle could be taken, so the answer is
        // given directly.
        if (samePoint(to, zero3D)) return true;
        const POINT3D toNext = polygon[k + 1 < n ? k + 1 : 0] - *p;
        total += RAngle(&to, &toNext);
    }
    return std::fabs(total - kFullTurn) < 0.01;
}

}  // extern "C"
