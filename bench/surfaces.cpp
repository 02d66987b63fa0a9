// Speed of free-form deformation: locating 10,000 to 100,000 points in a lattice, and a full deformation (a
// direct move of the lattice and the update of every embedded point), with a tracking table current.
#include <benchmark/benchmark.h>

#include <random>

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

}  // namespace

BENCHMARK_MAIN();
