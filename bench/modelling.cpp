// Speed of the modelling commands from 10,000 to 100,000 result quads: sweeps and profile extrusions along a
// longer path, lofts of more lines, shells of larger grids, and the split of a mesh of many parts and of one.
// Ten times the quads should cost about ten times the time. Release build, one core, a tracking table current.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench_host.h"
#include "dalvex.h"

namespace {

using benchhost::Host;

constexpr int kSection = 10;  // quads per ring

// A closed ring of kSection points across the z axis, standing at (r, 0, 0).
GEN3D* section(double r) {
    std::vector<POINT3D> p;
    for (int i = 0; i < kSection; ++i) {
        const double a = 2 * 3.14159265358979 * i / kSection;
        p.push_back({float(r + 0.3 * std::cos(a)), 0, float(0.3 * std::sin(a))});
    }
    return Cree_forme_courbe(p.data(), kSection, 2);
}

// A rising spiral of n points starting at (r, 0, 0).
GEN3D* spiral(int64_t n, double r) {
    std::vector<POINT3D> p;
    for (int64_t i = 0; i < n; ++i) {
        const double a = 0.05 * double(i);
        p.push_back({float(r * std::cos(a)), float(r * std::sin(a)), float(0.01 * double(i))});
    }
    return Cree_forme_courbe(p.data(), int32_t(n), 1);
}

void Sweep(benchmark::State& state, uint8_t flags) {
    Host host;
    GEN3D* s = section(4);
    GEN3D* path = spiral(state.range(0) / kSection + 1, 4);
    for (auto _ : state) {
        GEN3D* r = Sweep_GEN3D(s, path, flags, 1.0);
        benchmark::DoNotOptimize(r->mesh.facetCount);
        Free_GEN3D(r);
    }
    Free_GEN3D(path);
    Free_GEN3D(s);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void SweepPlain(benchmark::State& state) {
    Sweep(state, 0);
}
void SweepFrame(benchmark::State& state) {
    Sweep(state, 0x4);
}

void ExtrudeAlongGuide(benchmark::State& state) {
    Host host;
    GEN3D* s = section(0);
    // A guide that climbs the section's axis while its distance from it varies.
    const int64_t n = state.range(0) / kSection + 1;
    std::vector<POINT3D> g;
    for (int64_t i = 0; i < n; ++i)
        g.push_back({float(0.3 + 0.1 * std::sin(0.01 * double(i))), 0, float(0.01 * double(i))});
    GEN3D* guide = Cree_forme_courbe(g.data(), int32_t(n), 1);
    for (auto _ : state) {
        GEN3D* r = Extrude_GEN3D(s, guide, nullptr);
        benchmark::DoNotOptimize(r);
        Free_GEN3D(r);
    }
    Free_GEN3D(guide);
    Free_GEN3D(s);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void GeodeLines(benchmark::State& state) {
    Host host;
    const int points = 101;
    const int64_t lines = state.range(0) / (points - 1) + 1;
    std::vector<GEN3D*> members;
    for (int64_t l = 0; l < lines; ++l) {
        std::vector<POINT3D> p;
        for (int k = 0; k < points; ++k) p.push_back({float(k), float(l), float(std::sin(0.1 * k + 0.01 * double(l)))});
        members.push_back(Cree_forme_courbe(p.data(), points, 1));
    }
    members.push_back(nullptr);
    GEN3D* group = Group_GEN3D(members.data());
    for (GEN3D* m : members)
        if (m) Free_GEN3D(m);
    for (auto _ : state) {
        uint8_t winding = 0;
        GEN3D* r = Geode(group, 1, &winding);
        benchmark::DoNotOptimize(r->mesh.facetCount);
        Free_GEN3D(r);
    }
    Free_GEN3D(group);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A grid of quads, 100 to a row; `apart` gives every quad its own points.
GEN3D* grid(int64_t quads, bool apart) {
    const int rows = 100, columns = static_cast<int>(quads / rows);
    GEN3D* shape = Init_GEN3D(GEN3D_SHAPE, nullptr);
    ADDFACES* builder = dataBeginAddFaces(shape);
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j) {
            const float s = apart ? 0.8f : 1.0f;
            const POINT4D quad[4] = {{float(i), float(j), 0, 1},
                                     {float(i) + s, float(j), 0, 1},
                                     {float(i) + s, float(j) + s, 0, 1},
                                     {float(i), float(j) + s, 0, 1}};
            dataAddFaces(builder, quad, 4);
        }
    dataCloseAddFaces(builder, nullptr);
    return shape;
}

void ThickShell(benchmark::State& state) {
    Host host;
    GEN3D* g = grid(state.range(0) / 2, false);  // the shell doubles the quads
    for (auto _ : state) {
        GEN3D* r = Thick_GEN3D(g, 0.2, 0, 1);
        benchmark::DoNotOptimize(r->mesh.facetCount);
        Free_GEN3D(r);
    }
    Free_GEN3D(g);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Split(benchmark::State& state, bool apart) {
    Host host;
    GEN3D* g = grid(state.range(0), apart);
    for (auto _ : state) {
        GEN3D** parts = Split_GEN3D(g);
        benchmark::DoNotOptimize(parts);
        for (GEN3D** p = parts; p && *p; ++p) Free_GEN3D(*p);
        Free(parts);
    }
    Free_GEN3D(g);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void SplitManyParts(benchmark::State& state) {
    Split(state, true);
}
void SplitOnePart(benchmark::State& state) {
    Split(state, false);
}

}  // namespace

// The loft between two polylines of n points each: every point of the first finds its foot on the edges of
// the second (a wavy line over a straight one), n quads.
void OrthoGeodeFeet(benchmark::State& state) {
    Host host;
    const int64_t n = state.range(0);
    std::vector<POINT3D> a, b;
    for (int64_t i = 0; i < n; ++i) {
        a.push_back({float(0.5 + double(i)), float(1 + 0.2 * std::sin(0.1 * double(i))), 0});
        b.push_back({float(i), 0, float(0.1 * std::cos(0.05 * double(i)))});
    }
    GEN3D* first = Cree_forme_courbe(a.data(), int32_t(n), 1);
    GEN3D* second = Cree_forme_courbe(b.data(), int32_t(n), 1);
    for (auto _ : state) {
        GEN3D* r = Ortho_Geode_REP3D(first, second);
        benchmark::DoNotOptimize(r->mesh.facetCount);
        Free_GEN3D(r);
    }
    Free_GEN3D(first);
    Free_GEN3D(second);
    state.SetItemsProcessed(state.iterations() * n);
}

// The station curve of a three-curve shape resampled at the x of every point of a width curve of n points:
// n inserted stations, ranked by distance.
void InterpoleStations(benchmark::State& state) {
    Host host;
    const int64_t n = state.range(0);
    std::vector<POINT3D> ref, run;
    for (int64_t i = 0; i < n; ++i) ref.push_back({float(0.37 + double(i)), 1, 2});
    for (int64_t i = 0; i <= n / 10; ++i) run.push_back({float(10 * i), 0, float(std::sin(double(i)))});
    GEN3D* reference = Cree_forme_courbe(ref.data(), int32_t(ref.size()), 1);
    GEN3D* curve = Cree_forme_courbe(run.data(), int32_t(run.size()), 1);
    for (auto _ : state) {
        GEN3D* out = Init_GEN3D(GEN3D_CURVE | GEN3D_OPEN, nullptr);
        PSC_STATION* list = Interpole_X_courbe(reference, curve, out);
        benchmark::DoNotOptimize(list);
        while (list != nullptr) {
            PSC_STATION* next = list->next;
            Free(list);
            list = next;
        }
        Free_GEN3D(out);
    }
    Free_GEN3D(reference);
    Free_GEN3D(curve);
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(SweepPlain)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(SweepFrame)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ExtrudeAlongGuide)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(GeodeLines)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ThickShell)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(SplitManyParts)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(SplitOnePart)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(OrthoGeodeFeet)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(InterpoleStations)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
