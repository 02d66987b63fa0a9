// Speed of curve and patch evaluation, curve length and curve interpolation, with a tracking table current as in a
// command.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench_host.h"
#include "dalvex.h"

namespace {

using benchhost::Tracking;

NURBS* rationalCubic(int n) {
    std::vector<POINT3D> points;
    for (int k = 0; k < n; ++k) points.push_back({float(k), float(std::sin(0.3 * k)), float(std::cos(0.2 * k))});
    NURBS* c = Creer_NURBS(3, points.data(), n);
    for (int k = 0; k < n; ++k) c->weights[k] = 1 + 0.5 * std::sin(k);
    return c;
}

void CurvePointWithSpanSearch(benchmark::State& state) {
    Tracking tracking;
    NURBS* c = rationalCubic(100);
    // The domain of a curve with n control points ends at knot n, not at the last entry of the
    // knot vector.
    const double end = c->knots[c->controlCount];
    double u = 0;
    POINT3D q;
    for (auto _ : state) {
        // The large step makes successive parameters jump between distant spans, so the search
        // cannot profit from the previous answer.
        u += 0.6180339887;
        if (u > end) u -= end;
        Calcul_Point_Segment_NURBS(c, Indice_Segment(c->knots, u, 3, c->controlCount), u, &q);
        benchmark::DoNotOptimize(q);
    }
}
BENCHMARK(CurvePointWithSpanSearch);

void PatchPointWithSpanSearch(benchmark::State& state) {
    Tracking tracking;
    // Control points are (x, y, z, weight). The weight cycles through 1, 1.3 and 1.6: for i = 1, j
    // = 2 it is 1 + 0.3 * 2 = 1.6.
    std::vector<std::vector<POINT4D>> rows(20, std::vector<POINT4D>(20));
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j)
            rows[i][j] = {float(i), float(j), float(std::sin(i + j)), float(1 + 0.3 * ((i * j) % 3))};
    std::vector<POINT4D*> r;
    // These pointers aim into `rows`, which must not be resized while `r` is in use.
    for (auto& row : rows) r.push_back(row.data());
    Patch_NURBS* s = Creer_Patch_NURBS(3, 3, r.data(), 20, 20);
    double u = 0, v = 0;
    POINT3D q;
    for (auto _ : state) {
        u += 0.6180339887;
        v += 0.4142135623;
        // One subtraction is enough, since each step is below 1: u runs 0.618, then 1.236 becomes
        // 0.236, then 0.854.
        if (u > 1) u -= 1;
        if (v > 1) v -= 1;
        Calcul_Point_Patch_NURBS(s, Indice_Segment(s->knotsU, u, 3, 20), Indice_Segment(s->knotsV, v, 3, 20), u, v, &q);
        benchmark::DoNotOptimize(q);
    }
}
BENCHMARK(PatchPointWithSpanSearch);

/// The bench's data: (k, 10 sin 0.05k, cos 0.03k).
std::vector<POINT3D> interpolationData(int n) {
    std::vector<POINT3D> points;
    for (int k = 0; k < n; ++k) points.push_back({float(k), float(10 * std::sin(0.05 * k)), float(std::cos(0.03 * k))});
    return points;
}

// Creating and freeing the curve are timed along with the solving; only the data points are made
// outside the loop.
void InterpolateCurve(benchmark::State& state) {
    Tracking tracking;
    const int n = int(state.range(0));
    const std::vector<POINT3D> points = interpolationData(n);
    for (auto _ : state) {
        NURBS* c = New_NURBS(3);
        Interpoler_NURBS(c, points.data(), 3, n, nullptr, false);
        benchmark::DoNotOptimize(c->controls);
        Free_NURBS(c);
    }
}
BENCHMARK(InterpolateCurve)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

/// The same at sizes where the old dense matrix could not be held: memory and time linear in the count.
void InterpolateManyPoints(benchmark::State& state) {
    InterpolateCurve(state);
}
BENCHMARK(InterpolateManyPoints)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void LengthOfACubic(benchmark::State& state) {
    Tracking tracking;
    // A cubic has three fewer spans than control points: 1000 spans need 1003 points.
    NURBS* c = rationalCubic(int(state.range(0)) + 3);  // that many spans
    double length = 0;
    for (auto _ : state) {
        length = CurveLength(c, 1e-4);
        benchmark::DoNotOptimize(length);
    }
    // Reports the last computed length beside the time, so a change in speed can be checked
    // against a change in result.
    state.counters["length"] = length;
    Free_NURBS(c);
}
BENCHMARK(LengthOfACubic)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
