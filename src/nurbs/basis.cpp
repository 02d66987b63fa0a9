// B-spline basis functions: the p + 1 non-zero functions at a parameter, their derivatives, and one function by
// the Cox-de Boor recursion. The triangular schemes are those of Piegl and Tiller (The NURBS Book, A2.2, A2.3).
#include <algorithm>

#include "nurbs/nurbs_internal.h"

using namespace dalvex::nurbs;

namespace {

constexpr int32_t kStride = NURBS_BASIS_STRIDE;

/// A2.2. `guarded`: a denominator below 0.001 contributes its own value instead of a quotient (the exported
/// rule); otherwise only an exact zero is skipped, so very short spans still sum to one.
void triangle(int32_t i, double u, int32_t p, const double* U, double* N, bool guarded) {
    double left[kStride], right[kStride];
    N[0] = 1.0;
    for (int32_t j = 1; j <= p; ++j) {
        left[j] = u - U[i + 1 - j];
        right[j] = U[i + j] - u;
        double saved = 0.0;
        for (int32_t r = 0; r < j; ++r) {
            const double den = right[r + 1] + left[j - r];
            double temp;
            if (guarded)
                temp = std::fabs(den) >= kKnot ? N[r] / den : den;
            else
                temp = den != 0.0 ? N[r] / den : 0.0;
            N[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        N[j] = saved;
    }
}

}  // namespace

namespace dalvex::nurbs {

void basisValues(int32_t span, double u, int32_t degree, const double* knots, double* values) {
    triangle(span, u, degree, knots, values, false);
}

}  // namespace dalvex::nurbs

void BasisFuns(int32_t span, double u, int32_t degree, const double* knots, double* values) {
    if (!validDegree(degree)) return;
    triangle(span, u, degree, knots, values, true);
}

void DersBasisFuns(int32_t span, double u, int32_t p, int32_t order, const double* U, double* ders) {
    if (!validDegree(p) || order < 0 || order > kMaxDegree) return;
    const int32_t i = span;
    double ndu[kStride][kStride], a[2][kStride], left[kStride], right[kStride];
    ndu[0][0] = 1.0;
    for (int32_t j = 1; j <= p; ++j) {
        left[j] = u - U[i + 1 - j];
        right[j] = U[i + j] - u;
        double saved = 0.0;
        for (int32_t r = 0; r < j; ++r) {
            ndu[j][r] = right[r + 1] + left[j - r];
            const double temp = ndu[r][j - 1] / ndu[j][r];
            ndu[r][j] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        ndu[j][j] = saved;
    }
    for (int32_t k = 0; k <= order; ++k)
        for (int32_t j = 0; j <= p; ++j) ders[kStride * k + j] = 0.0;
    for (int32_t j = 0; j <= p; ++j) ders[j] = ndu[j][p];
    const int32_t top = std::min(order, p);  // derivatives above the degree vanish
    for (int32_t r = 0; r <= p; ++r) {
        int32_t s1 = 0, s2 = 1;
        a[0][0] = 1.0;
        for (int32_t k = 1; k <= top; ++k) {
            double d = 0.0;
            const int32_t rk = r - k, pk = p - k;
            if (r >= k) {
                a[s2][0] = a[s1][0] / ndu[pk + 1][rk];
                d = a[s2][0] * ndu[rk][pk];
            }
            const int32_t j1 = rk >= -1 ? 1 : -rk;
            const int32_t j2 = r - 1 <= pk ? k - 1 : p - r;
            for (int32_t j = j1; j <= j2; ++j) {
                a[s2][j] = (a[s1][j] - a[s1][j - 1]) / ndu[pk + 1][rk + j];
                d += a[s2][j] * ndu[rk + j][pk];
            }
            if (r <= pk) {
                a[s2][k] = -a[s1][k - 1] / ndu[pk + 1][r];
                d += a[s2][k] * ndu[r][pk];
            }
            ders[kStride * k + r] = d;
            std::swap(s1, s2);
        }
    }
    double factor = p;
    for (int32_t k = 1; k <= top; ++k) {
        for (int32_t j = 0; j <= p; ++j) ders[kStride * k + j] *= factor;
        factor *= p - k;
    }
}

double B(int32_t index, int32_t degree, double u, const double* U) {
    if (!validDegree(degree)) return 0.0;
    const int32_t i = index, p = degree;
    // The function closes at the end of a clamped vector: the last one is 1 at the last knot.
    if (p >= 1 && U[i] < u && u == U[i + 1] && u == U[i + p + 1]) return 1.0;
    // Triangular table of N(i + k, q), raised from degree 0 to p; a knot difference below 0.001 is a zero term.
    double N[kStride + 1];
    for (int32_t k = 0; k <= p; ++k) N[k] = (U[i + k] <= u && u < U[i + k + 1]) ? 1.0 : 0.0;
    for (int32_t q = 1; q <= p; ++q) {
        for (int32_t k = 0; k + q <= p; ++k) {
            const int32_t j = i + k;
            double value = 0.0;
            const double d1 = U[j + q] - U[j], d2 = U[j + q + 1] - U[j + 1];
            if (std::fabs(d1) >= kKnot) value = N[k] * (u - U[j]) / d1;
            if (std::fabs(d2) >= kKnot) value += N[k + 1] * (U[j + q + 1] - u) / d2;
            N[k] = value;
        }
    }
    return N[0];
}
