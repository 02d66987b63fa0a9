// Projection of large meshes and the notification pass over large scenes. Ten times the input should cost about
// ten times the time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "dalvex.h"

namespace {

/// A window with a default 640 x 480 view and a tracking table current, as during a host command.
struct Session {
    WINDOW window{};
    GarbyTable* table = nullptr;

    Session() {
        gWindow = &window;
        window.rampLength = 16;
        window.rampCount = 4;
        table = garbyNew();
        gGarbage = table;
        PUSH_VIEW();
        New_view(640, 480, nullptr);
        notifyInit();
    }
    ~Session() {
        notifyExit();
        PULL_VIEW();
        gGarbage = nullptr;
        garbyFlushMemory(table);
        gWindow = nullptr;
    }
};

/// A square grid of about `quads` quads around the view's target, `size` world units wide.
GEN3D* grid(int32_t quads, float size) {
    const int32_t k = int32_t(std::lround(std::sqrt(double(quads))));
    GEN3D* shape = Init_GEN3D(GEN3D_SHAPE, nullptr);
    REP3D& mesh = shape->mesh;
    mesh.pointCount = (k + 1) * (k + 1);
    mesh.points = static_cast<POINT3D*>(Alloc(mesh.pointCount, sizeof(POINT3D)));
    mesh.projected = static_cast<PROJPOINT*>(Alloc(mesh.pointCount, sizeof(PROJPOINT)));
    for (int32_t j = 0; j <= k; ++j) {
        for (int32_t i = 0; i <= k; ++i) {
            mesh.points[j * (k + 1) + i] = {size * (float(i) / k - 0.5f), 50 + size * (float(j) / k - 0.5f), 0};
        }
    }
    mesh.facetCount = k * k;
    mesh.facetListLength = 5 * k * k;
    mesh.facets = static_cast<int32_t*>(Alloc(mesh.facetListLength, sizeof(int32_t)));
    mesh.edgeCount = 2 * k * (k + 1);
    mesh.edges = static_cast<EDGE*>(Alloc(mesh.edgeCount, sizeof(EDGE)));
    int32_t* f = mesh.facets;
    EDGE* e = mesh.edges;
    for (int32_t j = 0; j <= k; ++j) {
        for (int32_t i = 0; i <= k; ++i) {
            const int32_t p = j * (k + 1) + i;
            if (i < k) *e++ = {p, p + 1};
            if (j < k) *e++ = {p, p + k + 1};
            if (i < k && j < k) {
                *f++ = 4;
                *f++ = p;
                *f++ = p + 1;
                *f++ = p + k + 2;
                *f++ = p + k + 1;
            }
        }
    }
    return shape;
}

/// Projects a grid of state.range(0) quads, `size` world units wide, once an iteration.
void projectGrid(benchmark::State& state, float size) {
    Session session;
    GEN3D* shape = grid(int32_t(state.range(0)), size);
    for (auto _ : state) {
        Project_GEN3D(shape);
        benchmark::DoNotOptimize(shape->mesh.projected);
    }
    state.SetComplexityN(state.range(0));
    Free_GEN3D(shape);
}

/// Every point in view: each point is projected.
void ProjectVisibleGrid(benchmark::State& state) {
    projectGrid(state, 100);
}
BENCHMARK(ProjectVisibleGrid)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

/// Wider than the view: each edge is clipped.
void ProjectClippedGrid(benchmark::State& state) {
    projectGrid(state, 3000);
}
BENCHMARK(ProjectClippedGrid)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

bool countEvent(const NOTIFYEVENT*, intptr_t user) {
    ++*reinterpret_cast<int64_t*>(user);
    return false;
}

/// A scene of n objects in groups of ten (n + n / 10 nodes); before each pass one object in a hundred changes.
void NotifyLoop(benchmark::State& state) {
    Session session;
    const int32_t n = int32_t(state.range(0));
    std::vector<GEN3D*> scene;
    for (int32_t i = 0; i < n; i += 10) {
        GEN3D* members[11] = {};
        for (int32_t m = 0; m < 10; ++m) members[m] = Init_GEN3D(GEN3D_CURVE, nullptr);
        scene.push_back(Group_GEN3D(members));
        for (int32_t m = 0; m < 10; ++m) Free_GEN3D(members[m]);
    }
    scene.push_back(nullptr);
    session.window.scene = scene.data();
    int64_t events = 0;
    notifyCommit(countEvent, reinterpret_cast<intptr_t>(&events));
    ++session.window.changeDate;
    notifyLoop();
    int32_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t g = round % 10; g + 1 < scene.size(); g += 10) {
            GEN3D* child = scene[g]->firstChild;
            for (int32_t m = 0; m < round % 9; ++m) child = child->next;
            ++child->modified;
        }
        ++round;
        ++session.window.changeDate;
        state.ResumeTiming();
        notifyLoop();
    }
    state.counters["events"] = benchmark::Counter(double(events), benchmark::Counter::kAvgIterations);
    state.SetComplexityN(n);
    session.window.scene = nullptr;
    for (GEN3D* object : scene) {
        if (object) Free_GEN3D(object);
    }
}
BENCHMARK(NotifyLoop)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
