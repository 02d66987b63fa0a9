// Speed of free-form deformation (locating 10,000 to 100,000 points in a lattice, and a full deformation: a direct
// move of the lattice and the update of every embedded point), of smoothed copies and of the render mesh over
// meshes of 10,000 to 100,000 facets, with a tracking table current.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench_host.h"
#include "dalvex.h"

namespace {

using benchhost::Tracking;

void quietInitWait(MessageId, int32_t, int32_t, int32_t) {}
void quietDoWait(int32_t) {}
void quietCloseWait() {}

GEN3D* cloud(int count) {
    _DVEX_InitWait = quietInitWait;
    _DVEX_DoWait = quietDoWait;
    _DVEX_CloseWait = quietCloseWait;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0, 100);
    GEN3D* shape = Init_GEN3D(GEN3D_SHAPE, nullptr);
    for (int i = 0; i < count; ++i) {
        const POINT3D p{unit(random), unit(random), unit(random) * 0.5f};
        Cree_point_forme(shape, &p);
    }
    Update_Box_GEN3D(shape);
    return shape;
}

void NFFDInitOverPoints(benchmark::State& state) {
    Tracking tracking;
    GEN3D* shape = cloud(int(state.range(0)));
    for (auto _ : state) {
        NFFD f;
        benchmark::DoNotOptimize(NFFDInit(&f, nullptr, 0, shape, 3, 3, 3, 8, 8, 6));
        NFFDFree(&f);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    Free_GEN3D(shape);
}
BENCHMARK(NFFDInitOverPoints)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void FullDeformation(benchmark::State& state) {
    Tracking tracking;
    GEN3D* shape = cloud(int(state.range(0)));
    NFFD f;
    NFFDInit(&f, nullptr, 0, shape, 3, 3, 3, 8, 8, 6);
    const POINT3D lift{0, 0.01f, 0};
    for (auto _ : state) {
        NFFDDirectPoint(&f, 2.5, 2.5, 1.5, &lift);
        NFFDUpdateCoord(nullptr, &f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    NFFDFree(&f);
    Free_GEN3D(shape);
}
BENCHMARK(FullDeformation)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

/// A wavy sheet of about `facets` quadrilaterals (a square grid), with its edges.
GEN3D* sheet(int facets) {
    const int side = int(std::lround(std::sqrt(double(facets)))) + 1;
    std::vector<POINT3D> cells(size_t(side) * size_t(side));
    std::vector<POINT3D*> rows(static_cast<size_t>(side));
    for (int i = 0; i < side; ++i) {
        rows[size_t(i)] = &cells[size_t(i) * size_t(side)];
        for (int j = 0; j < side; ++j)
            rows[size_t(i)][j] = {float(j), float(i), float(2 * std::sin(j * 0.05) * std::cos(i * 0.07))};
    }
    return RectMeshREP3D(rows.data(), side, side);
}

/// Times `work` on a sheet of the benchmark's size, made once outside the timed loop; the items are its facets.
template <typename Work>
void onSheet(benchmark::State& state, Work work) {
    benchhost::Host host;
    GEN3D* shape = sheet(int(state.range(0)));
    for (auto _ : state) work(shape);
    state.SetItemsProcessed(state.iterations() * shape->mesh.facetCount);
    Free_GEN3D(shape);
}

void SmoothedCopy(benchmark::State& state) {
    onSheet(state, [](GEN3D* shape) {
        GEN3D* smoothed = Smooth_GEN3D(shape, 2);
        benchmark::DoNotOptimize(smoothed);
        Free_GEN3D(smoothed);
    });
}
BENCHMARK(SmoothedCopy)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

/// The usual render mesh of a shape that changed since the last one: built again on every call.
void RenderMeshAfterAChange(benchmark::State& state) {
    onSheet(state, [](GEN3D* shape) {
        Touch_GEN3D(shape, false);
        Generate* g = Generate_New(shape, GENERATE_USUAL, nullptr, nullptr);
        benchmark::DoNotOptimize(g);
        Generate_Close(g);
    });
}
BENCHMARK(RenderMeshAfterAChange)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

/// The usual render mesh of an unchanged shape: answered from the cache, whatever the mesh's size.
void CachedRenderMesh(benchmark::State& state) {
    benchhost::Host host;
    GEN3D* shape = sheet(int(state.range(0)));
    Generate_Close(Generate_New(shape, GENERATE_USUAL, nullptr, nullptr));
    for (auto _ : state) {
        Generate* g = Generate_New(shape, GENERATE_USUAL, nullptr, nullptr);
        benchmark::DoNotOptimize(g);
        Generate_Close(g);
    }
    Free_GEN3D(shape);
}
BENCHMARK(CachedRenderMesh)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
