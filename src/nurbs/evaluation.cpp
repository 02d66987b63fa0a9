// Points and derivatives of curves and patches at a parameter.
#include <algorithm>

#include "nurbs/nurbs_internal.h"

using namespace dalvex::nurbs;

namespace {

// Distance between the value row and the first-derivative row in the buffers given to
// DersBasisFuns, so entry k of the derivative row sits at kStride + k.
constexpr int32_t kStride = NURBS_BASIS_STRIDE;

/// The span and parameter a curve point is computed at: the parameter kept in the knot range and the span that
/// holds it, whatever span the caller found with the 0.001 tolerance of the span search.
struct Place {
    int32_t span;
    double u;
};
// The caller's span i is only passed on to evaluationSpan; callers must index controls with the
// span returned here, together with the u returned beside it.
Place curvePlace(const NURBS* c, int32_t i, double u) {
    const int32_t p = c->degree, n = c->controlCount;
    // The parameter is brought into range before the span is chosen, so that both describe the
    // same place: over a domain of [0, 1], u = 1.0005 is evaluated at 1.
    u = inRange(c->knots, u, p, n);
    return {evaluationSpan(c->knots, i, u, p, n), u};
}
// Same rule as curvePlace for one direction of a patch: p and n must be the degree and control
// count that belong to U.
Place patchPlace(const double* U, int32_t i, double u, int32_t p, int32_t n) {
    u = inRange(U, u, p, n);
    return {evaluationSpan(U, i, u, p, n), u};
}

// Below kKnot in magnitude the weight sum is not used as a divisor and the weighted sum is
// returned as it is: (2, 4, 6) with w = 2 gives (1, 2, 3), with w = 0 it stays (2, 4, 6).
POINT3D dividedOrNot(const V3& a, double w) {
    return point(std::fabs(w) >= kKnot ? a / w : a);
}

}  // namespace

// Sums the weighted control points and the weights over the p + 1 basis functions that are nonzero
// on the span, then divides once at the end. A curve that cannot be evaluated gives the origin;
// out is written on every path and must not be null.
POINT3D* Calcul_Point_Segment_NURBS(const NURBS* c, int32_t span, double u, POINT3D* out) {
    if (!evaluable(c)) {
        *out = {};
        return out;
    }
    const int32_t p = c->degree;
    const Place at = curvePlace(c, span, u);
    const int32_t i = at.span;
    u = at.u;
    double N[kStride];
    basisValues(i, u, p, c->knots, N);
    double W = 0;
    V3 A;
    for (int32_t k = 0; k <= p; ++k) {
        // Basis function k belongs to control point i - p + k: degree 2 on span 4 uses controls 2,
        // 3 and 4.
        const int32_t q = i - p + k;
        const double nw = N[k] * c->weights[q];
        W += nw;
        A += v3(c->controls[q]) * nw;
    }
    *out = dividedOrNot(A, W);
    return out;
}

POINT3D* Calcul_Tan_Segment_NURBS(const NURBS* c, int32_t span, double u, POINT3D* out) {
    if (!evaluable(c)) {
        *out = {};
        return out;
    }
    const int32_t p = c->degree;
    const Place at = curvePlace(c, span, u);
    const int32_t i = at.span;
    u = at.u;
    double D[2 * kStride];
    // Order 1 fills two rows: D[0..p] holds the basis values and D[kStride..kStride + p] their
    // first derivatives.
    DersBasisFuns(i, u, p, 1, c->knots, D);
    double W = 0, dW = 0;
    for (int32_t k = 0; k <= p; ++k) {
        W += D[k] * c->weights[i - p + k];
        dW += D[kStride + k] * c->weights[i - p + k];
    }
    // A second pass is needed because each term below uses dW, which is complete only after the
    // first loop.
    V3 T;
    for (int32_t k = 0; k <= p; ++k) {
        const int32_t q = i - p + k;
        T += v3(c->controls[q]) * (c->weights[q] * D[kStride + k] - D[k] * dW);
    }
    *out = point(T / W);
    return out;
}

POINT3D* Calcul_Point_Noeud(const NURBS* c, int32_t knot, POINT3D* out) {
    if (!evaluable(c) || knot < 0 || knot >= c->knotCount) {
        *out = {};
        return out;
    }
    // The knot index serves as the span hint. With repeated knots, or at the last ones, that index
    // need not name a usable span; curvePlace settles it.
    return Calcul_Point_Segment_NURBS(c, knot, c->knots[knot], out);
}

// Tensor-product form of the curve sum: rows of the net follow u and entries within a row follow
// v, so (pu + 1)(pv + 1) control points contribute, 16 for a bicubic patch.
POINT3D* Calcul_Point_Patch_NURBS(const Patch_NURBS* s, int32_t spanU, int32_t spanV, double u, double v,
                                  POINT3D* out) {
    if (!evaluable(s)) {
        *out = {};
        return out;
    }
    const int32_t pu = s->degreeU, pv = s->degreeV;
    const Place atU = patchPlace(s->knotsU, spanU, u, pu, s->rowCount);
    const Place atV = patchPlace(s->knotsV, spanV, v, pv, s->rowLength);
    const int32_t i = atU.span, j = atV.span;
    u = atU.u, v = atV.u;
    double Nu[kStride], Nv[kStride];
    basisValues(i, u, pu, s->knotsU, Nu);
    basisValues(j, v, pv, s->knotsV, Nv);
    double W = 0;
    V3 A;
    for (int32_t k = 0; k <= pu; ++k) {
        const int32_t a = i - pu + k;
        const double* w = s->weights[a];
        const POINT3D* P = s->controls[a];
        for (int32_t l = 0; l <= pv; ++l) {
            const int32_t b = j - pv + l;
            const double nw = Nu[k] * Nv[l] * w[b];
            W += nw;
            A += v3(P[b]) * nw;
        }
    }
    *out = dividedOrNot(A, W);
    return out;
}

// The value of kind selects which combination of basis values and derivatives weights the control
// points. The result is cleared first, so a patch that cannot be evaluated or a kind outside 1 to
// 4 returns the origin.
POINT3D* Calcul_Tan_Patch_NURBS(const Patch_NURBS* s, int32_t spanU, int32_t spanV, double u, double v, int32_t kind,
                                POINT3D* out) {
    *out = {};
    if (!evaluable(s) || kind < 1 || kind > 4) return out;
    const int32_t pu = s->degreeU, pv = s->degreeV;
    const Place atU = patchPlace(s->knotsU, spanU, u, pu, s->rowCount);
    const Place atV = patchPlace(s->knotsV, spanV, v, pv, s->rowLength);
    const int32_t i = atU.span, j = atV.span;
    u = atU.u, v = atV.u;
    double Du[2 * kStride], Dv[2 * kStride];
    DersBasisFuns(i, u, pu, 1, s->knotsU, Du);
    DersBasisFuns(j, v, pv, 1, s->knotsV, Dv);
    const double *Nu = Du, *dNu = Du + kStride, *Nv = Dv, *dNv = Dv + kStride;
    // The weight sums are gathered for all kinds in a pass of their own, since the coefficients
    // below need them complete.
    double W = 0, Wu = 0, Wv = 0, Wuv = 0;
    for (int32_t k = 0; k <= pu; ++k) {
        for (int32_t l = 0; l <= pv; ++l) {
            const double w = s->weights[i - pu + k][j - pv + l];
            W += Nu[k] * Nv[l] * w;
            Wu += dNu[k] * Nv[l] * w;
            Wv += Nu[k] * dNv[l] * w;
            Wuv += dNu[k] * dNv[l] * w;
        }
    }
    V3 sum;
    for (int32_t k = 0; k <= pu; ++k) {
        for (int32_t l = 0; l <= pv; ++l) {
            const int32_t a = i - pu + k, b = j - pv + l;
            const double w = s->weights[a][b];
            double coefficient = 0;
            switch (kind) {
                // Kind 1 uses no derivative and repeats the weighted sum of
                // Calcul_Point_Patch_NURBS.
                case 1:
                    coefficient = Nv[l] * Nu[k] * w;
                    break;
                case 2:
                    coefficient = (dNu[k] * w - Nu[k] * Wu) * Nv[l];
                    break;
                case 3:
                    coefficient = (dNv[l] * w - Nv[l] * Wv) * Nu[k];
                    break;
                // Only kind 4 arrives here, as the guard at the top has turned away other values.
                default:
                    coefficient = dNv[l] * dNu[k] * w - Nv[l] * Nu[k] * Wuv;
                    break;
            }
            sum += v3(s->controls[a][b]) * coefficient;
        }
    }
    *out = dividedOrNot(sum, W);
    return out;
}
