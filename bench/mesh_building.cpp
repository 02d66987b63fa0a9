// Speed of triangulation, tessellation and welding: Trianguler on outlines of 1,000 to 100,000 points (stars,
// wavy circles, random outlines, mazes, spirals, and a wavy circle with holes entered along bridges), and
// Trianguler_forme, TesselateGEN3D and Weld_REP3D from 10,000 to 100,000 quads. Ten times the work should cost
// about ten times the time. Release build, one core, a tracking table current.
//
// With DALVEX_BENCH_POLYGONS set to a directory, the binary writes the outlines there instead (one file each,
// NAME_N.bin: the ring count, then per ring its point count and its x, y as 32-bit floats; the holes as rings of
// their own) and exits, so that another triangulator can be timed on the same outlines (scripts/earcut-bench).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_host.h"
#include "dalvex.h"
#include "mesh/polygons.h"

namespace {

using benchhost::Host;

// A flat grid of quads, 100 to a row.
GEN3D* grid(int64_t quads, double y = 0) {
    const POINT3D origin = {0, static_cast<float>(y), 0};
    return Creer_grille(&origin, 1, 1, 100, static_cast<int32_t>(quads / 100), PLANE_XY, true);
}

// The outlines, by kind and size: the rings (outer first, holes after) and the one outline Trianguler takes.
const char* const kOutlines[] = {"star", "wavy", "random", "maze", "spiral", "holes"};

polygons::Rings ringsOf(int32_t kind, int32_t n) {
    switch (kind) {
        case 0:
            return {polygons::star(n)};
        case 1:
            return {polygons::wavyCircle(n)};
        case 2:
            return {polygons::randomStar(n, 7)};
        case 3:  // about 1.37 corners a cell
            return {polygons::maze(static_cast<int32_t>(std::lround(std::sqrt(n / 1.37))), 3)};
        case 4:
            return {polygons::spiral(n)};
        default:
            return polygons::wavyCircleWithHoles(n);
    }
}

std::vector<POINT3D> outlineOf(const polygons::Rings& rings) {
    const polygons::Ring ring = rings.size() > 1 ? polygons::bridged(rings) : rings[0];
    std::vector<POINT3D> points;
    for (const auto& [x, y] : ring) points.push_back({static_cast<float>(x), static_cast<float>(y), 0});
    return points;
}

void TriangulerOutline(benchmark::State& state) {
    Host host;
    const int32_t kind = static_cast<int32_t>(state.range(0)), n = static_cast<int32_t>(state.range(1));
    const std::vector<POINT3D> outline = outlineOf(ringsOf(kind, n));
    state.SetLabel(std::string(kOutlines[kind]) + " of " + std::to_string(outline.size()));
    int32_t count = 0;
    for (auto _ : state) {
        int32_t* map = nullptr;
        int32_t* triangles = Trianguler(outline.data(), static_cast<int32_t>(outline.size()), &count, &map);
        benchmark::DoNotOptimize(count);
        Free(triangles);
        Free(map);
    }
    state.counters["triangles"] = count;
}
BENCHMARK(TriangulerOutline)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {1000, 10000}})
    ->ArgNames({"kind", "n"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(TriangulerOutline)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {100000}})
    ->ArgNames({"kind", "n"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A shape of one facet: the wavy circle with holes, its holes entered along bridges.
void TriangulerFormeHoledFacet(benchmark::State& state) {
    Host host;
    const std::vector<POINT3D> outline = outlineOf(ringsOf(5, static_cast<int32_t>(state.range(0))));
    const int32_t n = static_cast<int32_t>(outline.size());
    GEN3D* shape = Init_GEN3D(GEN3D_SHAPE, nullptr);
    shape->mesh.points = static_cast<POINT3D*>(Alloc(n, sizeof(POINT3D)));
    for (int32_t k = 0; k < n; ++k) shape->mesh.points[k] = outline[static_cast<size_t>(k)];
    shape->mesh.pointCount = n;
    shape->mesh.facets = static_cast<int32_t*>(Alloc(n + 1, sizeof(int32_t)));
    shape->mesh.facets[0] = n;
    for (int32_t k = 0; k < n; ++k) shape->mesh.facets[k + 1] = k;
    shape->mesh.facetListLength = n + 1;
    shape->mesh.facetCount = 1;
    Cree_aretes_forme(shape);
    for (auto _ : state) {
        GEN3D* triangles = Trianguler_forme(shape, nullptr, nullptr, static_cast<uint8_t>(state.range(1)), 0);
        benchmark::DoNotOptimize(triangles->mesh.facetCount);
        Free_GEN3D(triangles);
    }
    Free_GEN3D(shape);
}
BENCHMARK(TriangulerFormeHoledFacet)
    ->ArgsProduct({{1000, 10000}, {0, 1}})
    ->ArgNames({"n", "fans"})
    ->Unit(benchmark::kMillisecond);

// Writes every outline of TriangulerOutline into the directory, for scripts/earcut-bench.
int writeOutlines(const char* directory) {
    for (int32_t kind = 0; kind < 6; ++kind)
        for (const int32_t n : {1000, 10000, 100000}) {
            const polygons::Rings rings = ringsOf(kind, n);
            const std::string path = std::string(directory) + "/" + kOutlines[kind] + "_" + std::to_string(n) + ".bin";
            FILE* file = std::fopen(path.c_str(), "wb");
            if (file == nullptr) return 1;
            const int32_t ringCount = static_cast<int32_t>(rings.size());
            std::fwrite(&ringCount, sizeof ringCount, 1, file);
            for (const polygons::Ring& ring : rings) {
                const int32_t count = static_cast<int32_t>(ring.size());
                std::fwrite(&count, sizeof count, 1, file);
                for (const auto& [x, y] : ring) {
                    const float xy[2] = {static_cast<float>(x), static_cast<float>(y)};
                    std::fwrite(xy, sizeof xy, 1, file);
                }
            }
            std::fclose(file);
        }
    return 0;
}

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

int main(int argc, char** argv) {
    if (const char* directory = std::getenv("DALVEX_BENCH_POLYGONS")) return writeOutlines(directory);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
