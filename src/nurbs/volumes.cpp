// Trivariate rational B-spline volumes: evaluation, construction over a box or from points, sampling, and the
// least-norm move of a volume point.
#include <algorithm>
#include <cmath>
#include <utility>

#include "dalvex/linalg.h"
#include "nurbs/nurbs_internal.h"
#include "nurbs/volume_internal.h"

using namespace dalvex::nurbs;

namespace dalvex::volumes {
namespace {

// Threshold with two uses: the smallest magnitude of a weight sum that is divided by, and the
// distance within which directSpan treats a parameter as lying on the next knot. Changing it
// shifts both behaviours.
constexpr double kDenominator = 0.001;
constexpr int32_t kStride = NURBS_BASIS_STRIDE;

/// Basis values and first derivatives of the three directions at one parameter triple.
struct Basis3 {
    // All three arrays are indexed by direction: 0 for u, 1 for v, 2 for w. The span stored is the
    // one the basis was really computed in, which overBlock relies on to find the matching control
    // points.
    int32_t span[3];
    int32_t degree[3];
    // Each direction holds two rows laid end to end: the values at 0 .. degree and the first
    // derivatives from kStride on. This is the layout DersBasisFuns fills when asked for
    // derivative order 1.
    double ders[3][2 * kStride];
    double n(int32_t d, int32_t a) const { return ders[d][a]; }
    double dn(int32_t d, int32_t a) const { return ders[d][kStride + a]; }
};

Basis3 basisAt(const PATCH3& b, int32_t i, int32_t j, int32_t k, double u, double v, double w) {
    Basis3 r{};
    const double* knots[3] = {b.knotsU, b.knotsV, b.knotsW};
    const int32_t counts[3] = {b.countU, b.countV, b.countW};
    const int32_t spans[3] = {i, j, k};
    double t[3] = {u, v, w};
    r.degree[0] = b.degreeU;
    r.degree[1] = b.degreeV;
    r.degree[2] = b.degreeW;
    for (int32_t d = 0; d < 3; ++d) {
        // The order matters: the adjusted parameter decides the span, and both go into the basis
        // functions. Using the raw t in either later call could pair basis values with the wrong
        // control points.
        t[d] = inRange(knots[d], t[d], r.degree[d], counts[d]);
        r.span[d] = evaluationSpan(knots[d], spans[d], t[d], r.degree[d], counts[d]);
        DersBasisFuns(r.span[d], t[d], r.degree[d], 1, knots[d], r.ders[d]);
    }
    return r;
}

/// Calls visit(control point, a, b, c) over the control points that influence the spans of the basis.
template <class Visit>
void overBlock(const PATCH3& b, const Basis3& r, Visit&& visit) {
    // The block along a direction starts at span - degree, so degree 2 in span 4 visits control
    // points 2, 3 and 4. The order, with c fastest, is a contract: coefficients, Calcul_Tan_PATCH3
    // and DirectMove_PATCH3 match a running counter to it. The const on the volume does not reach
    // the control points, so a visitor may take them by non-const reference and change them.
    for (int32_t a = 0; a <= r.degree[0]; ++a)
        for (int32_t bb = 0; bb <= r.degree[1]; ++bb)
            for (int32_t c = 0; c <= r.degree[2]; ++c)
                visit(
                    b.controls[r.span[0] - r.degree[0] + a][r.span[1] - r.degree[1] + bb][r.span[2] - r.degree[2] + c],
                    a, bb, c);
}

/// The coefficients of the control points of the block for a value of the given kind: the point (1) or a
/// derivative along u, v, w (2, 3, 4) in the system's rational form, each divided by the weight sum; written
/// in block order (a, b, c) into out. False when the weight sum is below 0.001 in magnitude.
bool coefficients(const PATCH3& b, const Basis3& r, int32_t kind, double* out) {
    // Two passes are needed, because each coefficient depends on the weight sum and its
    // derivatives over the whole block. With unit weights the sum is 1 and du, dv, dw are 0 up to
    // rounding, so a derivative coefficient reduces to a product of basis values with one of them
    // differentiated.
    double sum = 0, du = 0, dv = 0, dw = 0;
    overBlock(b, r, [&](const POINT4D& p, int32_t a, int32_t bb, int32_t c) {
        const double h = p.t;
        sum += r.n(0, a) * r.n(1, bb) * r.n(2, c) * h;
        du += r.dn(0, a) * r.n(1, bb) * r.n(2, c) * h;
        dv += r.n(0, a) * r.dn(1, bb) * r.n(2, c) * h;
        dw += r.n(0, a) * r.n(1, bb) * r.dn(2, c) * h;
    });
    const bool divisible = std::fabs(sum) >= kDenominator;
    int32_t e = 0;
    overBlock(b, r, [&](const POINT4D& p, int32_t a, int32_t bb, int32_t c) {
        const double h = p.t, nu = r.n(0, a), nv = r.n(1, bb), nw = r.n(2, c);
        double value = 0;
        switch (kind) {
            case MODIF_POSITION:
                value = h * nu * nv * nw;
                break;
            case MODIF_DERIVATIVE_U:
                value = nv * nw * (h * r.dn(0, a) - nu * du);
                break;
            case MODIF_DERIVATIVE_V:
                value = nw * nu * (h * r.dn(1, bb) - nv * dv);
                break;
            // Despite its name, this kind selects the derivative along w here, the third parameter
            // of a volume.
            case MODIF_DERIVATIVE_UV:
                value = nu * nv * (h * r.dn(2, c) - nw * dw);
                break;
            default:
                break;
        }
        // Below the threshold the row is still filled, with undivided values. Calcul_Tan_PATCH3
        // drops it on the false return, while DirectMove_PATCH3 uses the row either way.
        out[e++] = divisible ? value / sum : value;
    });
    return divisible;
}

// Number of control points overBlock visits, and so the length of one coefficient row: degrees 2,
// 2 and 1 give 3 * 3 * 2 = 18.
int32_t blockSize(const PATCH3& b) {
    return (b.degreeU + 1) * (b.degreeV + 1) * (b.degreeW + 1);
}

}  // namespace

int32_t directSpan(const double* U, int32_t knotCount, double t, int32_t p, int32_t n) {
    // Suppose degree 2, 5 control points, knots 0 0 0 1 2 3 3 3 and t = 0.9995, with the search
    // returning span 2. Knot 3 is 0.0005 away, so s becomes 3; knot 4 is too far, so it stops
    // there. Repeated knots are passed in the same loop.
    int32_t s = Indice_Segment(U, t, p, n);
    while (s < n - 1 && s + 1 < knotCount - 1 && std::fabs(U[s + 1] - t) < kDenominator) ++s;
    return s;
}

bool evaluable(const PATCH3* b) {
    // A count above the degree ensures at least one span and a full block of degree + 1 control
    // points in each direction.
    return b && validDegree(b->degreeU) && validDegree(b->degreeV) && validDegree(b->degreeW) &&
           b->countU > b->degreeU && b->countV > b->degreeV && b->countW > b->degreeW && b->knotsU && b->knotsV &&
           b->knotsW && b->controls;
}

PATCH3* New_PATCH3(int32_t pu, int32_t pv, int32_t pw, int32_t nu, int32_t nv, int32_t nw) {
    if (!validDegree(pu) || !validDegree(pv) || !validDegree(pw) || nu <= pu || nv <= pv || nw <= pw) return nullptr;
    // The knot counts follow from count + degree + 1. The arrays start as null and are attached
    // below; the caller owns the result and releases it with Free_PATCH3.
    auto* b = newArray<PATCH3>(1);
    *b = {pu, pv, pw, nu, nv, nw, nu + pu + 1, nv + pv + 1, nw + pw + 1, nullptr, nullptr, nullptr, nullptr};
    b->knotsU = Noeuds_Quasi_Uniformes(pu, nu);
    b->knotsV = Noeuds_Quasi_Uniformes(pv, nv);
    b->knotsW = Noeuds_Quasi_Uniformes(pw, nw);
    b->controls = newArray<POINT4D**>(nu);
    for (int32_t i = 0; i < nu; ++i) {
        b->controls[i] = newArray<POINT4D*>(nv);
        for (int32_t j = 0; j < nv; ++j) b->controls[i][j] = newArray<POINT4D>(nw);
    }
    return b;
}

void Free_PATCH3(PATCH3* b) {
    if (!b) return;
    if (b->controls) {
        // Inner arrays go before the arrays that point to them. The loops use countU and countV,
        // so these must still be the counts the lattice was allocated with.
        for (int32_t i = 0; i < b->countU; ++i) {
            if (!b->controls[i]) continue;
            for (int32_t j = 0; j < b->countV; ++j) Free(b->controls[i][j]);
            Free(b->controls[i]);
        }
        Free(b->controls);
    }
    Free(b->knotsU);
    Free(b->knotsV);
    Free(b->knotsW);
    Free(b);
}

PATCH3* Grid_PATCH3(const BOX* box, int32_t pu, int32_t pv, int32_t pw, int32_t nu, int32_t nv, int32_t nw) {
    PATCH3* b = New_PATCH3(pu, pv, pw, nu, nv, nw);
    if (!b) return nullptr;
    // Evenly spaced from the minimum to the maximum; a single control point along a direction stands at the
    // middle of the box there (there is no spacing to divide by).
    const auto axis = [](double lo, double hi, int32_t n) {
        // Returns the start and the step: 5 control points from 0 to 10 give 0 and 2.5.
        return n > 1 ? std::pair{lo, (hi - lo) / (n - 1)} : std::pair{0.5 * (lo + hi), 0.0};
    };
    const auto [x0, dx] = axis(box->xmin, box->xmax, nu);
    const auto [y0, dy] = axis(box->ymin, box->ymax, nv);
    const auto [z0, dz] = axis(box->zmin, box->zmax, nw);
    for (int32_t i = 0; i < nu; ++i)
        for (int32_t j = 0; j < nv; ++j)
            for (int32_t k = 0; k < nw; ++k)
                b->controls[i][j][k] = {float(x0 + i * dx), float(y0 + j * dy), float(z0 + k * dz), 1.0f};
    return b;
}

PATCH3* Points_PATCH3(const POINT3D* points, int32_t count, int32_t pu, int32_t pv, int32_t pw, int32_t nu, int32_t nv,
                      int32_t nw) {
    PATCH3* b = New_PATCH3(pu, pv, pw, nu, nv, nw);
    if (!b) return nullptr;
    // With nv = 3 and nw = 4 a plane holds 12 points, so point 17 goes to i = 1, j = 5 / 4 = 1, k
    // = 1. Points beyond the lattice are ignored, and a count of zero or less copies nothing.
    const int32_t plane = nv * nw, taken = std::min(count, nu * plane);
    for (int32_t n = 0; n < taken; ++n) {
        POINT4D& c = b->controls[n / plane][(n % plane) / nw][n % nw];
        POINT3D_To_POINT4D(&points[n], &c);
        c.t = 1.0f;
    }
    return b;
}

void sampleAxis(const double* U, int32_t p, int32_t n, int32_t steps, Axis& axis) {
    steps = std::max(steps, 1);
    // With 4 steps, degree 2 and 5 control points there are 3 spans and 13 samples. A span of zero
    // length still gets its samples, all at one parameter, so the total depends only on the steps,
    // degree and count.
    const int32_t total = steps * (n - p) + 1;
    axis.t.resize(size_t(total));
    axis.span.resize(size_t(total));
    for (int32_t q = 0; q < total; ++q) {
        // Continuing that example, q = 5 falls in span 3 at fraction 0.25. The final q = 12 would
        // give span 5, so it is held at span 4 and takes fraction 1, which lands on the end knot
        // U[5].
        const int32_t s = std::min(p + q / steps, n - 1);
        const double fraction = q == total - 1 ? 1.0 : double(q % steps) / steps;
        const double t = U[s] + fraction * (U[s + 1] - U[s]);
        axis.t[size_t(q)] = t;
        axis.span[size_t(q)] = evaluationSpan(U, s, t, p, n);
    }
}

void Sample_PATCH3(const PATCH3* b, int32_t a, int32_t bs, int32_t c, VolumeSamples& out) {
    // The output is emptied first, so a volume that cannot be evaluated leaves no points and zero
    // counts rather than an earlier result.
    out.points.clear();
    out.na = out.nb = out.nc = 0;
    if (!evaluable(b)) return;
    Axis x, y, z;
    sampleAxis(b->knotsU, b->degreeU, b->countU, a, x);
    sampleAxis(b->knotsV, b->degreeV, b->countV, bs, y);
    sampleAxis(b->knotsW, b->degreeW, b->countW, c, z);
    out.na = int32_t(x.t.size());
    out.nb = int32_t(y.t.size());
    out.nc = int32_t(z.t.size());
    out.points.resize(size_t(out.na) * out.nb * out.nc);
    // The running index advances with k fastest, which is the order VolumeSamples::at reads.
    size_t e = 0;
    for (int32_t i = 0; i < out.na; ++i)
        for (int32_t j = 0; j < out.nb; ++j)
            for (int32_t k = 0; k < out.nc; ++k)
                Calcul_Point_PATCH3(&out.points[e++], b, x.span[size_t(i)], y.span[size_t(j)], z.span[size_t(k)],
                                    x.t[size_t(i)], y.t[size_t(j)], z.t[size_t(k)]);
}

void pointAndTangents(const PATCH3& b, double u, double v, double w, double out[4][3]) {
    const Basis3 r = basisAt(b, -1, -1, -1, u, v, w);
    // Sums of the homogeneous point and of its three partial derivatives, then the quotient rule.
    double S[4][3] = {}, W[4] = {};
    overBlock(b, r, [&](const POINT4D& p, int32_t a, int32_t bb, int32_t c) {
        const double n0 = r.n(0, a), n1 = r.n(1, bb), n2 = r.n(2, c);
        const double f[4] = {n0 * n1 * n2 * p.t, r.dn(0, a) * n1 * n2 * p.t, n0 * r.dn(1, bb) * n2 * p.t,
                             n0 * n1 * r.dn(2, c) * p.t};
        for (int32_t q = 0; q < 4; ++q) {
            // Control points are stored unweighted, so the weight enters through f. Row 0 collects
            // the point, rows 1 to 3 its derivatives along u, v and w.
            S[q][0] += f[q] * p.x, S[q][1] += f[q] * p.y, S[q][2] += f[q] * p.z;
            W[q] += f[q];
        }
    });
    // Only a weight sum of exactly zero is replaced here; small sums are still divided by, unlike
    // in Calcul_Point_PATCH3.
    const double W0 = std::fabs(W[0]) > 0 ? W[0] : 1;
    for (int32_t e = 0; e < 3; ++e) out[0][e] = S[0][e] / W0;
    // Needs out[0] complete, since each derivative is (S' - P * W') / W with P the point already
    // divided.
    for (int32_t q = 1; q < 4; ++q)
        for (int32_t e = 0; e < 3; ++e) out[q][e] = (S[q][e] - out[0][e] * W[q]) / W0;
}

bool DirectMove_PATCH3(PATCH3* b, const MODIF_PATCH* constraints, int32_t count) {
    if (!evaluable(b) || !constraints || count <= 0) return false;
    const MODIF_PATCH& last = constraints[count - 1];
    // One span triple serves every constraint, because all rows of the system must refer to the
    // same block of unknowns.
    const int32_t si = directSpan(b->knotsU, b->knotCountU, last.u, b->degreeU, b->countU);
    const int32_t sj = directSpan(b->knotsV, b->knotCountV, last.v, b->degreeV, b->countV);
    const int32_t sk = directSpan(b->knotsW, b->knotCountW, last.w, b->degreeW, b->countW);
    const int32_t e = blockSize(*b);
    Scratch<double> rows(size_t(count) * e);
    Scratch<POINT3D> displacements(static_cast<size_t>(count));
    Basis3 basis{};
    for (int32_t r = 0; r < count; ++r) {
        const MODIF_PATCH& m = constraints[r];
        basis = basisAt(*b, si, sj, sk, m.u, m.v, m.w);
        coefficients(*b, basis, m.kind, &rows[size_t(r) * e]);
        displacements[size_t(r)] = m.displacement;
    }
    Scratch<POINT3D> change;
    // The control points have not been touched yet, so a failed solve leaves the volume as it was.
    if (!leastNormChange(rows.data(), e, count, displacements.data(), change)) return false;
    size_t q = 0;
    // Here basis is the one left by the last constraint. The changes come back in block order, and
    // the weights stay as they are.
    overBlock(*b, basis, [&](POINT4D& p, int32_t, int32_t, int32_t) {
        p.x += change[q].x;
        p.y += change[q].y;
        p.z += change[q].z;
        ++q;
    });
    return true;
}

}  // namespace dalvex::volumes

using namespace dalvex::volumes;

extern "C" {

POINT3D* Calcul_Point_PATCH3(POINT3D* out, const PATCH3* volume, int32_t i, int32_t j, int32_t k, double u, double v,
                             double w) {
    *out = {};
    if (!evaluable(volume)) return out;
    const Basis3 r = basisAt(*volume, i, j, k, u, v, w);
    V3 sum;
    double weight = 0;
    overBlock(*volume, r, [&](const POINT4D& p, int32_t a, int32_t b, int32_t c) {
        const double f = r.n(0, a) * r.n(1, b) * r.n(2, c) * p.t;
        sum += V3{p.x, p.y, p.z} * f;
        // A weight sum under 0.001 in magnitude returns the weighted sum undivided, not the
        // origin.
        weight += f;
    });
    *out = point(std::fabs(weight) >= kDenominator ? sum / weight : sum);
    return out;
}

POINT3D* Calcul_Tan_PATCH3(POINT3D* out, const PATCH3* volume, int32_t i, int32_t j, int32_t k, double u, double v,
                           double w, int32_t kind) {
    *out = {};
    if (!evaluable(volume) || kind < MODIF_POSITION || kind > MODIF_DERIVATIVE_UV) return out;
    const Basis3 r = basisAt(*volume, i, j, k, u, v, w);
    // Sized for the highest degree in all three directions; the evaluable test above keeps the
    // block within it.
    double coefficient[(NURBS_MAX_DEGREE + 1) * (NURBS_MAX_DEGREE + 1) * (NURBS_MAX_DEGREE + 1)];
    if (!coefficients(*volume, r, kind, coefficient)) return out;
    V3 sum;
    int32_t e = 0;
    // Same visiting order as in coefficients, so e pairs each control point with its own factor.
    // Kind MODIF_POSITION gives the point itself; a weight sum too small to divide by has already
    // returned the origin.
    overBlock(*volume, r, [&](const POINT4D& p, int32_t, int32_t, int32_t) {
        sum += V3{p.x, p.y, p.z} * coefficient[e++];
    });
    *out = point(sum);
    return out;
}

}  // extern "C"
