// Speed of mesh repair: topology cleaning and facet orientation from 10,000 to 100,000 quads, the coplanar merge
// of a flat 100 x 100 grid, and the soundness check of a body beside the closedness test. Ten times the mesh should
// cost about ten times the time. Release build, one core, a tracking table current.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench_host.h"
#include "dalvex.h"
#include "scene/grid.h"
#include "scene/mesh_check.h"

namespace {

using benchhost::Host;

// A closed box whose six faces are n x n grids of quads, turned off the axes. With `loose`, every face has its
// own points (the seams are coincident points, as a boolean leaves them); `reversed` winds every other quad the
// wrong way.
GEN3D* gridBox(int64_t quads, bool loose, bool reversed) {
    const int n = static_cast<int>(std::lround(std::sqrt(double(quads) / 6)));
    GEN3D* shape = Init_GEN3D(GEN3D_SHAPE, nullptr);
    ADDFACES* builder = loose ? nullptr : dataBeginAddFaces(shape);
    std::vector<POINT3D> points;
    std::vector<int32_t> list;
    int32_t facetCount = 0;
    const auto turned = [](double x, double y, double z) {
        // A fixed turn about (1, 2, 3), so that nothing lies along an axis.
        const double c = std::cos(0.7), s = std::sin(0.7), l = std::sqrt(14.0);
        const double kx = 1 / l, ky = 2 / l, kz = 3 / l, d = kx * x + ky * y + kz * z;
        const double cx = ky * z - kz * y, cy = kz * x - kx * z, cz = kx * y - ky * x;
        return POINT4D{float(x * c + cx * s + kx * d * (1 - c)), float(y * c + cy * s + ky * d * (1 - c)),
                       float(z * c + cz * s + kz * d * (1 - c)), 1};
    };
    for (int face = 0; face < 6; ++face) {
        const int axis = face / 2;
        const bool high = face % 2 == 1;
        const auto at = [&](int i, int j) {
            double p[3];
            p[axis] = high ? n : 0;
            p[(axis + 1) % 3] = high ? i : j;
            p[(axis + 2) % 3] = high ? j : i;
            return turned(p[0], p[1], p[2]);
        };
        const int32_t base = static_cast<int32_t>(points.size());
        if (loose)
            for (int i = 0; i <= n; ++i)
                for (int j = 0; j <= n; ++j) {
                    const POINT4D q = at(i, j);
                    points.push_back({q.x, q.y, q.z});
                }
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                POINT4D quad[4] = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
                int32_t index[4] = {base + i * (n + 1) + j, base + (i + 1) * (n + 1) + j,
                                    base + (i + 1) * (n + 1) + j + 1, base + i * (n + 1) + j + 1};
                if (reversed && (i + j) % 2 == 1) {
                    std::swap(quad[1], quad[3]);
                    std::swap(index[1], index[3]);
                }
                if (loose) {
                    list.push_back(4);
                    list.insert(list.end(), index, index + 4);
                    ++facetCount;
                } else {
                    dataAddFaces(builder, quad, 4);
                }
            }
    }
    if (!loose) {
        dataCloseAddFaces(builder, nullptr);
        return shape;
    }
    for (size_t i = 0; i < points.size(); ++i) {
        const POINT3D standIn{1e7f + float(i), 0, 0};
        Cree_point_forme(shape, &standIn);
    }
    for (size_t i = 0; i < points.size(); ++i) shape->mesh.points[i] = points[i];
    shape->mesh.facets = static_cast<int32_t*>(Alloc(static_cast<int32_t>(list.size()), sizeof(int32_t)));
    std::copy(list.begin(), list.end(), shape->mesh.facets);
    shape->mesh.facetListLength = static_cast<int32_t>(list.size());
    shape->mesh.facetCount = facetCount;
    Cree_aretes_forme(shape);
    return shape;
}

void CleanTopology(benchmark::State& state) {
    Host host;
    for (auto _ : state) {
        state.PauseTiming();
        GEN3D* shape = gridBox(state.range(0), true, false);
        state.ResumeTiming();
        cleanTopology(shape, 0, 0.001);
        benchmark::DoNotOptimize(shape->mesh.pointCount);
        state.PauseTiming();
        Free_GEN3D(shape);
        state.ResumeTiming();
    }
}
BENCHMARK(CleanTopology)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void OrientFacetsOutward(benchmark::State& state) {
    Host host;
    GEN3D* shape = gridBox(state.range(0), false, true);
    for (auto _ : state) {
        Invert_Faces_GEN3D(shape);
        Orient_Facets_GEN3D(shape, -1, nullptr);
        benchmark::DoNotOptimize(shape->mesh.facets[1]);
    }
    Free_GEN3D(shape);
}
BENCHMARK(OrientFacetsOutward)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The check every reader of facets and edges makes on entry, against the cheapest of those readers on the same
// mesh: the check should be a small part of any of them.
void SoundnessCheck(benchmark::State& state) {
    Host host;
    GEN3D* shape = gridBox(state.range(0), false, false);
    for (auto _ : state) benchmark::DoNotOptimize(dalvex::soundMesh(shape->mesh));
    Free_GEN3D(shape);
}
BENCHMARK(SoundnessCheck)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void ClosednessTest(benchmark::State& state) {
    Host host;
    GEN3D* shape = gridBox(state.range(0), false, false);
    for (auto _ : state) benchmark::DoNotOptimize(IsClosed(shape));
    Free_GEN3D(shape);
}
BENCHMARK(ClosednessTest)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void KillCoplanarEdgesFlatGrid(benchmark::State& state) {
    Host host;
    for (auto _ : state) {
        state.PauseTiming();
        GEN3D* shape = scene_test::makeGrid(100, 100);
        state.ResumeTiming();
        KillCoplanarEdges(shape);
        benchmark::DoNotOptimize(shape->mesh.facetCount);
        state.PauseTiming();
        Free_GEN3D(shape);
        state.ResumeTiming();
    }
}
BENCHMARK(KillCoplanarEdgesFlatGrid)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
