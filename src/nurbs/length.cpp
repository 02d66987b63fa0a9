// Curve length by refined polylines, and parameters placed at given arc lengths.
#include <algorithm>

#include "nurbs/nurbs_internal.h"
#include "nurbs/sampling.h"

using namespace dalvex::nurbs;

namespace {

double polylineLength(const TAB& t) {
    double total = 0;
    for (int32_t k = 1; k < t.count; ++k) {
        const POINT4D &a = t.samples[k - 1], &b = t.samples[k];
        total += length(V3{double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z});
    }
    return total;
}

/// The polyline of N steps per span is refined until two successive lengths agree within the tolerance. The
/// first few polylines of a closed or symmetric span can agree by accident (a one-span loop measures 0 twice), so
/// at least four are compared.
double lengthBetween(NURBS* c, double u0, int32_t s0, double u1, int32_t s1, double tolerance) {
    constexpr int32_t kFewestPasses = 4, kMostSteps = 99;
    TAB t;
    Init_TAB(&t);
    double previous = 0, current = 0;
    for (int32_t steps = 1; steps <= kMostSteps; ++steps) {
        t.count = 0;
        {
            TableWriter out(&t);
            sampleBetween(c, u0, s0, u1, s1, steps, out);
        }
        current = polylineLength(t);
        if (steps >= kFewestPasses && std::fabs(current - previous) < tolerance) break;
        previous = current;
    }
    Free_Tab_TAB(&t);
    return current;
}

/// Bisection on the end parameter until the length from u0 meets L within the tolerance, or the interval stops
/// shrinking (an unreachable length, or a tolerance finer than the measure can resolve).
double arcLengthParam(NURBS* c, double u0, int32_t s0, double L, double tolerance) {
    const int32_t p = c->degree, n = c->controlCount;
    const double end = c->knots[n];
    double low = u0, high = end, candidate = end;
    for (;;) {
        const double measured = lengthBetween(c, u0, s0, candidate, spanOf(c->knots, candidate, p, n), tolerance);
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
    const int32_t p = c->degree, n = c->controlCount;
    return lengthBetween(c, c->knots[p], p, c->knots[n], n - 1, tolerance);
}

double* ArcLengthCurvePts(NURBS* c, const double* lengths, int32_t count, double tolerance) {
    if (count < 1) return nullptr;
    double* params = newArray<double>(count + 1);
    if (!evaluable(c)) return params;
    const int32_t p = c->degree, n = c->controlCount;
    params[0] = c->knots[p];
    for (int32_t k = 1; k < count; ++k)
        params[k] = arcLengthParam(c, params[k - 1], spanOf(c->knots, params[k - 1], p, n), lengths[k - 1], tolerance);
    params[count] = c->knots[n];
    return params;
}
