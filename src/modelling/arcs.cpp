// Polyline arcs: fillets in a corner, cubic arcs of a circle, rational arcs through a corner, arcs between a line
// and a plane, and the table through which a facet builder reuses the inner points of an arc already made.
//
// The cubic arcs are sampled with their own 2n steps: the window's Bernstein table is shared with smoothing and
// may hold any step count when an arc is asked for.
#include <cmath>
#include <cstring>

#include "dalvex/geometry.h"
#include "dalvex/linalg.h"
#include "dalvex/memory.h"
#include "dalvex/modelling.h"
#include "dalvex/nurbs.h"
#include "geometry/vector.h"
#include "mesh/bezier.h"
#include "runtime/tolerances.h"

using namespace dalvex;

namespace {

POINT3D* newPoints(int32_t n) {
    return static_cast<POINT3D*>(Alloc(n, sizeof(POINT3D)));
}

// The 2n + 1 points of the cubic arc of the four controls (2 for n = 0).
POINT3D* sampledArc(const POINT3D* controls, int32_t n) {
    const int32_t steps = n > 0 ? 2 * n : 1;
    POINT3D* points = newPoints(steps + 1);
    points[0] = controls[0];
    bezierInnerPoints(controls, steps, points + 1);
    points[steps] = controls[3];
    return points;
}

}  // namespace

extern "C" POINT3D* Creer_Arc_sp(const POINT3D* corner, double radius, const POINT3D* dir1, const POINT3D* dir2,
                                 int32_t n, POINT3D* control) {
    const double h = RAngle(dir1, dir2) / 2;
    const double tangent = std::tan(h);
    double d = 0;
    if (!(std::fabs(h - kQuarterTurn) < 0.01 || std::fabs(tangent) < 0.01)) d = radius / tangent;
    const double t = Norme_tg_arc(d, h);
    const POINT3D u1 = normalised(*dir1), u2 = normalised(*dir2);
    control[0] = *corner + u1 * d;
    control[1] = control[0] - u1 * t;
    control[3] = *corner + u2 * d;
    control[2] = control[3] - u2 * t;
    return sampledArc(control, n < 0 ? 0 : n);
}

namespace {

// The four controls of the cubic arc of the circle from p1 to p2; false when the ends coincide or are opposite.
bool circleArcControls(const POINT3D& centre, const POINT3D& p1, const POINT3D& p2, double radius, POINT3D* controls) {
    const POINT3D r1 = p1 - centre, r2 = p2 - centre;
    const double h = RAngle(&r1, &r2) / 2;
    const double c = std::cos(h);
    const POINT3D bisector = r1 + r2;
    if (samePoint(p1, p2) || std::fabs(c) < kPointTolerance || isNull(bisector)) return false;
    // K: where the tangents at p1 and p2 meet.
    const POINT3D k = centre + normalised(bisector) * (radius / c);
    const double a = kQuarterTurn - h;
    const double l = distance(p1, k);
    if (l < kPointTolerance) return false;
    const double t = Norme_tg_arc(l, a);
    controls[0] = p1;
    controls[1] = p1 - (p1 - k) * (t / l);
    controls[2] = p2 - (p2 - k) * (t / l);
    controls[3] = p2;
    return true;
}

}  // namespace

extern "C" POINT3D* Creer_Arc_cercle(const POINT3D* centre, const POINT3D* p1, const POINT3D* p2, double radius,
                                     int32_t n) {
    POINT3D controls[4];
    if (n < 1 || !circleArcControls(*centre, *p1, *p2, radius, controls)) return nullptr;
    POINT3D* points = newPoints(2 * n - 1);
    bezierInnerPoints(controls, 2 * n, points);
    return points;
}

extern "C" POINT3D* Creer_Arc(const POINT3D* p0, const POINT3D* corner, const POINT3D* p2, double, int32_t n) {
    NURBS* curve = Arc_3_Pts_NURBS(p0, corner, p2);
    if (curve == nullptr) return nullptr;
    TAB* samples = Calcul_NURBS_Par_Segments(curve, n > 0 ? 2 * n : 1);
    POINT3D* points = nullptr;
    int32_t count = 0;
    if (samples != nullptr) TAB_To_Float(samples, &count, &points);
    Free_TAB(samples);
    Free_NURBS(curve);
    return points;
}

extern "C" POINT3D* Creer_Arc_scercle(const POINT3D* p, const POINT3D* dir, const POINT3D* a, const POINT3D* b,
                                      double radius, int32_t n) {
    if (std::fabs(dot(*dir, *b)) < 0.01) return nullptr;
    const POINT3D u = normalised(*b);
    // Unknowns T1 (0-2), T2 (3-5), C (6-8), s (9):
    //   T2 - s dir = p;  u . T1 = u . p;  T1 - C = b;  T2 - C = a.
    float m[100] = {};
    float rhs[10] = {};
    auto at = [&](int row, int column) -> float& { return m[row * 10 + column]; };
    const float pc[3] = {p->x, p->y, p->z}, dc[3] = {dir->x, dir->y, dir->z};
    const float ac[3] = {a->x, a->y, a->z}, bc[3] = {b->x, b->y, b->z}, uc[3] = {u.x, u.y, u.z};
    for (int k = 0; k < 3; ++k) {
        at(k, 3 + k) = 1;
        at(k, 9) = -dc[k];
        rhs[k] = pc[k];
        at(3, k) = uc[k];
        at(4 + k, k) = 1;
        at(4 + k, 6 + k) = -1;
        rhs[4 + k] = bc[k];
        at(7 + k, 3 + k) = 1;
        at(7 + k, 6 + k) = -1;
        rhs[7 + k] = ac[k];
    }
    rhs[3] = static_cast<float>(dot(u, *p));
    if (!Triangularise_matrice(m, rhs, 10)) return nullptr;
    bool ok = false;
    float* x = Resoud_matrice(m, rhs, 10, &ok);
    if (x == nullptr || !ok) return nullptr;  // x is the solver's own buffer
    const POINT3D t1{x[0], x[1], x[2]}, t2{x[3], x[4], x[5]}, c{x[6], x[7], x[8]};
    if (n <= 0) {
        POINT3D* points = newPoints(2);
        points[0] = t2;
        points[1] = t1;
        return points;
    }
    POINT3D controls[4];
    if (!circleArcControls(c, t2, t1, radius, controls)) return nullptr;
    return sampledArc(controls, n);
}

extern "C" void Put_arc_facs(int32_t row, int32_t a, int32_t b, int32_t first, int32_t** rows) {
    int32_t* entry = rows[row];
    const int32_t count = entry ? entry[0] : 0;
    entry = static_cast<int32_t*>(Realloc(entry, (1 + 3 * (count + 1)) * int32_t(sizeof(int32_t))));
    entry[0] = count + 1;
    entry[1 + 3 * count] = a;
    entry[2 + 3 * count] = b;
    entry[3 + 3 * count] = first;
    rows[row] = entry;
}

extern "C" int32_t Get_Arc(uint8_t second, int32_t row, int32_t a, int32_t b, int32_t* out, int32_t** rowsA,
                           int32_t** rowsB, int32_t m) {
    const int32_t* entry = second ? rowsB[row] : rowsA[row];
    if (entry == nullptr) return 0;
    for (int32_t k = 0; k < entry[0]; ++k) {
        const int32_t c = entry[1 + 3 * k], e = entry[2 + 3 * k], first = entry[3 + 3 * k];
        const bool forwards = (a == c && b == e) || (a < 0 && -a == c + 1 && b == e);
        const bool backwards = (b == c && a == e) || (b < 0 && -b == c + 1 && a == e);
        if (!forwards && !backwards) continue;
        // The second set keeps the forward order either way.
        const bool reverse = !forwards && !second;
        for (int32_t i = 1; i <= m; ++i) out[i] = reverse ? first + m - i : first + i - 1;
        return 1;
    }
    return 0;
}
