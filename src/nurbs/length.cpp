// Curve length by Gauss-Legendre quadrature of the speed |C'(u)|, span by span, each piece halved until its
// estimate and the sum of its halves agree; and parameters placed at given arc lengths.
#include <algorithm>

#include "nurbs/nurbs_internal.h"

using namespace dalvex::nurbs;

namespace {

constexpr int32_t kStride = NURBS_BASIS_STRIDE;
/// A piece is halved at most this often: 2^20 pieces of a span are far below what doubles resolve.
constexpr int32_t kDeepest = 20;

/// Speed |C'(u)| of the rational curve on span i, from the quotient rule (A' W - A W') / W^2 of the homogeneous
/// sums A and W.
double speed(const NURBS* c, int32_t i, double u) {
    const int32_t p = c->degree;
    double D[2 * kStride];
    DersBasisFuns(i, u, p, 1, c->knots, D);
    double W = 0, dW = 0;
    V3 A, dA;
    for (int32_t k = 0; k <= p; ++k) {
        const int32_t q = i - p + k;
        const double w = c->weights[q];
        const V3 P = v3(c->controls[q]);
        W += D[k] * w;
        dW += D[kStride + k] * w;
        A += P * (D[k] * w);
        dA += P * (D[kStride + k] * w);
    }
    if (W == 0) return 0;
    return length(dA * W - A * dW) / (W * W);
}

/// Seven-point Gauss-Legendre rule on [a, b] of span i.
double gauss(const NURBS* c, int32_t i, double a, double b) {
    static constexpr double kNodes[7] = {0.0,
                                         0.4058451513773971669066064,
                                         -0.4058451513773971669066064,
                                         0.7415311855993944398638648,
                                         -0.7415311855993944398638648,
                                         0.9491079123427585245261897,
                                         -0.9491079123427585245261897};
    static constexpr double kWeights[7] = {0.4179591836734693877551020, 0.3818300505051189449503698,
                                           0.3818300505051189449503698, 0.2797053914892766679014678,
                                           0.2797053914892766679014678, 0.1294849661688696932706114,
                                           0.1294849661688696932706114};
    const double half = (b - a) / 2, mid = (a + b) / 2;
    double sum = 0;
    for (int32_t k = 0; k < 7; ++k) sum += kWeights[k] * speed(c, i, mid + half * kNodes[k]);
    return sum * half;
}

/// Length of [a, b] within span i to within `tolerance`: the piece is halved until its estimate and the sum of
/// its halves agree, the tolerance shared between the halves.
double pieceLength(const NURBS* c, int32_t i, double a, double b, double whole, double tolerance, int32_t depth) {
    const double mid = (a + b) / 2;
    const double left = gauss(c, i, a, mid), right = gauss(c, i, mid, b);
    const double halves = left + right;
    if (depth >= kDeepest || std::fabs(halves - whole) <= tolerance || !(mid > a && mid < b)) return halves;
    return pieceLength(c, i, a, mid, left, tolerance / 2, depth + 1) +
           pieceLength(c, i, mid, b, right, tolerance / 2, depth + 1);
}

/// The length of one span, or of part of it, with its share of the tolerance.
double spanLength(const NURBS* c, int32_t i, double a, double b, double tolerance) {
    if (!(b > a)) return 0;
    // A tolerance finer than the doubles can resolve would only deepen the halving.
    const double whole = gauss(c, i, a, b);
    return pieceLength(c, i, a, b, whole, std::max(tolerance, 1e-14 * std::fabs(whole)), 0);
}

/// Whole-span lengths, measured once: the placement of parameters along a curve measures the same spans again at
/// every bisection step. A length below 0 is not measured yet.
class SpanLengths {
  public:
    explicit SpanLengths(const NURBS* c) : first_(c->degree), values_(c->controlCount - c->degree) {
        for (int32_t k = 0; k < values_.size(); ++k) values_[k] = -1;
    }
    double& at(int32_t span) { return values_[span - first_]; }

  private:
    int32_t first_;
    Work<double> values_;
};

/// Length between u0 and u1 (u0 <= u1) within the tolerance; the tolerance is shared among the spans in
/// proportion to their parameter widths.
double lengthBetween(const NURBS* c, double u0, double u1, double tolerance, SpanLengths* cache = nullptr) {
    if (!evaluable(c)) return 0;
    const int32_t p = c->degree, n = c->controlCount;
    const double* U = c->knots;
    u0 = inRange(U, u0, p, n);
    u1 = inRange(U, u1, p, n);
    if (!(u1 > u0)) return 0;
    const double perParameter = std::max(tolerance, 0.0) / (u1 - u0);
    const int32_t s0 = evaluationSpan(U, -1, u0, p, n), s1 = evaluationSpan(U, -1, u1, p, n);
    double total = 0;
    for (int32_t i = s0; i <= s1; ++i) {
        const double a = std::max(u0, U[i]), b = std::min(u1, U[i + 1]);
        if (!(b > a)) continue;
        const bool whole = a == U[i] && b == U[i + 1];
        double* known = cache && whole ? &cache->at(i) : nullptr;
        if (known && *known >= 0) {
            total += *known;
            continue;
        }
        const double measured = spanLength(c, i, a, b, perParameter * (b - a));
        if (known) *known = measured;
        total += measured;
    }
    return total;
}

/// Bisection on the end parameter until the length from u0 meets L within the tolerance, or the interval stops
/// shrinking (an unreachable length, or a tolerance finer than the measure can resolve).
double arcLengthParam(const NURBS* c, double u0, double L, double tolerance, SpanLengths& cache) {
    const double end = c->knots[c->controlCount];
    double low = u0, high = end, candidate = end;
    // The measure is made finer than the placement, so that its error does not decide the bisection.
    const double measureTolerance = tolerance > 0 ? tolerance / 10 : 0;
    for (;;) {
        const double measured = lengthBetween(c, u0, candidate, measureTolerance, &cache);
        if (std::fabs(measured - L) < tolerance) return candidate;
        if (measured > L)
            high = candidate;
        else
            low = candidate;
        const double next = (low + high) / 2;
        if (next == candidate || high - low <= 1e-12 * (1 + std::fabs(end))) return candidate;
        candidate = next;
    }
}

}  // namespace

double CurveLength(NURBS* c, double tolerance) {
    if (!evaluable(c)) return 0;
    return lengthBetween(c, c->knots[c->degree], c->knots[c->controlCount], tolerance);
}

double* ArcLengthCurvePts(NURBS* c, const double* lengths, int32_t count, double tolerance) {
    if (count < 1) return nullptr;
    double* params = newArray<double>(count + 1);
    if (!evaluable(c)) return params;
    const int32_t p = c->degree, n = c->controlCount;
    params[0] = c->knots[p];
    SpanLengths cache(c);
    for (int32_t k = 1; k < count; ++k) params[k] = arcLengthParam(c, params[k - 1], lengths[k - 1], tolerance, cache);
    params[count] = c->knots[n];
    return params;
}
