// Shared fixtures of the NURBS tests: records freed at the end of a test, an independent evaluator (de Boor's
// algorithm on homogeneous points, written here from the definition), and distances between curves.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dalvex.h"
#include "host/host.h"

namespace nurbs_test {

/// Every NURBS test runs inside a real host start-up with a tracking table current and a leak check at the end.
class NurbsTest : public dvxtest::HostTest {};

/// The address of a temporary, alive until the end of the full expression.
template <class T>
const T* ptr(const T& value) {
    return &value;
}

struct CurveFree {
    void operator()(NURBS* c) const { Free_NURBS(c); }
};
struct PatchFree {
    void operator()(Patch_NURBS* s) const { Free_Patch_NURBS(s); }
};
using Curve = std::unique_ptr<NURBS, CurveFree>;
using Patch = std::unique_ptr<Patch_NURBS, PatchFree>;

/// A new patch of degrees (pu, pv) over nu rows of nv control points, point (i, j) given by at(i, j).
template <class At>
Patch_NURBS* patchOf(int pu, int pv, int nu, int nv, At at) {
    std::vector<std::vector<POINT4D>> rows(nu, std::vector<POINT4D>(nv));
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) rows[i][j] = at(i, j);
    std::vector<POINT4D*> r;
    for (auto& row : rows) r.push_back(row.data());
    return Creer_Patch_NURBS(pu, pv, r.data(), nu, nv);
}

struct P3 {
    double x = 0, y = 0, z = 0;
};
inline P3 p3(const POINT3D& p) {
    return {p.x, p.y, p.z};
}
inline double dist(const P3& a, const P3& b) {
    return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline double dist(const POINT3D& a, const POINT3D& b) {
    return dist(p3(a), p3(b));
}

/// Curve point at u by de Boor's algorithm on the homogeneous control points (no library code involved).
inline P3 deBoor(const NURBS* c, double u) {
    const int p = c->degree, n = c->controlCount;
    const double* U = c->knots;
    int k = p;
    while (k < n - 1 && U[k + 1] <= u) ++k;
    std::vector<double> x(p + 1), y(p + 1), z(p + 1), w(p + 1);
    for (int j = 0; j <= p; ++j) {
        const int i = k - p + j;
        const double wi = c->weights[i];
        x[j] = c->controls[i].x * wi;
        y[j] = c->controls[i].y * wi;
        z[j] = c->controls[i].z * wi;
        w[j] = wi;
    }
    for (int r = 1; r <= p; ++r) {
        for (int j = p; j >= r; --j) {
            const int i = k - p + j;
            const double den = U[i + p - r + 1] - U[i];
            const double a = den == 0 ? 0 : (u - U[i]) / den;
            x[j] = (1 - a) * x[j - 1] + a * x[j];
            y[j] = (1 - a) * y[j - 1] + a * y[j];
            z[j] = (1 - a) * z[j - 1] + a * z[j];
            w[j] = (1 - a) * w[j - 1] + a * w[j];
        }
    }
    return {x[p] / w[p], y[p] / w[p], z[p] / w[p]};
}

/// Homogeneous control point (w x, w y, w z, w) of the textbook rational evaluators.
struct H {
    double x = 0, y = 0, z = 0, w = 0;
};

/// de Boor's algorithm on homogeneous points: the degree-p polynomial of the span [U[k], U[k + 1]) that holds u,
/// from the p + 1 points d[0 .. p] of that span.
inline H deBoorHomogeneous(std::vector<H> d, const double* U, int p, int k, double u) {
    for (int r = 1; r <= p; ++r) {
        for (int j = p; j >= r; --j) {
            const int i = k - p + j;
            const double den = U[i + p - r + 1] - U[i];
            const double a = den == 0 ? 0 : (u - U[i]) / den;
            d[j] = {(1 - a) * d[j - 1].x + a * d[j].x, (1 - a) * d[j - 1].y + a * d[j].y,
                    (1 - a) * d[j - 1].z + a * d[j].z, (1 - a) * d[j - 1].w + a * d[j].w};
        }
    }
    return d[p];
}
/// The span [U[k], U[k + 1]) of positive length holding u in p .. n - 1; the end of the range in the last one.
inline int spanHolding(const double* U, int p, int n, double u) {
    int k = p;
    while (k < n - 1 && U[k + 1] <= u) ++k;
    while (k > p && !(U[k + 1] > U[k])) --k;
    return k;
}

/// Patch point at (u, v): de Boor along v on each of the pu + 1 rows of the u span, then along u.
inline P3 deBoorPatch(const Patch_NURBS* s, double u, double v) {
    const int pu = s->degreeU, pv = s->degreeV;
    const int i = spanHolding(s->knotsU, pu, s->rowCount, u), j = spanHolding(s->knotsV, pv, s->rowLength, v);
    std::vector<H> column(pu + 1);
    for (int a = 0; a <= pu; ++a) {
        std::vector<H> row(pv + 1);
        for (int b = 0; b <= pv; ++b) {
            const POINT3D& q = s->controls[i - pu + a][j - pv + b];
            const double w = s->weights[i - pu + a][j - pv + b];
            row[b] = {q.x * w, q.y * w, q.z * w, w};
        }
        column[a] = deBoorHomogeneous(row, s->knotsV, pv, j, v);
    }
    const H h = deBoorHomogeneous(column, s->knotsU, pu, i, u);
    return {h.x / h.w, h.y / h.w, h.z / h.w};
}

inline double firstKnot(const NURBS* c) {
    return c->knots[c->degree];
}
inline double lastKnot(const NURBS* c) {
    return c->knots[c->controlCount];
}

/// Library point at a fraction t of the curve's range.
inline P3 at(const NURBS* c, double t) {
    const double u = firstKnot(c) + t * (lastKnot(c) - firstKnot(c));
    POINT3D q;
    Calcul_Point_Segment_NURBS(c, Indice_Segment(c->knots, u, c->degree, c->controlCount), u, &q);
    return p3(q);
}

/// Largest distance between two curves compared at equal fractions of their ranges.
inline double greatestDistance(const NURBS* a, const NURBS* b, int samples = 200) {
    double worst = 0;
    for (int k = 0; k <= samples; ++k)
        worst = std::max(worst, dist(at(a, double(k) / samples), at(b, double(k) / samples)));
    return worst;
}

/// Largest distance from the points of curve a to curve b (b densely sampled): shape equality whatever the
/// parametrisation.
inline double hausdorffOneWay(const NURBS* a, const NURBS* b, int samples = 200) {
    std::vector<P3> dense;
    for (int k = 0; k <= 20 * samples; ++k) dense.push_back(at(b, double(k) / (20 * samples)));
    double worst = 0;
    for (int k = 0; k <= samples; ++k) {
        const P3 q = at(a, double(k) / samples);
        double best = 1e300;
        for (const P3& d : dense) best = std::min(best, dist(q, d));
        worst = std::max(worst, best);
    }
    return worst;
}

inline Curve makeCurve(int degree, std::vector<POINT3D> points, std::vector<double> knots = {},
                       std::vector<double> weights = {}) {
    Curve c(Creer_NURBS(degree, points.data(), int32_t(points.size())));
    if (!knots.empty()) {
        EXPECT_EQ(int(knots.size()), c->knotCount);
        for (int k = 0; k < c->knotCount; ++k) c->knots[k] = knots[k];
    }
    for (size_t k = 0; k < weights.size(); ++k) c->weights[k] = weights[k];
    return c;
}

inline std::vector<double> knotsOf(const NURBS* c) {
    return std::vector<double>(c->knots, c->knots + c->knotCount);
}

inline P3 patchAt(const Patch_NURBS* s, double u, double v) {
    POINT3D q;
    Calcul_Point_Patch_NURBS(s, Indice_Segment(s->knotsU, u, s->degreeU, s->rowCount),
                             Indice_Segment(s->knotsV, v, s->degreeV, s->rowLength), u, v, &q);
    return p3(q);
}

}  // namespace nurbs_test
