// Point arrays along arcs and circles in a working plane, and the construction points of the working plane
// (bisector, point at a distance).
#include <cmath>

#include "dalvex/geometry.h"
#include "dalvex/memory.h"
#include "geometry/plane_axes.h"
#include "geometry/vector.h"

using namespace dalvex;

namespace {

// The array comes from Alloc and passes through to the callers of Get_arc3D, Get_cercle and the
// functions built on them, so each result is a block of its own.
POINT3D* newPoints(int32_t count) {
    return static_cast<POINT3D*>(Alloc(count, sizeof(POINT3D)));
}

// count points from start, each the previous one turned about centre by the same step.
POINT3D* turnSteps(const POINT3D& centre, const POINT3D& start, double c, double s, int32_t count,
                   const PlaneAxes& axes) {
    POINT3D* out = newPoints(count);
    POINT3D current = start;
    // The point is stored before it is turned, so out[0] is start exactly, whatever the step. Each
    // turn begins from the rounded result of the one before, so rounding adds up along a long
    // array.
    for (int32_t i = 0; i < count; ++i) {
        out[i] = current;
        current = turnInPlane(current, centre, c, s, axes);
    }
    return out;
}

}  // namespace

extern "C" {

// Only last == 1 puts the end of the arc in the array. With a half turn and count 5, last 1 gives
// 4 steps of an eighth of a turn and the fifth point is the end; any other value gives 5 steps and
// stops one short of it.
POINT3D* Get_arc3D(const POINT3D* centre, const POINT3D* start, double angle, int32_t count, int32_t plane,
                   int32_t last) {
    if (count <= 0) return nullptr;
    PlaneAxes axes;
    // Without a known plane there is nothing to turn in, yet the caller still gets count points,
    // each a copy of start.
    if (!planeAxes(plane, &axes)) {
        POINT3D* out = newPoints(count);
        for (int32_t i = 0; i < count; ++i) out[i] = *start;
        return out;
    }
    const int32_t steps = last == 1 ? count - 1 : count;
    // A single point with last == 1 leaves 0 steps; the test avoids a division by zero and the
    // result is just start.
    const double step = steps > 0 ? angle / steps : 0;
    return turnSteps(*centre, *start, std::cos(step), std::sin(step), count, axes);
}

// Passing 2 for last leaves the closing point out, so the points are distinct: count 4 gives start
// and its three quarter turns.
POINT3D* Get_cercle3D(const POINT3D* centre, const POINT3D* start, int32_t count, int32_t plane) {
    return Get_arc3D(centre, start, kFullTurn, count, plane, 2);
}

POINT3D* Get_cercle(const POINT3D* centre, double radius, int32_t count, int32_t type) {
    if (count <= 0) return nullptr;
    // Type 1 turns y towards z from the top, type 2 z towards x from the front, type 3 y towards x from the top.
    PlaneAxes axes;
    switch (type) {
        case 1:
            axes = {1, 2, 0};
            break;
        case 2:
            axes = {2, 0, 1};
            break;
        case 3:
            axes = {1, 0, 2};
            break;
        default:
            // Any other type returns the array just as Alloc delivered it, with no point computed.
            return newPoints(count);
    }
    POINT3D start = *centre;
    // The circle starts at the centre moved by radius along the first axis: for type 1 that is y +
    // radius, with x and z those of the centre.
    component(start, axes.u) = static_cast<float>(component(*centre, axes.u) + radius);
    const double step = kFullTurn / count;
    // Cosine and sine are rounded to float here, while Get_arc3D passes them as doubles, so the
    // two can differ in the last digits for the same circle.
    const float c = static_cast<float>(std::cos(step)), s = static_cast<float>(std::sin(step));
    return turnSteps(*centre, start, c, s, count, axes);
}

// Both angle and direction are read as well as written. An angle of 0 on entry asks for the
// shorter way and sets direction; any other value only says that direction is to be obeyed, and
// its size is not used.
POINT3D* Get_arc3D_Centre_2Points(const POINT3D* p1, const POINT3D* p2, const POINT3D* centre, int32_t count,
                                  int32_t plane, float* angle, int32_t* direction) {
    const double a = Angle_ouverture_arc(p1, p2, centre, plane);
    double sweep;
    if (*angle == 0) {
        // The shorter way round.
        if (a > kHalfTurn) {
            // An opening of three quarters of a turn becomes minus one quarter. Exactly half a
            // turn stays positive.
            sweep = a - kFullTurn;
            *direction = -1;
        } else {
            sweep = a;
            *direction = 1;
        }
    } else {
        // Direction -1 turns an opening of a quarter into minus three quarters. An opening of 0 is
        // left alone, otherwise coinciding ends would produce a whole circle.
        sweep = *direction == -1 && a != 0 ? a - kFullTurn : a;
    }
    *angle = static_cast<float>(sweep);
    // The points follow the double sweep; the caller's angle holds the same value rounded to
    // float.
    return Get_arc3D(centre, p1, sweep, count, plane, 1);
}

POINT3D* Get_arc3D_3Points(const POINT3D* p1, const POINT3D* p2, const POINT3D* p3, int32_t count, int32_t plane,
                           POINT3D* centre, float* angle, int32_t* direction) {
    // The circumcentre in barycentric form, weights from the dot products at the three corners.
    const double dA = static_cast<float>(dot(*p1 - *p3, *p1 - *p2));
    const double dB = static_cast<float>(dot(*p2 - *p3, *p2 - *p1));
    const double dC = static_cast<float>(dot(*p3 - *p1, *p3 - *p2));
    // The three weights add up to h, which is why dividing by it gives the centre. For corners
    // (0,0), (1,0), (0,1) the products are 0, 1, 1, h is 2 and the centre is (0.5, 0.5).
    const double h = 2 * (dA * dB + dB * dC + dC * dA);
    // Points in line or coinciding have no circumcentre and bring h to 0. The return comes before
    // centre, angle and direction are written, so they keep the caller's values.
    if (std::fabs(h) < kPointTolerance) return nullptr;
    const Point3d c =
        (toDouble(*p1) * (dA * (dB + dC)) + toDouble(*p2) * (dB * (dA + dC)) + toDouble(*p3) * (dC * (dA + dB))) / h;
    const POINT3D circleCentre = toFloat(c);
    const double a2 = Angle_ouverture_arc(p1, p2, &circleCentre, plane);
    const double a3 = Angle_ouverture_arc(p1, p3, &circleCentre, plane);
    *direction = a2 > kHalfTurn ? -1 : 1;
    // Run the other way when p3 comes before p2, so that the arc still passes p2.
    const double sweep = a3 < a2 ? a3 - kFullTurn : a3;
    *centre = circleCentre;
    *angle = static_cast<float>(sweep);
    return Get_arc3D(&circleCentre, p1, sweep, count, plane, 1);
}

// The result lies on the perpendicular bisector, half the length of ab away from the midpoint. In
// (u, v), a = (0,0) and b = (2,0) give (1,1); exchanging a and b gives (1,-1), so their order
// picks the side.
POINT3D* BissecteurPOINT3D(POINT3D* dst, const POINT3D* a, const POINT3D* b, int32_t plane, int32_t front) {
    PlaneAxes w;
    if (!workingAxes(plane, front, &w)) return &(*dst = midpoint(*a, *b));
    const double au = component(*a, w.u), av = component(*a, w.v), an = component(*a, w.normal);
    const double bu = component(*b, w.u), bv = component(*b, w.v), bn = component(*b, w.normal);
    POINT3D out;
    component(out, w.u) = static_cast<float>((au + bu) / 2 + (av - bv) / 2);
    component(out, w.v) = static_cast<float>((av + bv) / 2 - (au - bu) / 2);
    component(out, w.normal) = static_cast<float>((an + bn) / 2);
    return &(*dst = out);
}

// Here b only gives the slope of the line through a; the side is chosen by ref and the length by
// distance, so the result may lie beyond b.
POINT3D* pointOnSeg(POINT3D* dst, const POINT3D* a, const POINT3D* b, double distance, int32_t plane, int32_t front,
                    const POINT3D* ref) {
    PlaneAxes w;
    if (!workingAxes(plane, front, &w)) return &(*dst = *a);
    const double au = component(*a, w.u), av = component(*a, w.v);
    const double du = double(component(*b, w.u)) - au, dv = double(component(*b, w.v)) - av;
    // Starting from a copy of a keeps its coordinate along the normal, since only u and v are
    // replaced.
    POINT3D out = *a;
    if (std::fabs(du) >= kPointTolerance) {
        const double e = dv / du;
        // This is the share of distance that falls on u. For a = (0,0), b = (3,4) and distance 5,
        // e is 4/3, the root 5/3 and the offset 3, which gives (3,4), or (-3,-4) when ref lies the
        // other way.
        double offset = distance / std::sqrt(1 + e * e);
        if (!(double(component(*ref, w.u)) - au > kPointTolerance)) offset = -offset;
        component(out, w.u) = static_cast<float>(au + offset);
        component(out, w.v) = static_cast<float>(av + e * offset);
    } else {
        // With no usable extent in u the slope would divide by nearly zero, so the move is made
        // along v alone. This also covers b equal to a.
        const bool up = double(component(*ref, w.v)) - av > kPointTolerance;
        component(out, w.v) = static_cast<float>(up ? av + distance : av - distance);
    }
    return &(*dst = out);
}

}  // extern "C"
