// Direct manipulation: the smallest change of the control points (least norm, through the pseudo-inverse) that
// moves curve or patch values at given parameters by given displacements. The systems are as large as the
// control points that the constraints' spans involve, never the whole net; a singular system or a solution that
// is not finite changes nothing.
#include <algorithm>
#include <cmath>

#include "dalvex/linalg.h"
#include "dalvex/surfaces.h"
#include "nurbs/nurbs_internal.h"
#include "nurbs/volume_internal.h"

using namespace dalvex::nurbs;
using dalvex::Scratch;
using dalvex::volumes::directSpan;
using dalvex::volumes::leastNormChange;

namespace {

// DersBasisFuns fills rows of this width: entry i holds the basis value and entry kStride + i its
// first derivative, so tables for two rows need 2 * kStride doubles.
constexpr int32_t kStride = NURBS_BASIS_STRIDE;
// Modify_Pt_Tan_NURBS drops a displacement's share in a control point when its coefficient is
// smaller than this in magnitude.
constexpr double kSmallCoefficient = 0.0001;

/// The rational position and derivative coefficients of the p + 1 control points of a curve span at u.
struct CurveTerms {
    // Entry i of the tables below belongs to control point span - p + i.
    int32_t span = 0;
    double r[kStride] = {}, dr[kStride] = {};
};

// The caller must have checked the curve with evaluable first: degree, knots and weights are used
// here unchecked.
CurveTerms curveTerms(const NURBS* c, double u) {
    CurveTerms t;
    const int32_t p = c->degree;
    t.span = directSpan(c->knots, u, p, c->controlCount);
    double ders[2 * kStride] = {};
    DersBasisFuns(t.span, u, p, 1, c->knots, ders);
    double w = 0, dw = 0;
    for (int32_t i = 0; i <= p; ++i) {
        const double wi = c->weights[t.span - p + i];
        w += wi * ders[i];
        dw += wi * ders[kStride + i];
    }
    // The negated test catches a NaN sum as well as zero; the terms are then left undivided.
    if (!(std::fabs(w) > 0)) w = 1;
    for (int32_t i = 0; i <= p; ++i) {
        const double wi = c->weights[t.span - p + i];
        t.r[i] = wi * ders[i] / w;
        t.dr[i] = (wi * ders[kStride + i] - dw * ders[i]) / w;
    }
    return t;
}

bool isFinitePoint(const POINT3D& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The sum is formed in double and narrowed to float only when stored.
void move(POINT3D& p, const V3& d) {
    p = point(v3(p) + d);
}

/// The curve solver: the constraints' spans give the influenced control points min(s) - p .. max(s); local
/// indices 0 .. limit and p take part.
void solveCurve(NURBS* c, const MODIF_NURBS* constraints, int32_t count, int32_t limit) {
    if (!evaluable(c) || count <= 0) return;
    const int32_t p = c->degree;
    Scratch<CurveTerms> terms(static_cast<size_t>(count));
    // Both bounds start at the opposite extreme, so the first constraint's span replaces low, and
    // high never drops below p.
    int32_t low = c->controlCount, high = p;
    for (int32_t i = 0; i < count; ++i) {
        terms[size_t(i)] = curveTerms(c, constraints[i].u);
        low = std::min(low, terms[size_t(i)].span);
        high = std::max(high, terms[size_t(i)].span);
    }
    if (low > high) return;
    // The block runs from control point low - p to high. With p = 3 and spans 3 and 5 it has 5 - 3
    // + 3 + 1 = 6 columns, for control points 0 to 5.
    const int32_t columns = high - low + p + 1;
    // With p = 3 and limit = 1, indices 0, 1 and 3 pass and 2 is held; a limit of p - 1 or more
    // admits all p + 1 points of a span.
    auto takesPart = [&](int32_t j) { return j <= limit || j == p; };
    // The loop below writes only the entries that take part, so the system relies on the others
    // starting at zero.
    Scratch<double> matrix(size_t(count) * size_t(columns));
    Scratch<POINT3D> displacements(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const CurveTerms& t = terms[size_t(i)];
        double* row = &matrix[size_t(i) * size_t(columns)];
        // Shifts the span's local index to its column: with low = 3 and span 5, j = 0 lands in
        // column 2. Kinds other than MODIF_DERIVATIVE_U are treated as positions.
        for (int32_t j = 0; j <= p; ++j)
            if (takesPart(j)) row[t.span - low + j] = constraints[i].kind == MODIF_DERIVATIVE_U ? t.dr[j] : t.r[j];
        displacements[size_t(i)] = constraints[i].displacement;
    }
    Scratch<POINT3D> change;
    // No control point has been written yet, so a refusal leaves the curve as it was.
    if (!leastNormChange(matrix.data(), columns, count, displacements.data(), change)) return;
    for (int32_t i = 0; i < columns; ++i)
        if (takesPart(i)) move(c->controls[low - p + i], v3(change[size_t(i)]));
}

/// The patch solver: every constraint row lives on the block of control points of the last constraint's spans.
void solvePatch(Patch_NURBS* s, const MODIF_PATCH* constraints, int32_t count) {
    if (!evaluable(s) || count <= 0) return;
    const int32_t pu = s->degreeU, pv = s->degreeV, block = (pu + 1) * (pv + 1);
    // The order of the constraints matters: the last one picks the block of control points that
    // can move.
    const MODIF_PATCH& last = constraints[count - 1];
    const int32_t su = directSpan(s->knotsU, last.u, pu, s->rowCount);
    const int32_t sv = directSpan(s->knotsV, last.v, pv, s->rowLength);
    Scratch<double> matrix(size_t(count) * size_t(block));
    Scratch<POINT3D> displacements(static_cast<size_t>(count));
    for (int32_t r = 0; r < count; ++r) {
        const MODIF_PATCH& m = constraints[r];
        double nu[2 * kStride] = {}, nv[2 * kStride] = {};
        DersBasisFuns(su, m.u, pu, 1, s->knotsU, nu);
        DersBasisFuns(sv, m.v, pv, 1, s->knotsV, nv);
        // Weights, like controls, are indexed by the U row first and the V column second; a and b
        // count from the block's corner.
        auto weight = [&](int32_t a, int32_t b) { return s->weights[su - pu + a][sv - pv + b]; };
        double w = 0, wu = 0, wv = 0, wuv = 0;
        for (int32_t a = 0; a <= pu; ++a)
            for (int32_t b = 0; b <= pv; ++b) {
                const double h = weight(a, b);
                w += h * nu[a] * nv[b];
                wu += h * nu[kStride + a] * nv[b];
                wv += h * nu[a] * nv[kStride + b];
                wuv += h * nu[kStride + a] * nv[kStride + b];
            }
        if (!(std::fabs(w) > 0)) w = 1;
        double* row = &matrix[size_t(r) * size_t(block)];
        for (int32_t a = 0; a <= pu; ++a)
            for (int32_t b = 0; b <= pv; ++b) {
                const double h = weight(a, b), na = nu[a], dna = nu[kStride + a], nb = nv[b], dnb = nv[kStride + b];
                double value = 0;
                switch (m.kind) {
                    // These coefficients sum to 1 after the division by w. With equal weights,
                    // degree 1 both ways and the middle of a span, each of the four is 0.5 * 0.5 =
                    // 0.25.
                    case MODIF_POSITION:
                        value = h * na * nb;
                        break;
                    case MODIF_DERIVATIVE_U:
                        value = nb * (dna * h - wu * na);
                        break;
                    case MODIF_DERIVATIVE_V:
                        value = na * (dnb * h - wv * nb);
                        break;
                    case MODIF_DERIVATIVE_UV:
                        value = dnb * dna * h - wuv * na * nb;
                        break;
                    // An unknown kind leaves its whole row at zero.
                    default:
                        break;
                }
                // The block is flattened row by row: with pv = 3, a = 1 and b = 2 give column 6.
                // The write-back of the change must use the same formula.
                row[a * (pv + 1) + b] = value / w;
            }
        displacements[size_t(r)] = m.displacement;
    }
    Scratch<POINT3D> change;
    if (!leastNormChange(matrix.data(), block, count, displacements.data(), change)) return;
    for (int32_t a = 0; a <= pu; ++a)
        for (int32_t b = 0; b <= pv; ++b) move(s->controls[su - pu + a][sv - pv + b], v3(change[a * (pv + 1) + b]));
}

}  // namespace

namespace dalvex::volumes {

// Multiplies the pseudo-inverse by the displacements, giving one change per column. On false,
// `change` is empty, so callers must test the result before indexing it.
bool leastNormChange(double* matrix, int32_t columns, int32_t rows, const POINT3D* displacements,
                     Scratch<POINT3D>& change) {
    change.clear();
    if (columns <= 0 || rows <= 0) return false;
    double* inverse = PseudoInverse(matrix, columns, rows);
    if (!inverse) return false;
    POINT3D* product = MulMatVec(inverse, columns, rows, displacements);
    // Both results belong to this function: the inverse is freed once multiplied, the product
    // after its copy, whether or not it was accepted.
    Free(inverse);
    // One NaN or infinite coordinate rejects the whole solution, so callers never apply part of
    // it.
    const bool ok = std::all_of(product, product + columns, isFinitePoint);
    if (ok) change.assign(product, product + columns);
    Free(product);
    return ok;
}

}  // namespace dalvex::volumes

extern "C" {

// `out` is zeroed first, so a curve that fails evaluable yields the zero vector.
POINT3D* Tangente_NURBS(POINT3D* out, const NURBS* curve, double u) {
    *out = {};
    if (!evaluable(curve)) return out;
    return Calcul_Tan_Segment_NURBS(curve, Indice_Segment(curve->knots, u, curve->degree, curve->controlCount), u, out);
}

// Solves the two-constraint case in closed form instead of through leastNormChange: g, h and k are
// the dot products of the position and derivative rows, and the 2 x 2 system they form is inverted
// directly.
void Modify_Pt_Tan_NURBS(NURBS* c, double u, const POINT3D* dq, const POINT3D* dt) {
    if (!evaluable(c)) return;
    const CurveTerms t = curveTerms(c, u);
    const int32_t p = c->degree;
    double g = 0, h = 0, k = 0;
    for (int32_t i = 0; i <= p; ++i) {
        g += t.r[i] * t.r[i];
        h += t.r[i] * t.dr[i];
        k += t.dr[i] * t.dr[i];
    }
    // Dependent position and derivative rows (a straight degree-1 span, say) have no solution: nothing moves.
    const double det = k * g - h * h;
    // Written as a negation so that a NaN determinant is refused too.
    if (!(std::fabs(det) > 1e-12)) return;
    // New positions are gathered here and copied only after all of them prove finite; writing in
    // place could leave the span half moved.
    POINT3D moved[kStride];
    for (int32_t i = 0; i <= p; ++i) {
        // a is the share of dq and b that of dt. For degree 2 with unit weights at the start of a
        // span 0 to 1, r = (1, 0, 0) and dr = (-2, 2, 0) give g = 1, h = -2, k = 8, det = 4: the
        // first point moves by dq, the second by dq + dt / 2, the third stays.
        const double a = (t.r[i] * k - t.dr[i] * h) / det, b = (t.dr[i] * g - t.r[i] * h) / det;
        V3 change;
        if (std::fabs(a) >= kSmallCoefficient) change += v3(*dq) * a;
        if (std::fabs(b) >= kSmallCoefficient) change += v3(*dt) * b;
        moved[i] = point(v3(c->controls[t.span - p + i]) + change);
        if (!isFinitePoint(moved[i])) return;
    }
    std::copy(moved, moved + p + 1, c->controls + t.span - p);
}

// Asks for the same displacement at every parameter; solveCurve checks the curve itself and
// applies `limit`.
void Modify_Pts_NURBS(NURBS* c, const double* parameters, int32_t count, const POINT3D* displacement, int32_t limit) {
    if (!parameters || !displacement || count <= 0) return;
    Scratch<MODIF_NURBS> constraints(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) constraints[size_t(i)] = {MODIF_POSITION, parameters[i], *displacement};
    solveCurve(c, constraints.data(), count, limit);
}

// `pairs` holds 2 * count doubles, u and v alternating. Since solvePatch takes its block from the
// last constraint, the last pair decides which control points move.
void Modify_Pts_Patch_NURBS(Patch_NURBS* s, const double* pairs, int32_t count, const POINT3D* displacement,
                            int32_t /*unused*/) {
    if (!pairs || !displacement || count <= 0) return;
    Scratch<MODIF_PATCH> constraints(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        constraints[size_t(i)] = {MODIF_POSITION, pairs[2 * i], pairs[2 * i + 1], 0, *displacement};
    solvePatch(s, constraints.data(), count);
}

void Modify_Pt_Tan_Patch_NURBS(Patch_NURBS* s, const double* pair, int32_t /*unused1*/, const POINT3D* dq,
                               const POINT3D* dt, int32_t /*unused2*/) {
    if (!pair || !dq || !dt) return;
    // All three rows share one (u, v), hence one block, and dt is the change asked of both the U
    // and the V derivative.
    const MODIF_PATCH constraints[3] = {{MODIF_POSITION, pair[0], pair[1], 0, *dq},
                                        {MODIF_DERIVATIVE_U, pair[0], pair[1], 0, *dt},
                                        {MODIF_DERIVATIVE_V, pair[0], pair[1], 0, *dt}};
    solvePatch(s, constraints, 3);
}

}  // extern "C"
