// Curve constructors (circles, arcs, rectangles, segments, polylines as exact NURBS) and in-place curve edits.
#include <algorithm>
#include <cstring>

#include "dalvex/geometry.h"
#include "dalvex/moves.h"
#include "nurbs/nurbs_internal.h"

using namespace dalvex;
using namespace dalvex::nurbs;

namespace {

/// The two varying coordinates (a, b) of a working plane and the constant one.
struct PlaneAxes {
    int32_t a, b, c;
    bool known;
};
// An unrecognised plane still yields usable XY indices, but with known false; the constructors
// test that flag before they place in-plane points.
PlaneAxes axesOf(int32_t plane) {
    switch (plane) {
        case PLANE_XY:
            return {0, 1, 2, true};
        case PLANE_XZ:
            return {0, 2, 1, true};
        case PLANE_YZ:
            return {1, 2, 0, true};
        default:
            return {0, 1, 2, false};
    }
}
float& coord(POINT3D& p, int32_t k) {
    return k == 0 ? p.x : k == 1 ? p.y : p.z;
}
float coord(const POINT3D& p, int32_t k) {
    return k == 0 ? p.x : k == 1 ? p.y : p.z;
}

POINT3D inPlane(const PlaneAxes& ax, double a, double b, double c) {
    POINT3D q{};
    coord(q, ax.a) = float(a);
    coord(q, ax.b) = float(b);
    coord(q, ax.c) = float(c);
    return q;
}

// The list must have exactly as many values as the curve has knots, controls + degree + 1, because
// its length is not compared with the array.
void setKnots(NURBS* c, std::initializer_list<double> knots) {
    std::copy(knots.begin(), knots.end(), c->knots);
}

/// The intersection of the tangents of a circle about C at X and at E, in the plane; the chord's middle when they
/// do not meet.
POINT3D tangentCorner(const PlaneAxes& ax, const POINT3D& C, const POINT3D& X, const POINT3D& E) {
    const double ca = coord(C, ax.a), cb = coord(C, ax.b);
    const double xa = coord(X, ax.a) - ca, xb = coord(X, ax.b) - cb;
    const double ea = coord(E, ax.a) - ca, eb = coord(E, ax.b) - cb;
    // The corner q, relative to C, satisfies q.X = |X|^2 and q.E = |E|^2, and det is the
    // determinant of that system. X = (1,0) and E = (0,1) give det = 1 and q = (1,1).
    const double det = xa * eb - xb * ea;
    const double rx = xa * xa + xb * xb, re = ea * ea + eb * eb;
    // The limit scales with the squared radii, so it works alike for small and large circles. The
    // test for exact zero covers X and E both at the centre, where the limit itself is zero.
    if (std::fabs(det) < 1e-9 * (rx + re) || std::fabs(det) == 0)
        return inPlane(ax, ca + (xa + ea) / 2, cb + (xb + eb) / 2, coord(C, ax.c));
    const double qa = (rx * eb - xb * re) / det, qb = (xa * re - rx * ea) / det;
    return inPlane(ax, ca + qa, cb + qb, coord(C, ax.c));
}

}  // namespace

NURBS* Cercle_NURBS(const POINT3D* centre, const POINT3D* through, int32_t plane) {
    NURBS* c = Allouer_NURBS(7, 2);
    // Two half circles of four controls each meet at the double knot 2. For radius 1, u = 1 falls
    // midway between the equally weighted (1,1) and (-1,1), which is (0,1) on the circle.
    setKnots(c, {0, 0, 0, 1, 2, 2, 3, 4, 4, 4});
    const double w[7] = {1, 0.5, 0.5, 1, 0.5, 0.5, 1};
    std::copy(w, w + 7, c->weights);
    const PlaneAxes ax = axesOf(plane);
    if (!ax.known) return c;
    const POINT3D C = *centre, Q = *through;
    // This is the full 3D distance, so a point off the working plane still lies on the circle once
    // it has been turned.
    const double r = length(v3(Q) - v3(C));
    const double ca = coord(C, ax.a), cb = coord(C, ax.b), cc = coord(C, ax.c);
    const double square[7][2] = {{r, 0}, {r, r}, {-r, r}, {-r, 0}, {-r, -r}, {r, -r}, {r, 0}};
    for (int32_t k = 0; k < 7; ++k) c->controls[k] = inPlane(ax, ca + square[k][0], cb + square[k][1], cc);
    // Turn the circle so that it starts in the direction of the given point (and into its plane when it lies
    // off the working plane).
    const POINT3D d0 = point(v3(c->controls[0]) - v3(C)), dq = point(v3(Q) - v3(C));
    const double angle = RAngle(&d0, &dq);
    if (std::fabs(angle) < kPoint) return c;
    // The axis is normal to both directions, so turning about it carries the first control onto
    // the given point.
    V3 axis = cross(v3(d0), v3(dq));
    if (length(axis) < 1e-9 * (1 + r * r)) axis = v3(inPlane(ax, 0, 0, 1));  // opposite: turn half about the normal
    const POINT3D axisPoint = point(axis);
    AxisRotationPts(c->controls, 7, angle, &C, &axisPoint);
    return c;
}

NURBS* Arc_NURBS(const POINT3D* centre, int32_t, int32_t, const POINT3D* start, const POINT3D* end, double sweep,
                 int32_t plane) {
    constexpr double kTwoOverPi = 0.636619772367582;
    // d counts the whole quarter turns, whichever way the sweep goes.
    const int32_t d = int32_t(std::fabs(std::trunc(sweep * kTwoOverPi)));
    // For a negative sweep the subtraction moves away from zero by d half turns in excess, which
    // fmod takes off again. At -135 degrees d is 1, the difference is -225, and e becomes -45.
    const double e = std::fmod(sweep - d * kQuarterTurn, kHalfTurn);
    // A sweep of no whole quarter always makes its one segment, so that the arc has three control points.
    const bool remainder = std::fabs(e) >= kKnot || d == 0;
    // Each segment adds two controls to the first one: a sweep of 135 degrees has one whole
    // quarter and a remainder, so five controls.
    const int32_t n = 2 * (d + (remainder ? 1 : 0)) + 1;
    NURBS* c = Allouer_NURBS(n, 2);
    const PlaneAxes ax = axesOf(plane);
    if (!ax.known) return c;
    const double s = sweep < 0 ? -1 : 1;
    const POINT3D C = *centre;
    const double ca = coord(C, ax.a), cb = coord(C, ax.b);
    POINT3D X = *start;
    for (int32_t j = 0; j < d; ++j) {
        c->controls[2 * j] = X;
        c->weights[2 * j] = 1;
        const double xa = coord(X, ax.a), xb = coord(X, ax.b);
        // The corner is X moved by one radius along the tangent. With C at the origin, X = (1,0)
        // and a positive sweep, the corner is (1,-1) and the next point (0,-1).
        const POINT3D corner = inPlane(ax, xa - s * (cb - xb), xb + s * (ca - xa), coord(C, ax.c));
        c->controls[2 * j + 1] = corner;
        c->weights[2 * j + 1] = 0.707106781185;
        // Double knots make neighbouring segments meet at a control point. Knots 0 to 2 are not
        // written in this function, which relies on Allouer_NURBS supplying them as zero.
        c->knots[2 * j + 3] = c->knots[2 * j + 4] = j + 1;
        POINT3D next = X;
        coord(next, ax.a) = float(ca - xa + coord(corner, ax.a));
        coord(next, ax.b) = float(cb - xb + coord(corner, ax.b));
        X = next;
    }
    if (remainder) {
        c->controls[2 * d] = X;
        c->weights[2 * d] = 1;
        c->controls[2 * d + 1] = tangentCorner(ax, C, X, *end);
        // The middle weight of a circular segment is the cosine of half its angle; cosine is even,
        // so the sign of the sweep does not matter here.
        c->weights[2 * d + 1] = std::cos(e / 2);
        // The caller's end point is stored as given, so rounding gathered over the quarters does
        // not shift the end of the arc.
        c->controls[2 * d + 2] = *end;
        c->weights[2 * d + 2] = 1;
        // One quarter plus a remainder ends with knots {0,0,0,1,1,2,2,2}.
        for (int32_t k = 2 * d + 3; k <= 2 * d + 5; ++k) c->knots[k] = d + 1;
    } else {
        c->controls[2 * d] = *end;
        c->weights[2 * d] = 1;
        c->knots[2 * d + 3] = c->knots[2 * d + 2] = d;
    }
    return c;
}

NURBS* Rectangle_NURBS(const POINT3D* a, const POINT3D* b, int32_t plane) {
    NURBS* c = Allouer_NURBS(9, 2);
    // Double interior knots split the curve into four quadratic sides. Each has corner, middle and
    // corner as controls with equal weights, so it is straight and evenly parametrised.
    setKnots(c, {0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4});
    for (int32_t k = 0; k < 9; ++k) c->weights[k] = 1;
    const POINT3D A = *a, Bc = *b;
    c->controls[0] = c->controls[8] = A;
    const PlaneAxes ax = axesOf(plane);
    if (!ax.known) return c;
    // Corners at P2, P4, P6 (and P0 = P8), middles of the sides between; plane 4 walks up the a side first,
    // planes 5 and 6 along the first coordinate first.
    const double A1 = coord(A, ax.a), A2 = coord(A, ax.b), B1 = coord(Bc, ax.a), B2 = coord(Bc, ax.b);
    // The constant coordinate comes from a alone; b's value on that axis is ignored.
    const double M1 = (A1 + B1) / 2, M2 = (A2 + B2) / 2, third = coord(A, ax.c);
    // For a = (0,0) and b = (4,2), xy visits (0,1), (0,2), (2,2), (4,2), (4,1), (4,0), (2,0).
    const double xy[7][2] = {{A1, M2}, {A1, B2}, {M1, B2}, {B1, B2}, {B1, M2}, {B1, A2}, {M1, A2}};
    const double other[7][2] = {{M1, A2}, {B1, A2}, {B1, M2}, {B1, B2}, {M1, B2}, {A1, B2}, {A1, M2}};
    const auto& walk = plane == PLANE_XY ? xy : other;
    for (int32_t k = 0; k < 7; ++k) c->controls[k + 1] = inPlane(ax, walk[k][0], walk[k][1], third);
    return c;
}

NURBS* Arc_3_Pts_NURBS(const POINT3D* a, const POINT3D* b, const POINT3D* c3) {
    const POINT3D points[3] = {*a, *b, *c3};
    NURBS* c = Creer_NURBS(2, points, 3);
    const POINT3D ab = point(v3(*a) - v3(*b)), bc = point(v3(*b) - v3(*c3));
    // b is the corner the arc bends towards, not a point on it. Controls (1,0), (1,1), (0,1) turn
    // by 90 degrees, so the weight is cos 45, about 0.707, and the curve is a quarter circle.
    // Collinear points in order give weight 1 and a straight segment.
    c->weights[1] = std::cos(RAngle(&ab, &bc) / 2);
    return c;
}

NURBS* Droite_NURBS(const POINT3D* p0, const POINT3D* p1, int32_t degree, int32_t count) {
    // count is the number of controls between the ends; the curve has count + 2 in all and needs
    // at least degree + 1.
    if (count < degree - 1 || count < 0 || !validDegree(degree)) return nullptr;
    NURBS* c = Allouer_NURBS(count + 2, degree);
    // With count = 1, a segment from 0 to 4 has step 2 and controls at 0, 2 and 4.
    const V3 a = v3(*p0), step = (v3(*p1) - a) / (count + 1);
    for (int32_t i = 0; i < count + 2; ++i) {
        c->controls[i] = point(a + step * i);
        c->weights[i] = 1;
    }
    fillDefaultKnots(c->knots, degree, count + 2);
    return c;
}

NURBS* Polygon_2_NURBS(const POINT3D* points, int32_t count, bool closed) {
    if (count <= 0 || (count == 1 && !closed)) return nullptr;
    if (count == 1) {  // a closed single point: the point twice
        const POINT3D twice[2] = {points[0], points[0]};
        return Creer_NURBS(1, twice, 2);
    }
    NURBS* c = Creer_NURBS(1, points, count);
    if (closed) Ajouter_Pt_Ctrl(&points[0], 1.0, c);
    return c;
}

void Ajouter_Pt_Ctrl(const POINT3D* point, double weight, NURBS* c) {
    // Copied before the resize, because the argument may point into the curve's own control array.
    const POINT3D q = *point;
    resizeCurve(c, c->controlCount + 1);
    c->controls[c->controlCount - 1] = q;
    c->weights[c->controlCount - 1] = weight;
    clampEnds(c->knots, c->controlCount, c->degree);
}

void Retirer_Pt_Ctrl(NURBS* c) {
    if (c->controlCount <= 0) return;
    resizeCurve(c, c->controlCount - 1);
    // Tested after the resize, which may leave the curve without a knot array.
    if (c->knots) clampEnds(c->knots, c->controlCount, c->degree);
}

void Renverser_NURBS(NURBS* c) {
    const int32_t m = c->knotCount, n = c->controlCount;
    if (c->knots && m > 0) {
        // Saved before the reversal moves it. Mirroring keeps the interval lengths in opposite
        // order and makes the knots start at 0: {2,2,3,5,5} becomes {0,0,2,3,3}.
        const double last = c->knots[m - 1];
        std::reverse(c->knots, c->knots + m);
        for (int32_t k = 0; k < m; ++k) c->knots[k] = last - c->knots[k];
    }
    if (c->knotPoints) std::reverse(c->knotPoints, c->knotPoints + m);
    if (c->controls) std::reverse(c->controls, c->controls + n);
    if (c->weights) std::reverse(c->weights, c->weights + n);
}

void Changer_Fermeture_NURBS(NURBS* c, double u) {
    if (!evaluable(c)) return;
    const int32_t p = c->degree;
    const double first = c->knots[p], last = c->knots[c->controlCount];
    // The new seam must lie at least one tolerance inside both ends, so neither piece is empty; a
    // NaN is refused as well.
    if (!(u - first >= kKnot) || !(last - u >= kKnot)) return;
    // The curve must be closed, as appendCurve lets the end of b stand in for the start of a. For
    // a domain of 0 to 4 and u = 1, the result starts at the old 1 and has the old seam at 3.
    CurveHolder a(Cut_Piece_NURBS(c, first, u)), b(Cut_Piece_NURBS(c, u, last));
    if (!a.get() || !b.get() || a->degree != p || b->degree != p) return;
    // The old end is followed by the old start; no knot is removed at the old seam.
    CurveHolder joined(appendCurve(b.get(), a.get()));
    // Swapping the contents keeps the caller's pointer valid and leaves the former contents with
    // the holder. The returns above this point leave the curve unchanged.
    std::swap(*c, *joined.get());
}
