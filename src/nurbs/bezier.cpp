// Conversion of clamped cubic curves and bicubic patches to piecewise Bezier form and back.
#include <algorithm>

#include "nurbs/nurbs_internal.h"

using namespace dalvex::nurbs;

namespace {

/// The Bezier points of a clamped cubic: the inner points of every span on its control leg, divided in the
/// ratio of the neighbouring span lengths, and the junctions between the inner points around them. NULL for
/// another degree, fewer than four control points or a weight below 0.0001. The weights take no part.
POINT4D* bezierPoints(const NURBS* c, int32_t* spanCount) {
    if (!evaluable(c) || c->degree != 3 || c->controlCount < 4) return nullptr;
    for (int32_t k = 0; k < c->controlCount; ++k)
        if (std::fabs(c->weights[k]) < kPoint) return nullptr;
    const int32_t n = c->controlCount, r = n - 3;
    const double* U = c->knots;
    auto D = [&](int32_t j) { return j < 0 || j >= r ? 0.0 : U[3 + j + 1] - U[3 + j]; };
    const POINT3D* P = c->controls;
    Work<V3> b(3 * r + 1);
    auto set = [&](int32_t index, const V3& numerator, double denominator) {
        // A collapsed span leaves the point where the one before it is.
        b[index] = std::fabs(denominator) < kPoint ? (index > 0 ? b[index - 1] : numerator) : numerator / denominator;
    };
    b[0] = v3(P[0]);
    for (int32_t i = 0; i < r; ++i) {
        const double S = D(i - 1) + D(i) + D(i + 1);
        const V3 p1 = v3(P[i + 1]), p2 = v3(P[i + 2]);
        set(3 * i + 1, (D(i) + D(i + 1)) * p1 + D(i - 1) * p2, S);
        set(3 * i + 2, D(i + 1) * p1 + (D(i - 1) + D(i)) * p2, S);
    }
    b[1] = v3(P[1]);
    b[3 * r - 1] = v3(P[n - 2]);
    b[3 * r] = v3(P[n - 1]);
    for (int32_t i = 1; i < r; ++i) set(3 * i, D(i) * b[3 * i - 1] + D(i - 1) * b[3 * i + 1], D(i - 1) + D(i));
    POINT4D* out = newArray<POINT4D>(3 * r + 1);
    for (int32_t k = 0; k <= 3 * r; ++k) out[k] = {float(b[k].x), float(b[k].y), float(b[k].z), 1.0f};
    *spanCount = r;
    return out;
}

/// Rewrites a knot vector into integer Bezier steps: p + 1 zeros, 1 .. k - 1 each p times, k p + 1 times.
void bezierKnots(double* K, int32_t m, int32_t p) {
    for (int32_t index = 1 + p; index < m - p + 1; index += p)
        for (int32_t k = index; k < index + p && k < m; ++k) K[k] = K[index - 1] + 1;
    if (m >= 2) K[m - 1] = K[m - 2];
}

}  // namespace

Bezier* NURBS_To_Bezier(const NURBS* curve) {
    int32_t spans = 0;
    POINT4D* points = bezierPoints(curve, &spans);
    if (!points) return nullptr;
    Bezier* bezier = newArray<Bezier>(1);
    bezier->degree = 3;
    bezier->pointCount = 3 * spans + 1;
    bezier->points = points;
    return bezier;
}

Bezier_Patch* NURBS_To_Bezier_Patch(const Patch_NURBS* s) {
    if (!evaluable(s) || s->degreeU != 3 || s->degreeV != 3 || s->rowCount < 4 || s->rowLength < 4) return nullptr;
    const int32_t nv = s->rowLength;
    const int32_t rows = 3 * (s->rowCount - 3) + 1, columns = 3 * (nv - 3) + 1;
    // Every control column along u, then every row of the converted columns along v.
    Work<POINT4D*> converted(nv);
    for (int32_t j = 0; j < nv; ++j) converted[j] = nullptr;
    bool ok = true;
    for (int32_t j = 0; j < nv && ok; ++j) {
        CurveHolder column(Ligne_Patch(s, j));
        int32_t spans = 0;
        converted[j] = bezierPoints(column.get(), &spans);
        ok = converted[j] != nullptr;
    }
    Bezier_Patch* result = nullptr;
    if (ok) {
        result = newArray<Bezier_Patch>(1);
        *result = {3, 3, rows, columns, newArray<POINT4D*>(rows)};
        CurveHolder work(Allouer_NURBS(nv, 3));
        std::copy(s->knotsV, s->knotsV + s->knotCountV, work->knots);
        for (int32_t i = 0; i < rows; ++i) {
            for (int32_t j = 0; j < nv; ++j) {
                const POINT4D& q = converted[j][i];
                work->controls[j] = {q.x, q.y, q.z};
                work->weights[j] = q.t;
            }
            int32_t spans = 0;
            result->rows[i] = bezierPoints(work.get(), &spans);
        }
    }
    for (int32_t j = 0; j < nv; ++j) Free(converted[j]);
    return result;
}

NURBS* Bezier_To_NURBS(const Bezier* bezier) {
    if (!bezier || bezier->pointCount <= 0) return nullptr;
    Work<POINT3D> points(bezier->pointCount);
    for (int32_t k = 0; k < bezier->pointCount; ++k) {
        const POINT4D& q = bezier->points[k];
        points[k] = {q.x, q.y, q.z};
    }
    NURBS* c = Creer_NURBS(bezier->degree, points.data(), bezier->pointCount);
    if (c) bezierKnots(c->knots, c->knotCount, c->degree);
    return c;
}

Patch_NURBS* Bezier_To_NURBS_Patch(const Bezier_Patch* bezier) {
    if (!bezier) return nullptr;
    Patch_NURBS* s =
        Creer_Patch_NURBS(bezier->degreeU, bezier->degreeV, bezier->rows, bezier->rowCount, bezier->rowLength);
    if (!s) return nullptr;
    bezierKnots(s->knotsU, s->knotCountU, s->degreeU);
    bezierKnots(s->knotsV, s->knotCountV, s->degreeV);
    return s;
}

void Free_Bezier(Bezier* bezier) {
    if (!bezier) return;
    Free(bezier->points);
    Free(bezier);
}

void Free_Bezier_Patch(Bezier_Patch* bezier) {
    if (!bezier) return;
    if (bezier->rows) FreeDblArray(reinterpret_cast<void**>(bezier->rows), bezier->rowCount);
    Free(bezier);
}
