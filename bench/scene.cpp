// Speed of the scene objects: the face builder, edge rebuilding, adjacency tables, copies and facet reversal from
// 10,000 to 100,000 quads, and creating and freeing from 1,000 to 10,000 objects. Ten times the work should cost
// about ten times the time. Release build, one core, a tracking table current.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_host.h"
#include "dalvex.h"
#include "scene/grid.h"

namespace {

using benchhost::Host;

// A grid of quads, 100 to a row.
GEN3D* grid(int64_t quads) {
    // The division drops any remainder: 10,000 quads give 100 rows, but 10,050 would too. Keep
    // sizes multiples of 100, or the item counts, which use the requested size, will be wrong.
    return scene_test::makeGrid(static_cast<int>(quads / 100), 100);
}

// The grid is built and freed inside the loop, so the time covers both.
void FaceBuilder(benchmark::State& state) {
    Host host;
    for (auto _ : state) {
        GEN3D* shape = grid(state.range(0));
        benchmark::DoNotOptimize(shape->mesh.edgeCount);
        Free_GEN3D(shape);
    }
    // Items are quads, so a cost linear in the size shows as the same items per second at both
    // sizes.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Times `work` on a grid of the benchmark's size, made once outside the timed loop.
template <typename Work>
void onGrid(benchmark::State& state, Work work) {
    // Declared before the shape is made, so the host is destroyed only after the shape has been
    // freed.
    Host host;
    GEN3D* shape = grid(state.range(0));
    // Every iteration gets the same shape, so `work` must leave it usable for the next one and
    // free whatever it allocates.
    for (auto _ : state) work(shape);
    Free_GEN3D(shape);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Each table is a pointer array plus one data block that starts at entry 0. The block goes first,
// because its address is read from the pointer array.
void freeFacetEdgeTables(GEN3D* shape) {
    int32_t **facetEdges, **edgeFacets;
    Voisinage_aretes_facettes(shape, &facetEdges, &edgeFacets);
    Free(facetEdges[0]);
    Free(facetEdges);
    Free(edgeFacets[0]);
    Free(edgeFacets);
}

void EdgeRebuilding(benchmark::State& state) {
    onGrid(state, [](GEN3D* shape) { Cree_aretes_forme(shape); });
}

void AdjacencyTables(benchmark::State& state) {
    onGrid(state, [](GEN3D* shape) {
        int32_t** vertexFacets = Cree_pts_facettes(shape);
        int32_t** vertexEdges = Cree_pts_aretes(shape);
        // Needs the vertex-to-edge table built just above, so that table must be freed after this
        // call. The result is a single block, released with a plain Free.
        int32_t* pairs = Cree_aretes_facettes(shape, vertexEdges);
        freeFacetEdgeTables(shape);
        Free(pairs);
        // These tables have one row per point, hence the point count passed along.
        FreeDblArray(reinterpret_cast<void**>(vertexEdges), shape->mesh.pointCount);
        FreeDblArray(reinterpret_cast<void**>(vertexFacets), shape->mesh.pointCount);
    });
}

void VertexToFacets(benchmark::State& state) {
    onGrid(state, [](GEN3D* shape) {
        FreeDblArray(reinterpret_cast<void**>(Cree_pts_facettes(shape)), shape->mesh.pointCount);
    });
}

void FacetEdgeTables(benchmark::State& state) {
    // The helper both builds and frees the two tables, so it serves directly as the timed work.
    onGrid(state, freeFacetEdgeTables);
}

void VertexNormals(benchmark::State& state) {
    onGrid(state, [](GEN3D* shape) { Free(dataComputeVertexNormals(shape, false, nullptr)); });
}

void CopyShape(benchmark::State& state) {
    // Only the copy is freed; the original is needed by the next iteration and is freed by onGrid.
    onGrid(state, [](GEN3D* shape) { Free_GEN3D(Copy_GEN3D(shape)); });
}

void InvertFacets(benchmark::State& state) {
    // Works in place, so each iteration reverses the facets left by the one before; the amount of
    // work stays the same.
    onGrid(state, [](GEN3D* shape) { Invert_Faces_GEN3D(shape); });
}

void CreateAndFreeObjects(benchmark::State& state) {
    Host host;
    // The extra slot stays null and ends the array for Free_Array_GEN3D, which receives no count:
    // 1000 objects take 1001 slots, and the loop fills only slots 0 to 999.
    std::vector<GEN3D*> objects(static_cast<size_t>(state.range(0)) + 1, nullptr);
    for (auto _ : state) {
        for (int64_t k = 0; k < state.range(0); ++k) objects[static_cast<size_t>(k)] = Init_GEN3D(GEN3D_SHAPE, nullptr);
        Free_Array_GEN3D(objects.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Creates the same objects as CreateAndFreeObjects but frees them with separate calls, in creation
// order, so comparing the two shows what the array call changes. No null slot is needed here.
void CreateAndFreeObjectsOneByOne(benchmark::State& state) {
    Host host;
    std::vector<GEN3D*> objects(static_cast<size_t>(state.range(0)), nullptr);
    for (auto _ : state) {
        for (auto& o : objects) o = Init_GEN3D(GEN3D_SHAPE, nullptr);
        for (GEN3D* o : objects) Free_GEN3D(o);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

// The two sizes are a factor of ten apart, so growth faster than linear shows directly in the
// ratio of the two times.
BENCHMARK(FaceBuilder)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(EdgeRebuilding)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(AdjacencyTables)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(VertexToFacets)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(FacetEdgeTables)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(VertexNormals)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyShape)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(InvertFacets)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(CreateAndFreeObjects)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(CreateAndFreeObjectsOneByOne)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
