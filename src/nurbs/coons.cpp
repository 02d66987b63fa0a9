// Coons grids and patches: four boundaries blended into a grid of points, or into the control net of a patch.
//
// The blend is the bilinearly blended Coons form with blending pairs of a type: 1 linear, 2 quadratic, any other
// cubic Hermite. The quadratic pair does not add up to 1, so the raw form would depend on where the world origin
// lies; every grid is therefore blended relative to the mean of its four corners, which leaves borders, centred
// input and the other types exactly as they were.
#include <algorithm>
#include <cmath>

#include "dalvex/modelling.h"
#include "dalvex/surfaces.h"
#include "garbymgr/scratch.h"
#include "nurbs/coons_internal.h"
#include "nurbs/nurbs_internal.h"

using namespace dalvex::nurbs;
using dalvex::Scratch;

namespace {

/// The Coons point from the two boundary pairs and the corners, all taken relative to `origin`.
template <class P>
P coonsPoint(const Blend& f, const Blend& g, const P& left, const P& right, const P& bottom, const P& top,
             const P& bottom0, const P& bottomLast, const P& top0, const P& topLast) {
    return left * g.f0 + right * g.f1 + bottom * f.f0 + top * f.f1 - (bottom0 * g.f0 + bottomLast * g.f1) * f.f0 -
           (top0 * g.f0 + topLast * g.f1) * f.f1;
}

/// Parameters i / (n - 1) reached by repeated addition of the step, as the grids have always been sampled.
void stepParameters(int32_t n, Scratch<double>& out) {
    out.assign(static_cast<size_t>(std::max(n, 0)), 0.0);
    const double step = n > 1 ? 1.0 / (n - 1) : 0;
    double t = 0;
    for (int32_t i = 0; i < n; ++i, t += step) out[size_t(i)] = t;
}

/// Blends the inner points of an r x c grid whose border rows and columns are set: `downType` down the rows,
/// `alongType` along them, every point taken relative to the mean of the four corners of bottom and top.
template <class At>
void blendInner(At&& at, int32_t r, int32_t c, int32_t downType, int32_t alongType, const POINT3D* left,
                const POINT3D* right, const POINT3D* bottom, const POINT3D* top) {
    const V3 origin = (v3(bottom[0]) + v3(bottom[c - 1]) + v3(top[0]) + v3(top[c - 1])) / 4;
    auto rel = [&](const POINT3D& p) { return v3(p) - origin; };
    const V3 b0 = rel(bottom[0]), bl = rel(bottom[c - 1]), t0 = rel(top[0]), tl = rel(top[c - 1]);
    Scratch<double> s, t;
    stepParameters(r, s);
    stepParameters(c, t);
    for (int32_t i = 1; i < r - 1; ++i) {
        const Blend f = blendOf(downType, s[size_t(i)]);
        for (int32_t j = 1; j < c - 1; ++j) {
            const Blend g = blendOf(alongType, t[size_t(j)]);
            at(i, j) = point(
                origin + coonsPoint(f, g, rel(left[i]), rel(right[i]), rel(bottom[j]), rel(top[j]), b0, bl, t0, tl));
        }
    }
}

/// Brings the end weights of a clamped curve to 1 without moving it, so that curves meeting at a corner of the
/// net agree on its weight. Equal end weights are divided out. Unequal ones are first made equal by the
/// reparametrisation u = s / ((1 - a) s + a) of the range (t and s its fractions): the knots move to
/// s = a t / (a t + 1 - t), and weight i is multiplied by the product of (1 - a) s_j + a over the knots j = i + 1
/// .. i + p, which scales the first weight by a^p and keeps the last.
void unitEndWeights(NURBS* c) {
    const int32_t p = c->degree, n = c->controlCount, m = c->knotCount;
    double *w = c->weights, *U = c->knots;
    const double lo = U[p], hi = U[n];
    if (!(w[0] > 0) || !(w[n - 1] > 0) || !(hi > lo)) return;
    const bool clamped = U[0] == lo && U[m - 1] == hi;
    if (w[0] != w[n - 1] && clamped && p >= 1) {
        const double a = std::pow(w[n - 1] / w[0], 1.0 / p);
        Scratch<double> factor(size_t(m), 1.0);
        for (int32_t j = 0; j < m; ++j) {
            const double t = (U[j] - lo) / (hi - lo);
            const double moved = a * t / (a * t + 1 - t);
            factor[size_t(j)] = (1 - a) * moved + a;
            U[j] = j <= p ? lo : j >= n ? hi : lo + moved * (hi - lo);
        }
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j = i + 1; j <= i + p; ++j) w[i] *= factor[size_t(j)];
    }
    if (w[0] != w[n - 1] && !clamped) return;
    const double end = w[n - 1];
    for (int32_t i = 0; i < n; ++i) w[i] /= end;
}

/// Raises the curve of lower degree, then balances the knots of the one with fewer control points against the other.
void makeCompatible(NURBS* a, NURBS* b) {
    Equilibrer_Degre_NURBS(a, b);
    if (a->controlCount < b->controlCount)
        Equilibrer_Noeuds(a, b);
    else
        Equilibrer_Noeuds(b, a);
}

/// A boundary of `count` points: the points as given, or the cubic Bezier of four control points sampled through
/// the window's Bernstein table (set to count - 1 steps first).
void boundary(const POINT3D* given, int32_t count, bool bezier, Scratch<POINT3D>& out) {
    out.assign(size_t(count), POINT3D{});
    if (!bezier) {
        std::copy(given, given + count, out.begin());
        return;
    }
    out.front() = given[0];
    out.back() = given[3];
    if (count <= 2) return;
    Init_lissage(count - 1);
    Points_Bezier_courbe(given, 4, &out[1]);
}

/// The Coons grid of control points with their weights as a fourth coordinate, blended alike: row j holds u0's
/// point j first and u1's point j last, row 0 is v0 and the last row v1. Positions are blended relative to the
/// mean of the corners.
void Reseau_Coons_POINT4D(const NURBS* u0, const NURBS* u1, const NURBS* v0, const NURBS* v1, int32_t rowType,
                          int32_t columnType, Scratch<POINT4D>& cells, Scratch<POINT4D*>& rows) {
    const int32_t nu = u0->controlCount, nv = v0->controlCount;
    struct W4 {
        V3 p;
        double w;
        W4 operator*(double s) const { return {p * s, w * s}; }
        W4 operator+(const W4& o) const { return {p + o.p, w + o.w}; }
        W4 operator-(const W4& o) const { return {p - o.p, w - o.w}; }
    };
    const V3 origin =
        (v3(v0->controls[0]) + v3(v0->controls[nv - 1]) + v3(v1->controls[0]) + v3(v1->controls[nv - 1])) / 4;
    auto at = [&](const NURBS* curve, int32_t k) { return W4{v3(curve->controls[k]) - origin, curve->weights[k]}; };
    cells.assign(size_t(nu) * size_t(nv), POINT4D{});
    rows.assign(size_t(nu), nullptr);
    Scratch<double> s, t;
    stepParameters(nu, s);
    stepParameters(nv, t);
    for (int32_t j = 0; j < nu; ++j) {
        rows[size_t(j)] = &cells[size_t(j) * size_t(nv)];
        const Blend f = blendOf(rowType, s[size_t(j)]);
        for (int32_t i = 0; i < nv; ++i) {
            const Blend g = blendOf(columnType, t[size_t(i)]);
            W4 q;
            if (j == 0)
                q = at(v0, i);
            else if (j == nu - 1)
                q = at(v1, i);
            else if (i == 0)
                q = at(u0, j);
            else if (i == nv - 1)
                q = at(u1, j);
            else
                q = coonsPoint(f, g, at(u0, j), at(u1, j), at(v0, i), at(v1, i), at(v0, 0), at(v0, nv - 1), at(v1, 0),
                               at(v1, nv - 1));
            const POINT3D p = point(q.p + origin);
            rows[size_t(j)][i] = {p.x, p.y, p.z, float(q.w)};
        }
    }
}

}  // namespace

extern "C" {

void Reseau_Coons_Bezier(POINT3D* grid, const POINT3D* bottom, const POINT3D* top, const POINT3D* left,
                         const POINT3D* right, int32_t a, int32_t b, int32_t rowType, int32_t columnType,
                         uint8_t bezier) {
    if (!grid || !bottom || !top || !left || !right || a < 2 || b < 2) return;
    Scratch<POINT3D> lower, upper, first, last;
    boundary(bottom, a, bezier, lower);
    boundary(top, a, bezier, upper);
    boundary(left, b, bezier, first);
    boundary(right, b, bezier, last);
    auto at = [&](int32_t k, int32_t i) -> POINT3D& { return grid[size_t(k) * size_t(a) + size_t(i)]; };
    std::copy(lower.begin(), lower.end(), &at(0, 0));
    std::copy(upper.begin(), upper.end(), &at(b - 1, 0));
    for (int32_t k = 1; k < b - 1; ++k) {
        at(k, 0) = first[size_t(k)];
        at(k, a - 1) = last[size_t(k)];
    }
    blendInner(at, b, a, columnType, rowType, first.data(), last.data(), lower.data(), upper.data());
}

POINT3D** NSidedCoons(const POINT3D* border, int32_t n, int32_t a, int32_t rowType, int32_t columnType) {
    if (!border || n < 1 || a < 2 || a % 2 != 0) return nullptr;
    const int32_t d = a / 2, total = n * a, side = d + 1;
    auto vertex = [&](int32_t k) { return border[k % total]; };
    V3 centre;
    for (int32_t j = 0; j < n; ++j) centre += v3(border[j * a + d]);
    const POINT3D middle = point(centre / n);
    auto** grids = newArray<POINT3D*>(n);
    Scratch<POINT3D> bottom, right, left(static_cast<size_t>(side)), top(static_cast<size_t>(side));
    for (int32_t j = 0; j < n; ++j) {
        const int32_t next = (j + 1) % n;
        Segment_Points(border[j * a + d], middle, d, bottom);
        Segment_Points(middle, border[next * a + d], d, right);
        for (int32_t k = 0; k <= d; ++k) {
            left[size_t(k)] = vertex(j * a + d + k);
            top[size_t(k)] = vertex((j + 1) * a + k);
        }
        grids[j] = newArray<POINT3D>(side * side);
        Reseau_Coons_Bezier(grids[j], bottom.data(), top.data(), left.data(), right.data(), side, side, rowType,
                            columnType, 0);
    }
    return grids;
}

POINT3D** Reseau_Coons_3D(const POINT3D* left, const POINT3D* right, const POINT3D* bottom, const POINT3D* top,
                          int32_t r, int32_t c, int32_t rowType, int32_t columnType) {
    if (!left || !right || !bottom || !top || r < 2 || c < 2) return nullptr;
    auto** rows = newArray<POINT3D*>(r);
    for (int32_t i = 0; i < r; ++i) {
        rows[i] = newArray<POINT3D>(c);
        rows[i][0] = left[i];
        rows[i][c - 1] = right[i];
    }
    std::copy(bottom, bottom + c, rows[0]);
    std::copy(top, top + c, rows[r - 1]);
    blendInner([&](int32_t i, int32_t j) -> POINT3D& { return rows[i][j]; }, r, c, rowType, columnType, left, right,
               bottom, top);
    return rows;
}

Patch_NURBS* Patch_Coons(const NURBS* c1, const NURBS* c2, const NURBS* c3, const NURBS* c4, int32_t rowType,
                         int32_t columnType) {
    if (!evaluable(c1) || !evaluable(c2) || !evaluable(c3) || !evaluable(c4)) return nullptr;
    CurveHolder a(Affecter_NURBS(c1)), b(Affecter_NURBS(c2)), c(Affecter_NURBS(c3)), d(Affecter_NURBS(c4));
    // Each corner of the net is the end of two curves and takes one weight: the curves are brought to unit end
    // weights first, or a border would leave its curve.
    for (NURBS* curve : {a.curve, b.curve, c.curve, d.curve}) unitEndWeights(curve);
    makeCompatible(a.curve, c.curve);
    makeCompatible(d.curve, b.curve);
    if (a.curve->controlCount != c.curve->controlCount || d.curve->controlCount != b.curve->controlCount)
        return nullptr;
    const NURBS *u0 = a.curve, *v0 = d.curve;
    const int32_t nu = u0->controlCount, nv = v0->controlCount;
    Scratch<POINT4D> cells;
    Scratch<POINT4D*> rows;
    Reseau_Coons_POINT4D(u0, c.curve, v0, b.curve, rowType, columnType, cells, rows);
    return Editer_Patch_NURBS(u0->degree, v0->degree, rows.data(), nu, nv, u0->knots, v0->knots);
}

}  // extern "C"
