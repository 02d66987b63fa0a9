// Closing a render mesh frees what it owns and leaves what the cache owns.
#include "nurbs/support.h"

namespace {

using RenderMesh = nurbs_test::NurbsTest;

template <class T>
T* block(int n) {
    return static_cast<T*>(Alloc(n, sizeof(T)));
}

TEST_F(RenderMesh, ClosingLeavesTheCachedArraysAlone) {
    for (const uint8_t cached : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(cached));
        auto* g = block<Generate>(1);
        *g = {};
        g->points = block<POINT3D>(4);
        g->facets = block<int32_t>(5);
        g->vertexNormals = block<POINT3D>(4);
        g->facetNormals = block<POINT3D>(1);
        g->edges = block<EDGE>(4);
        g->pointMap = block<int32_t>(4);
        const POINT3D line[2] = {{0, 0, 0}, {1, 0, 0}};
        g->nurbs = Creer_NURBS(1, line, 2);
        g->cached = cached;
        void* owned[4] = {g->points, g->facets, g->vertexNormals, g->facetNormals};
        Generate_Close(g);
        // The leak check of the test host sees whatever was not freed: the cache's blocks are freed here.
        if (cached)
            for (void* b : owned) Free(b);
    }
    Generate_Close(nullptr);
}

}  // namespace
