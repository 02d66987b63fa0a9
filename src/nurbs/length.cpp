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

constexpr int32_t kFewestPasses = 4, kMostSteps = 99;

/// Polyline lengths of whole spans by step count, measured once: the placement of many parameters along a curve
/// measures the same whole spans again at every bisection step. A length below 0 is not measured yet.
class SpanLengths {
  public:
    explicit SpanLengths(const NURBS* c) : first_(c->degree), values_((c->controlCount - c->degree) * kMostSteps) {
        for (int32_t k = 0; k < values_.size(); ++k) values_[k] = -1;
    }
    double& at(int32_t span, int32_t steps) { return values_[(span - first_) * kMostSteps + steps - 1]; }

  private:
    int32_t first_;
    Work<double> values_;
};

/// Length of the polyline of one piece sampled into the reused table.
template <class Sample>
double pieceLength(TAB& t, Sample&& sample) {
    t.count = 0;
    {
        TableWriter out(&t);
        sample(out);
    }
    return polylineLength(t);
}

/// The polyline of [u0, u1] with N steps per span, piece by piece as `sampleBetween` cuts it: the partial spans
/// at both ends and the whole spans between. Samples at span borders coincide, so the pieces' lengths add up to
/// the length of the whole polyline.
double polylineBetween(NURBS* c, double u0, int32_t s0, double u1, int32_t s1, int32_t steps, TAB& t,
                       SpanLengths* cache) {
    s0 = std::clamp(s0, c->degree, c->controlCount - 1);
    s1 = std::clamp(s1, c->degree, c->controlCount - 1);
    auto partial = [&](double a, double b, int32_t span) {
        if (a - b > kPoint || std::fabs(a - b) < kPoint) return 0.0;
        return pieceLength(t, [&](TableWriter& out) { sampleInterval(c, a, b, span, steps, out, true, false); });
    };
    auto whole = [&](int32_t span) {
        double* known = cache ? &cache->at(span, steps) : nullptr;
        if (known && *known >= 0) return *known;
        const double measured = pieceLength(t, [&](TableWriter& out) { sampleSpan(c, span, steps, out, true); });
        if (known) *known = measured;
        return measured;
    };
    if (s1 == s0) return partial(u0, u1, s0);
    double total = partial(u0, c->knots[s0 + 1], s0);
    for (int32_t i = s0 + 1; i < s1; ++i) total += whole(i);
    return total + partial(c->knots[s1], u1, s1);
}

/// The polyline of N steps per span is refined until two successive lengths agree within the tolerance. The
/// first few polylines of a closed or symmetric span can agree by accident (a one-span loop measures 0 twice), so
/// at least four are compared.
double lengthBetween(NURBS* c, double u0, int32_t s0, double u1, int32_t s1, double tolerance,
                     SpanLengths* cache = nullptr) {
    if (!evaluable(c)) return 0;
    TAB t;
    Init_TAB(&t);
    double previous = 0, current = 0;
    for (int32_t steps = 1; steps <= kMostSteps; ++steps) {
        current = polylineBetween(c, u0, s0, u1, s1, steps, t, cache);
        if (steps >= kFewestPasses && std::fabs(current - previous) < tolerance) break;
        previous = current;
    }
    Free_Tab_TAB(&t);
    return current;
}

/// Bisection on the end parameter until the length from u0 meets L within the tolerance, or the interval stops
/// shrinking (an unreachable length, or a tolerance finer than the measure can resolve).
double arcLengthParam(NURBS* c, double u0, int32_t s0, double L, double tolerance, SpanLengths& cache) {
    const int32_t p = c->degree, n = c->controlCount;
    const double end = c->knots[n];
    double low = u0, high = end, candidate = end;
    for (;;) {
        const double measured =
            lengthBetween(c, u0, s0, candidate, spanOf(c->knots, candidate, p, n), tolerance, &cache);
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
    SpanLengths cache(c);
    for (int32_t k = 1; k < count; ++k)
        params[k] =
            arcLengthParam(c, params[k - 1], spanOf(c->knots, params[k - 1], p, n), lengths[k - 1], tolerance, cache);
    params[count] = c->knots[n];
    return params;
}
