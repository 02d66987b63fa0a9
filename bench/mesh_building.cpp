// Speed of triangulation, tessellation and welding: Trianguler on a star of 1,000 points, and Trianguler_forme,
// TesselateGEN3D and Weld_REP3D from 10,000 to 100,000 quads. Ten times the work should cost about ten times the
// time. Release build, one core, a tracking table current.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench_host.h"
#include "dalvex.h"

namespace {

using benchhost::Host;

// A flat grid of quads, 100 to a row.
GEN3D* grid(int64_t quads, double y = 0) {
    const POINT3D origin = {0, static_cast<float>(y), 0};
    return Creer_grille(&origin, 1, 1, 100, static_cast<int32_t>(quads / 100), PLANE_XY, true);
}

void TriangulerStar(benchmark::State& state) {
    Host host;
    const int32_t n = static_cast<int32_t>(state.range(0));
    std::vector<POINT3D> star;
    for (int32_t k = 0; k < n; ++k) {
        const double r = k % 2 ? 40 : 100, a = 2 * M_PI * k / n;
        star.push_back({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)), 0});
    }
    for (auto _ : state) {
        int32_t count = 0;
        int32_t* map = nullptr;
        int32_t* triangles = Trianguler(star.data(), n, &count, &map);
        benchmark::DoNotOptimize(count);
        Free(triangles);
        Free(map);
    }
}
BENCHMARK(TriangulerStar)->Arg(1000)->Unit(benchmark::kMillisecond);

void TriangulerForme(benchmark::State& state) {
    Host host;
    GEN3D* shape = grid(state.range(0));
    for (auto _ : state) {
        GEN3D* triangles = Trianguler_forme(shape, nullptr, nullptr, 0, 0);
        benchmark::DoNotOptimize(triangles);
        Free_GEN3D(triangles);
    }
    Free_GEN3D(shape);
}
BENCHMARK(TriangulerForme)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void Tesselate(benchmark::State& state) {
    Host host;
    GEN3D* shape = grid(state.range(0));
    for (auto _ : state) {
        GEN3D* fine = TesselateGEN3D(shape, static_cast<int32_t>(state.range(1)), 4);
        benchmark::DoNotOptimize(fine);
        Free_GEN3D(fine);
    }
    Free_GEN3D(shape);
}
BENCHMARK(Tesselate)
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

void Weld(benchmark::State& state) {
    Host host;
    // Two grids that share their border row.
    GEN3D* lower = grid(state.range(0) / 2);
    GEN3D* upper = grid(state.range(0) / 2, static_cast<double>(state.range(0) / 200));
    GEN3D* objects[] = {lower, upper};
    for (auto _ : state) {
        GEN3D** weld = Weld_REP3D(objects, 2);
        benchmark::DoNotOptimize(weld);
        Free_GEN3D(weld[0]);
        Free(weld);
    }
    Free_GEN3D(lower);
    Free_GEN3D(upper);
}
BENCHMARK(Weld)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
