// Newton solvers on curves, patches, lines and volumes, and the two general iterations on caller functions.
//
// Every solver fixes the spans of its start parameters, then takes at most six steps: clamp, evaluate, test,
// step. The singularity tests measure the tangents per span rather than per parameter unit: knot vectors balanced
// against each other run to 42000, where a tangent per parameter unit is tiny and a plain determinant test would
// refuse every crossing.
#include <cmath>

#include "dalvex/geometry.h"
#include "dalvex/linalg.h"
#include "dalvex/surfaces.h"
#include "nurbs/nurbs_internal.h"
#include "nurbs/volume_internal.h"

using namespace dalvex::nurbs;

namespace {

constexpr int32_t kSteps = 6;
constexpr double kSingular = 0.0001;
constexpr double kClamp = 0.0001;
constexpr double kVolumeMatch = 0.001;
constexpr int32_t kNewton1Steps = 100;

/// The factor that brings a tangent per parameter unit to a tangent per span: the span's length when above 1.
double spanScale(const double* knots, int32_t span) {
    const double width = knots[span + 1] - knots[span];
    return width > 1 ? width : 1;
}

/// Brings a parameter that overshoots the end of its knot vector by more than 0.0001 back to the end; with
/// `below`, one that undershoots the start too.
void clampParameter(double& t, const double* knots, int32_t knotCount, bool below) {
    if (t > knots[knotCount - 1] + kClamp) t = knots[knotCount - 1];
    if (below && t < knots[0] - kClamp) t = knots[0];
}

int32_t curveSpan(const NURBS* c, double u) {
    return Indice_Segment(c->knots, u, c->degree, c->controlCount);
}
int32_t patchSpanU(const Patch_NURBS* s, double u) {
    return Indice_Segment(s->knotsU, u, s->degreeU, s->rowCount);
}
int32_t patchSpanV(const Patch_NURBS* s, double v) {
    return Indice_Segment(s->knotsV, v, s->degreeV, s->rowLength);
}

double det2(V3 a, V3 b) {
    return a.x * b.y - a.y * b.x;
}

/// Solves M x = r for the 3 x 3 matrix with the given columns, each column measured in the given scale for the
/// singularity test of Inverse_Matrix. False when the scaled matrix has no inverse.
bool solve3(const V3 columns[3], const double scale[3], V3 r, double x[3]) {
    double m[9];
    for (int32_t col = 0; col < 3; ++col) {
        const V3 c = columns[col] * scale[col];
        m[col] = c.x;
        m[3 + col] = c.y;
        m[6 + col] = c.z;
    }
    double* inverse = Inverse_Matrix(m, 3);
    if (!inverse) return false;
    const double rhs[3] = {r.x, r.y, r.z};
    for (int32_t row = 0; row < 3; ++row) {
        double sum = 0;
        for (int32_t k = 0; k < 3; ++k) sum += inverse[row * 3 + k] * rhs[k];
        x[row] = sum * scale[row];
    }
    Free(inverse);
    return true;
}

/// The patch point, its two first derivatives and the spans of (u, v).
struct PatchFrame {
    const Patch_NURBS* s;
    int32_t su, sv;
    V3 point(double u, double v) const {
        POINT3D p;
        return v3(*Calcul_Point_Patch_NURBS(s, su, sv, u, v, &p));
    }
    V3 tangent(double u, double v, int32_t kind) const {
        POINT3D p;
        return v3(*Calcul_Tan_Patch_NURBS(s, su, sv, u, v, kind, &p));
    }
};

/// Shared by the patch-curve and patch-line solvers: `other(t, point, derivative)` gives the second operand.
template <class Other>
bool newtonOnPatch(const Patch_NURBS* s, double& u, double& v, double& t, double tScale, const double* tKnots,
                   int32_t tKnotCount, Other other, POINT3D* out) {
    if (!evaluable(s)) return false;
    const PatchFrame frame{s, patchSpanU(s, u), patchSpanV(s, v)};
    const double scale[3] = {spanScale(s->knotsU, frame.su), spanScale(s->knotsV, frame.sv), tScale};
    for (int32_t step = 0; step < kSteps; ++step) {
        clampParameter(u, s->knotsU, s->knotCountU, false);
        clampParameter(v, s->knotsV, s->knotCountV, false);
        if (tKnots) clampParameter(t, tKnots, tKnotCount, false);
        const V3 surface = frame.point(u, v);
        V3 target, derivative;
        other(t, target, derivative);
        const POINT3D a = point(surface), b = point(target);
        if (Egal_POINT3D(&a, &b)) {
            *out = b;
            return true;
        }
        const V3 columns[3] = {frame.tangent(u, v, 2), frame.tangent(u, v, 3), derivative * -1.0};
        double delta[3];
        if (!solve3(columns, scale, surface - target, delta)) return false;
        u -= delta[0];
        v -= delta[1];
        t -= delta[2];
    }
    return false;
}

}  // namespace

extern "C" {

int32_t NewtonOnCurves(const NURBS* c1, const NURBS* c2, double u, double v, CURVE_HIT* hit) {
    if (!evaluable(c1) || !evaluable(c2)) return 0;
    const int32_t s1 = curveSpan(c1, u), s2 = curveSpan(c2, v);
    const double k1 = spanScale(c1->knots, s1), k2 = spanScale(c2->knots, s2);
    for (int32_t step = 0; step < kSteps; ++step) {
        clampParameter(u, c1->knots, c1->knotCount, false);
        clampParameter(v, c2->knots, c2->knotCount, false);
        POINT3D p, q, a, b;
        Calcul_Point_Segment_NURBS(c1, s1, u, &p);
        Calcul_Point_Segment_NURBS(c2, s2, v, &q);
        if (Egal_POINT3D(&p, &q)) {
            *hit = {p.x, p.y, p.z, float(u), float(v)};
            return 1;
        }
        const V3 t1 = v3(*Calcul_Tan_Segment_NURBS(c1, s1, u, &a)), t2 = v3(*Calcul_Tan_Segment_NURBS(c2, s2, v, &b));
        const V3 d = v3(p) - v3(q);
        if (std::fabs(det2(t1 * k1, t2 * k2)) < kSingular) return 0;
        const double det = det2(t1, t2);
        u += (t2.x * d.y - t2.y * d.x) / det;
        v += (t1.x * d.y - t1.y * d.x) / det;
    }
    return 0;
}

int32_t NewtonOnCurveLine(const NURBS* c, const POINT3D* a, const POINT3D* l, double u, double t, CURVE_HIT* hit) {
    if (!evaluable(c)) return 0;
    const int32_t span = curveSpan(c, u);
    const double k = spanScale(c->knots, span);
    const V3 base = v3(*a), line = v3(*l);
    for (int32_t step = 0; step < kSteps; ++step) {
        clampParameter(u, c->knots, c->knotCount, false);
        POINT3D p, tangent;
        Calcul_Point_Segment_NURBS(c, span, u, &p);
        const POINT3D q = point(base + line * t);
        if (Egal_POINT3D(&p, &q)) {
            *hit = {p.x, p.y, p.z, float(u), float(t)};
            return 1;
        }
        const V3 tc = v3(*Calcul_Tan_Segment_NURBS(c, span, u, &tangent));
        const V3 d = v3(p) - v3(q);
        if (std::fabs(det2(tc * k, line)) < kSingular) return 0;
        const double det = det2(tc, line);
        u += (line.x * d.y - line.y * d.x) / det;
        t += (tc.x * d.y - tc.y * d.x) / det;
    }
    return 0;
}

bool NewtonOnPatchCurve(const Patch_NURBS* s, const NURBS* c, double* u, double* v, double* t, POINT3D* out) {
    if (!evaluable(c)) return false;
    const int32_t span = curveSpan(c, *t);
    auto curve = [&](double at, V3& p, V3& d) {
        POINT3D a, b;
        p = v3(*Calcul_Point_Segment_NURBS(c, span, at, &a));
        d = v3(*Calcul_Tan_Segment_NURBS(c, span, at, &b));
    };
    return newtonOnPatch(s, *u, *v, *t, spanScale(c->knots, span), c->knots, c->knotCount, curve, out);
}

bool NewtonOnPatchLine(const Patch_NURBS* s, const POINT3D* a, const POINT3D* l, double* u, double* v, double* t,
                       POINT3D* out) {
    const V3 base = v3(*a), line = v3(*l);
    auto onLine = [&](double at, V3& p, V3& d) {
        p = base + line * at;
        d = line;
    };
    return newtonOnPatch(s, *u, *v, *t, 1.0, nullptr, 0, onLine, out);
}

bool NewtonOnPatchPt(const Patch_NURBS* s, const POINT3D* q, double* u, double* v, int32_t plane) {
    if (!evaluable(s) || plane < PLANE_XY || plane > PLANE_YZ) return false;
    // The two coordinates of the plane, as (a, b).
    auto pick = [plane](V3 p) -> V3 {
        if (plane == PLANE_XY) return {p.x, p.y, 0};
        if (plane == PLANE_XZ) return {p.x, p.z, 0};
        return {p.y, p.z, 0};
    };
    const PatchFrame frame{s, patchSpanU(s, *u), patchSpanV(s, *v)};
    const double ku = spanScale(s->knotsU, frame.su), kv = spanScale(s->knotsV, frame.sv);
    for (int32_t step = 0; step < kSteps; ++step) {
        clampParameter(*u, s->knotsU, s->knotCountU, true);
        clampParameter(*v, s->knotsV, s->knotCountV, true);
        const POINT3D p = point(frame.point(*u, *v));
        if (Egal_POINT3D(&p, q)) return true;
        const V3 su = pick(frame.tangent(*u, *v, 2)), sv = pick(frame.tangent(*u, *v, 3));
        const V3 d = pick(v3(p) - v3(*q));
        if (std::fabs(det2(su * ku, sv * kv)) < kSingular) return false;
        const double det = det2(su, sv);
        *u += (d.y * sv.x - d.x * sv.y) / det;
        *v += (su.y * d.x - su.x * d.y) / det;
    }
    return false;
}

bool NewtonOnVolumePt(const PATCH3* volume, const POINT3D* q, double* u, double* v, double* w) {
    if (!dalvex::volumes::evaluable(volume)) return false;
    const PATCH3& b = *volume;
    const int32_t si = Indice_Segment(b.knotsU, *u, b.degreeU, b.countU);
    const int32_t sj = Indice_Segment(b.knotsV, *v, b.degreeV, b.countV);
    const int32_t sk = Indice_Segment(b.knotsW, *w, b.degreeW, b.countW);
    const double scale[3] = {spanScale(b.knotsU, si), spanScale(b.knotsV, sj), spanScale(b.knotsW, sk)};
    for (int32_t step = 0; step < kSteps; ++step) {
        clampParameter(*u, b.knotsU, b.knotCountU, true);
        clampParameter(*v, b.knotsV, b.knotCountV, true);
        clampParameter(*w, b.knotsW, b.knotCountW, true);
        POINT3D p, du, dv, dw;
        Calcul_Point_PATCH3(&p, volume, si, sj, sk, *u, *v, *w);
        if (Egal_POINT3D_xx(&p, q, kVolumeMatch)) return true;
        const V3 columns[3] = {v3(*Calcul_Tan_PATCH3(&du, volume, si, sj, sk, *u, *v, *w, 2)),
                               v3(*Calcul_Tan_PATCH3(&dv, volume, si, sj, sk, *u, *v, *w, 3)),
                               v3(*Calcul_Tan_PATCH3(&dw, volume, si, sj, sk, *u, *v, *w, 4))};
        double delta[3];
        if (!solve3(columns, scale, v3(p) - v3(*q), delta)) return false;
        *u -= delta[0];
        *v -= delta[1];
        *w -= delta[2];
    }
    return false;
}

double newton1(NewtonFunction1 f, NewtonFunction1 derivative, double x) {
    double y = f(x);
    for (int32_t step = 0; step < kNewton1Steps && std::fabs(y) >= 0.1; ++step) {
        const double d = derivative(x);
        if (std::fabs(d) < 0.1) return x;
        x -= y / d;
        y = f(x);
    }
    return x;
}

double deriv_f1(NewtonFunction1 f, double x) {
    // The double nearest 0.01 rounded up one step, and the double just below 50, as the system has always used.
    const double h = 0.010000000000000002, k = 49.99999999999999;
    return (f(x + h) - f(x - h)) * k;
}

bool newton2(NewtonFunction2 f, NewtonFunction2 g, NewtonFunction2 fu, NewtonFunction2 fv, NewtonFunction2 gu,
             NewtonFunction2 gv, double* u, double* v) {
    for (int32_t step = 0; step < kSteps; ++step) {
        const double fx = f(u, v), gx = g(u, v);
        if (std::fabs(fx) < 0.25 && std::fabs(gx) < 0.1) return true;
        const double a = fu(u, v), b = fv(u, v), c = gu(u, v), d = gv(u, v);
        const double det = a * d - b * c;
        if (std::fabs(det) < kSingular) return false;
        *u -= (d * fx - b * gx) / det;
        *v -= (a * gx - c * fx) / det;
    }
    return false;
}

}  // extern "C"
