// The render mesh: closing frees what the record owns and leaves what the cache owns; the modes, the tool
// context and the cache decide what is built.
#include <cmath>

#include "nurbs/support.h"
#include "prism_support.h"
#include "scene/fixtures.h"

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

using dvxtest::Object;

GEN3D* cubeWithEdges() {
    GEN3D* cube = scene_test::makeBox(1, 1, 1);
    Cree_aretes_forme(cube);
    return cube;
}

TEST_F(RenderMesh, TheCachedMeshSurvivesAFlushedCommandAndDiesWithAChange) {
    gPrefsPtr->smoothByAngle = 1;
    gPrefsPtr->smoothAngle = 30;
    const Object cube(cubeWithEdges());
    Generate* first = Generate_New(cube.get(), GENERATE_USUAL, nullptr, nullptr);
    ASSERT_NE(first->points, nullptr);
    EXPECT_EQ(first->cached, 1);
    EXPECT_EQ(first->facetCount, 6) << "quadrilaterals are kept by the usual triangulation";
    const POINT3D* points = first->points;
    Generate_Close(first);
    // A command that raises flushes its table: the cache's blocks are not in it.
    EXPECT_TRUE(run([] {
                    Alloc(1, 64);
                    garbyTryToRaise("stop");
                }).raised);
    Generate* second = Generate_New(cube.get(), GENERATE_USUAL, nullptr, nullptr);
    EXPECT_EQ(second->cached, 1);
    EXPECT_EQ(second->points, points);
    EXPECT_EQ(second->facetCount, 6);
    EXPECT_EQ(second->edgeCount, 0);
    EXPECT_EQ(second->facetListLength, 0);
    EXPECT_TRUE(second->vertexNormals && second->facetNormals);
    Generate_Close(second);
    // A point callback sees the points of a working copy: the cache is bypassed.
    static int32_t calls = 0;
    calls = 0;
    Generate* moved = Generate_New(cube.get(), GENERATE_USUAL, nullptr, [](POINT3D* p) {
        ++calls;
        p->x += 10;
    });
    EXPECT_EQ(moved->cached, 0);
    EXPECT_EQ(calls, 8);
    EXPECT_GE(moved->points[0].x, 10);
    Generate_Close(moved);
    Generate* again = Generate_New(cube.get(), GENERATE_USUAL, nullptr, nullptr);
    EXPECT_EQ(again->points, points) << "the moved points were not cached";
    EXPECT_LE(again->points[0].x, 1);
    Generate_Close(again);
    // A change of the cube moves its date on: the mesh is built again.
    cube->mesh.points[0].x = -1;
    Touch_GEN3D(cube.get(), false);
    Generate* rebuilt = Generate_New(cube.get(), GENERATE_USUAL, nullptr, nullptr);
    EXPECT_EQ(rebuilt->cached, 1);
    bool moved0 = false;
    for (int32_t i = 0; i < rebuilt->pointCount; ++i) moved0 |= rebuilt->points[i].x == -1;
    EXPECT_TRUE(moved0);
    Generate_Close(rebuilt);
}

TEST_F(RenderMesh, AFlushWhileFilingTheCacheNeverLeavesTheRecordOnFreedBlocks) {
    gPrefsPtr->smoothByAngle = 1;
    gPrefsPtr->smoothAngle = 30;
    const Object cube(cubeWithEdges());
    // The first filing also sets the cache up; count the allocations of a later one.
    Generate_Close(Generate_New(cube.get(), GENERATE_USUAL, nullptr, nullptr));
    Touch_GEN3D(cube.get(), false);
    const int32_t start = allocationCount();
    Generate_Close(Generate_New(cube.get(), GENERATE_USUAL, nullptr, nullptr));
    const int32_t total = allocationCount() - start;
    for (int32_t n = 1; n <= total; ++n) {
        SCOPED_TRACE(n);
        Touch_GEN3D(cube.get(), false);  // a new date: nothing cached for the cube
        failAllocation(n, true);         // the cache is flushed, then the allocation goes on
        Generate* g = Generate_New(cube.get(), GENERATE_USUAL, nullptr, nullptr);
        // A filing that needed fewer allocations than counted (a table grown by an earlier test) leaves the
        // refusal unused: it must not fall on the second call below.
        stopFailing();
        ASSERT_EQ(g->pointCount, 8);
        ASSERT_EQ(g->facetCount, 6);
        int32_t at = 0;
        for (int32_t f = 0; f < g->facetCount; ++f) {
            ASSERT_EQ(g->facets[at], 4);
            for (int32_t k = 1; k <= 4; ++k) EXPECT_LT(g->facets[at + k], g->pointCount);
            at += 5;
        }
        for (int32_t i = 0; i < g->pointCount; ++i) EXPECT_LE(std::fabs(g->points[i].x - 0.5f), 0.5f);
        const uint8_t cached = g->cached;
        const POINT3D* points = g->points;
        Generate_Close(g);
        // What the record said was cached is what the cache answers now.
        Generate* again = Generate_New(cube.get(), GENERATE_USUAL, nullptr, nullptr);
        EXPECT_EQ(again->cached, 1);
        if (cached) {
            EXPECT_EQ(again->points, points);
        }
        Generate_Close(again);
    }
}

TEST_F(RenderMesh, SmoothingByAngleDecidesShadingAndSplits) {
    gPrefsPtr->smoothByAngle = 1;
    struct Case {
        const char* name;
        double angle;
        int32_t mode;
        uint8_t smooth;
        int32_t points;
    };
    const Case cases[] = {
        {"30 degrees: every edge breaks, flat facets", 30, GENERATE_USUAL, 0, 8},
        {"100 degrees: every edge smooth, no split", 100, GENERATE_USUAL, 1, 8},
        {"unshared vertices", 30, GENERATE_UNSHARED | GENERATE_FACET_NORMALS, 0, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gPrefsPtr->smoothAngle = c.angle;
        const Object cube(cubeWithEdges());
        Generate* g = Generate_New(cube.get(), c.mode, nullptr, nullptr);
        EXPECT_EQ(g->smoothShading, c.smooth);
        EXPECT_EQ(g->pointCount, c.points);
        EXPECT_EQ(g->facetCount, 6);
        Generate_Close(g);
    }
    // A hexagonal prism at 75 degrees: the sides (60 degrees apart) are smooth, the rims (90 degrees) break, so
    // each rim point is split between its cap and the sides.
    gPrefsPtr->smoothAngle = 75;
    const Object prism(surfaces_test::hexagonalPrism());
    Cree_aretes_forme(prism.get());
    Generate* split = Generate_New(prism.get(), GENERATE_FACET_NORMALS | GENERATE_SMOOTH_BY_ANGLE, nullptr, nullptr);
    EXPECT_EQ(split->smoothShading, 1);
    EXPECT_EQ(split->facetCount, 8);
    EXPECT_EQ(split->pointCount, 24);
    Generate_Close(split);

    // Groups give an empty record.
    const Object cube(cubeWithEdges());
    const Object group(scene_test::makeGroup({cube.get(), cube.get()}));
    Generate* g = Generate_New(group.get(), GENERATE_USUAL, nullptr, nullptr);
    EXPECT_EQ(g->points, nullptr);
    EXPECT_EQ(g->facetCount, 0);
    Generate_Close(g);
}

TEST_F(RenderMesh, CreasesOfASmoothedMeshSplitItAlongTheirFlags) {
    const Object cube(cubeWithEdges());
    cube->mesh.breaks = static_cast<uint8_t*>(Alloc(cube->mesh.edgeCount, 3));
    for (int32_t e = 0; e < 3 * cube->mesh.edgeCount; ++e) cube->mesh.breaks[e] = 1;
    cube->mesh.uCount = 3;
    Generate* g = Generate_New(cube.get(), GENERATE_CREASES | GENERATE_FACET_NORMALS, nullptr, nullptr);
    EXPECT_EQ(g->facetCount, 54);
    EXPECT_EQ(g->pointCount, 56) << "every edge smooth: nothing to split";
    EXPECT_EQ(g->smoothShading, 1);
    ASSERT_NE(g->facetNormals, nullptr);
    Generate_Close(g);
}

TEST_F(RenderMesh, RenderOptionsOfTheToolContextAddSmoothingAndMerging) {
    ASSERT_NE(gTopContext, nullptr);
    gPrefsPtr->smoothByAngle = 1;
    gPrefsPtr->smoothAngle = 30;  // every cube edge breaks at this angle
    // A flat square of two triangles, and a cube.
    const Object square(scene_test::makeShape({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}}));
    Cree_aretes_forme(square.get());
    const Object cube(cubeWithEdges());
    GENERATE_OPTIONS options{};
    const uint32_t flags = gTopContext->flags;
    void* const previous = gTopContext->renderOptions;
    struct Case {
        const char* name;
        GENERATE_OPTIONS options;
        bool attached;
        int32_t squareFacets;
        uint8_t cubeShading;
    };
    const float wide = float(100 * 0.017453292519943278);
    const Case cases[] = {
        {"no options", {}, false, 2, 0},
        {"options not enabled", {0, 1, 1, wide}, true, 2, 0},
        {"merge", {1, 0, 1, wide}, true, 1, 0},
        {"smooth at the options' angle", {1, 1, 0, wide}, true, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options = c.options;
        gTopContext->renderOptions = c.attached ? &options : nullptr;
        gTopContext->flags = c.attached ? flags | TOOLCONTEXT_RENDER_OPTIONS : flags & ~TOOLCONTEXT_RENDER_OPTIONS;
        Generate* flat = Generate_New(square.get(), GENERATE_FACET_NORMALS, nullptr, nullptr);
        EXPECT_EQ(flat->facetCount, c.squareFacets);
        Generate_Close(flat);
        Generate* g = Generate_New(cube.get(), GENERATE_FACET_NORMALS, nullptr, nullptr);
        EXPECT_EQ(g->smoothShading, c.cubeShading);
        EXPECT_EQ(g->pointCount, 8);
        Generate_Close(g);
    }
    gTopContext->renderOptions = previous;
    gTopContext->flags = flags;
}

TEST_F(RenderMesh, NurbsAreHandedOverAlone) {
    const POINT3D origin{0, 0, 0};
    const Object shape(PATCH_NURBS_to_REP3D_2(Grille_NURBS(&origin, 1, 1, 4, 4, PLANE_XY), 3, 3));
    ASSERT_NE(shape, nullptr);
    ASSERT_NE(shape->mesh.patch, nullptr);
    Generate* g = Generate_New(shape.get(), GENERATE_NURBS | GENERATE_TRIANGULATE, nullptr, nullptr);
    ASSERT_NE(g->patch, nullptr);
    EXPECT_NE(g->patch, shape->mesh.patch) << "the record holds its own copy";
    EXPECT_EQ(g->facetCount, shape->mesh.facetCount) << "not triangulated";
    EXPECT_EQ(g->facetListLength, shape->mesh.facetListLength);
    EXPECT_EQ(g->pointMap, nullptr);
    Generate_Close(g);
    // Without the bit the record keeps no NURBS.
    Generate* t = Generate_New(shape.get(), GENERATE_TRIANGULATE, nullptr, nullptr);
    EXPECT_EQ(t->patch, nullptr);
    EXPECT_EQ(t->facetCount, shape->mesh.facetCount);
    Generate_Close(t);
}

}  // namespace
