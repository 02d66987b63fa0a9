// Mesh smoothing by Bezier subdivision: closed meshes stay closed (also smoothed twice), a cube stays in its box
// and keeps its symmetry, the counts follow the level and the crease records, and the source is left alone.
#include <cmath>
#include <memory>
#include <set>
#include <tuple>

#include "scene/fixtures.h"

namespace {

using Smoothing = dvxtest::HostTest;

using dvxtest::Object;

GEN3D* withEdges(GEN3D* shape) {
    Cree_aretes_forme(shape);
    return shape;
}

// Gives the mesh 3-byte crease records: state and both continuity flags for every edge, and the level.
void setRecords(GEN3D* shape, uint8_t state, uint8_t continuity, int32_t level) {
    Free(shape->mesh.breaks);
    shape->mesh.breaks = static_cast<uint8_t*>(Alloc(shape->mesh.edgeCount, 3));
    for (int32_t e = 0; e < shape->mesh.edgeCount; ++e) {
        shape->mesh.breaks[3 * e] = state;
        shape->mesh.breaks[3 * e + 1] = shape->mesh.breaks[3 * e + 2] = continuity;
    }
    shape->mesh.uCount = level;
}

// Within the box grown by `margin` on every side.
bool insideBox(const GEN3D* shape, double sx, double sy, double sz, double margin) {
    const double eps = 1e-4 + margin;
    for (int32_t i = 0; i < shape->mesh.pointCount; ++i) {
        const POINT3D& p = shape->mesh.points[i];
        if (p.x < -eps || p.x > sx + eps || p.y < -eps || p.y > sy + eps || p.z < -eps || p.z > sz + eps) return false;
    }
    return true;
}

// Every point has its mirror image through the box centre along each axis (rounded to a 1e-3 lattice).
bool mirrorSymmetric(const GEN3D* shape, double sx, double sy, double sz) {
    std::set<std::tuple<long, long, long>> cells;
    auto key = [](double x, double y, double z) {
        return std::make_tuple(std::lround(x * 1000), std::lround(y * 1000), std::lround(z * 1000));
    };
    for (int32_t i = 0; i < shape->mesh.pointCount; ++i) {
        const POINT3D& p = shape->mesh.points[i];
        cells.insert(key(p.x, p.y, p.z));
    }
    const bool cube = sx == sy && sy == sz;
    for (int32_t i = 0; i < shape->mesh.pointCount; ++i) {
        const POINT3D& p = shape->mesh.points[i];
        for (const auto& m : {key(sx - p.x, p.y, p.z), key(p.x, sy - p.y, p.z), key(p.x, p.y, sz - p.z)})
            if (!cells.count(m)) return false;
        if (cube && (!cells.count(key(p.y, p.z, p.x)) || !cells.count(key(p.y, p.x, p.z)))) return false;
    }
    return true;
}

int32_t sidesOf(const GEN3D* shape, int32_t f) {
    int32_t at = 0;
    for (int32_t i = 0; i < f; ++i) at += 1 + shape->mesh.facets[at];
    return shape->mesh.facets[at];
}

// The corners are interpolated with tangent planes across their vertex normals, so the surface rounds out past
// the faces near the corners: the copy keeps the corners and stays within a quarter of its middle size around the box.
TEST_F(Smoothing, ClosedMeshesStayClosedAndNearTheirBoxAlsoWhenSmoothedTwice) {
    const Object cube(withEdges(scene_test::makeBox(2, 3, 4)));
    const Object once(Lisser_forme(cube.get(), 0));
    ASSERT_NE(once, nullptr);
    // No crease data: level 3 with every edge curved, 9 quadrilaterals a face.
    EXPECT_EQ(once->mesh.pointCount, 8 + 12 * 2 + 6 * 4);
    EXPECT_EQ(once->mesh.facetCount, 54);
    EXPECT_EQ(once->mesh.uCount, 0);
    EXPECT_EQ(cube->mesh.breaks, nullptr) << "the source carries no records afterwards";
    EXPECT_TRUE(dvxtest::meshIsSound(once.get(), {true, true}));
    EXPECT_FALSE(insideBox(once.get(), 2, 3, 4, 0));
    EXPECT_TRUE(insideBox(once.get(), 2, 3, 4, 0.25 * 3));
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(once->mesh.points[i].x, cube->mesh.points[i].x) << i;
        EXPECT_EQ(once->mesh.points[i].y, cube->mesh.points[i].y) << i;
        EXPECT_EQ(once->mesh.points[i].z, cube->mesh.points[i].z) << i;
    }
    EXPECT_TRUE(mirrorSymmetric(once.get(), 2, 3, 4));
    EXPECT_GT(dvxtest::signedVolume(once.get()), 24);
    EXPECT_LT(dvxtest::signedVolume(once.get()), 3.0 * 4.0 * 5.0);
    ASSERT_NE(once->mesh.breaks, nullptr);
    for (int32_t e = 0; e < once->mesh.edgeCount; ++e) {
        EXPECT_EQ(once->mesh.breaks[2 * e], 0) << e;
        EXPECT_EQ(once->mesh.breaks[2 * e + 1], 0) << e;
    }
    // The copy's 2-byte flags are no crease records: the second pass smooths it as a mesh without any.
    const Object twice(Lisser_forme(once.get(), 0));
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice->mesh.pointCount, 56 + once->mesh.edgeCount * 2 + 54 * 4);
    EXPECT_EQ(twice->mesh.facetCount, 54 * 9);
    EXPECT_TRUE(dvxtest::meshIsSound(twice.get(), {true, true}));
    // A cube keeps the symmetries of the cube, axis exchanges included.
    const Object unit(withEdges(scene_test::makeBox(1, 1, 1)));
    const Object round(Lisser_forme(unit.get(), 0));
    EXPECT_TRUE(mirrorSymmetric(round.get(), 1, 1, 1));
    EXPECT_TRUE(insideBox(twice.get(), 2, 3, 4, 0.25 * 4));
    EXPECT_FALSE(insideBox(twice.get(), 2, 3, 4, 0.25 * 2)) << "a second pass rounds further out";
    EXPECT_TRUE(mirrorSymmetric(twice.get(), 2, 3, 4));
    EXPECT_GT(dvxtest::signedVolume(twice.get()), 0);
}

TEST_F(Smoothing, AShapeWithoutEdgesIsSmoothedAsIfItHadThem) {
    // The primitives build no edges: their smoothing must round them as it does the same shape with edges, not
    // hand back a flat subdivision of volume 8.
    const POINT3D base{0, 0, 0};
    const Object plain(Creer_cube(2, 2, 2, &base));
    ASSERT_EQ(plain->mesh.edgeCount, 0);
    const Object edged(Copy_GEN3D(plain.get()));
    Cree_aretes_forme(edged.get());
    for (GEN3D* (*smooth)(const GEN3D*) :
         {+[](const GEN3D* o) { return Lisser_forme(o, 0); }, +[](const GEN3D* o) { return Smooth_GEN3D(o, 0); }}) {
        const Object a(smooth(plain.get())), b(smooth(edged.get()));
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(a->mesh.pointCount, b->mesh.pointCount);
        EXPECT_EQ(a->mesh.facetCount, b->mesh.facetCount);
        const double va = dvxtest::signedVolume(a.get()), vb = dvxtest::signedVolume(b.get());
        EXPECT_NEAR(va, vb, 1e-5 * vb);
        EXPECT_GT(std::fabs(va), 8.5);
        EXPECT_EQ(plain->mesh.edgeCount, 0) << "the source is left alone";
    }
}

TEST_F(Smoothing, TrianglesBecomeTriangularPatchesThatStayClosed) {
    const std::vector<POINT3D> pts = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const std::vector<std::vector<int32_t>> faces = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4},
                                                     {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
    for (const int32_t level : {2, 3, 4}) {
        SCOPED_TRACE(level);
        const Object octahedron(withEdges(scene_test::makeShape(pts, faces)));
        setRecords(octahedron.get(), 1, 1, level);
        const Object smooth(Lisser_forme(octahedron.get(), 0));
        ASSERT_NE(smooth, nullptr);
        EXPECT_EQ(smooth->mesh.facetCount, 8 * level * level);
        EXPECT_EQ(smooth->mesh.pointCount, 6 + 12 * (level - 1) + 8 * (level - 1) * (level - 2) / 2);
        EXPECT_TRUE(dvxtest::meshIsSound(smooth.get(), {true, true}));
        EXPECT_GT(dvxtest::signedVolume(smooth.get()), 0);
        EXPECT_EQ(octahedron->mesh.uCount, level) << "the source keeps its level";
    }
}

TEST_F(Smoothing, CountsFollowTheRecordsAndTheLevel) {
    struct Case {
        const char* name;
        std::vector<POINT3D> pts;
        std::vector<std::vector<int32_t>> faces;
        int32_t level;
        std::vector<int32_t> curvedEdges;  // empty: every edge
        int32_t points, facets, firstFacetSides;
    };
    const std::vector<POINT3D> pentagon = {
        {1, 0, 0}, {0.309f, 0.951f, 0}, {-0.809f, 0.588f, 0}, {-0.809f, -0.588f, 0}, {0.309f, -0.951f, 0}};
    const std::vector<POINT3D> quad = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const std::vector<POINT3D> hexagon = {{1, 0, 0},  {0.5f, 0.866f, 0},   {-0.5f, 0.866f, 0},
                                          {-1, 0, 0}, {-0.5f, -0.866f, 0}, {0.5f, -0.866f, 0}};
    const Case cases[] = {
        {"pentagon, level 3: one facet through the inner points", pentagon, {{0, 1, 2, 3, 4}}, 3, {}, 15, 1, 15},
        {"pentagon, level 2: a quadrilateral a corner", pentagon, {{0, 1, 2, 3, 4}}, 2, {}, 11, 5, 4},
        {"pentagon with one curved side, level 4: a polygon", pentagon, {{0, 1, 2, 3, 4}}, 4, {0}, 8, 1, 8},
        {"quadrilateral with one curved side, level 3: one strip", quad, {{0, 1, 2, 3}}, 3, {0}, 8, 3, 4},
        // Twice as many boundary indices as corners, but not one inner point a side: no corner patches.
        {"hexagon with two curved sides, level 4: a polygon", hexagon, {{0, 1, 2, 3, 4, 5}}, 4, {0, 3}, 12, 1, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Object shape(withEdges(scene_test::makeShape(c.pts, c.faces)));
        setRecords(shape.get(), c.curvedEdges.empty() ? 1 : 0, 1, c.level);
        for (const int32_t e : c.curvedEdges) shape->mesh.breaks[3 * e] = 1;
        const Object smooth(Lisser_forme(shape.get(), 0));
        ASSERT_NE(smooth, nullptr);
        EXPECT_EQ(smooth->mesh.pointCount, c.points);
        EXPECT_EQ(smooth->mesh.facetCount, c.facets);
        EXPECT_EQ(sidesOf(smooth.get(), 0), c.firstFacetSides);
        EXPECT_TRUE(dvxtest::meshIsSound(smooth.get(), {false, true}));
    }
    // Every record straight: nothing is curved and every facet is copied.
    const Object cube(withEdges(scene_test::makeBox(1, 1, 1)));
    setRecords(cube.get(), 0, 1, 3);
    const Object same(Lisser_forme(cube.get(), 0));
    EXPECT_EQ(same->mesh.pointCount, 8);
    EXPECT_EQ(same->mesh.facetCount, 6);
    EXPECT_TRUE(dvxtest::meshIsSound(same.get(), {true, true}));
}

TEST_F(Smoothing, FacetsWithACollapsedSideStayClosed) {
    // A pyramid whose sides are quadrilaterals with the apex repeated: the apex side has no edge.
    const std::vector<POINT3D> pts = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {1, 1, 2}};
    const std::vector<std::vector<int32_t>> faces = {
        {3, 2, 1, 0}, {0, 1, 4, 4}, {1, 2, 4, 4}, {2, 3, 4, 4}, {3, 0, 4, 4}};
    for (const int32_t level : {2, 3}) {
        SCOPED_TRACE(level);
        const Object pyramid(withEdges(scene_test::makeShape(pts, faces)));
        ASSERT_EQ(pyramid->mesh.edgeCount, 8);
        const Object smooth(Lisser_forme(pyramid.get(), 0));
        ASSERT_NE(smooth, nullptr);
        EXPECT_GT(smooth->mesh.facetCount, 5);
        EXPECT_TRUE(dvxtest::meshIsSound(smooth.get(), {true, true}));
        EXPECT_GT(dvxtest::signedVolume(smooth.get()), 0);
    }
}

TEST_F(Smoothing, PiecesOfACurvedEdgeBreakWhereTheEdgeDoes) {
    const Object cube(withEdges(scene_test::makeBox(1, 1, 1)));
    setRecords(cube.get(), 1, 1, 3);
    int32_t **facetEdges = nullptr, **edgeFacets = nullptr;
    Voisinage_aretes_facettes(cube.get(), &facetEdges, &edgeFacets);
    // Edge 0 loses its continuity at its second point on both facets' neighbouring sides: smooth only at its first.
    const EDGE e0 = cube->mesh.edges[0];
    for (int32_t e = 0; e < cube->mesh.edgeCount; ++e) {
        const EDGE& e1 = cube->mesh.edges[e];
        if (e == 0) continue;
        if (e1.first == e0.second) cube->mesh.breaks[3 * e + 1] = 0;
        if (e1.second == e0.second) cube->mesh.breaks[3 * e + 2] = 0;
    }
    cube->mesh.breaks[2] = 0;
    const int32_t smooth = Is_lisse(0, cube.get(), facetEdges, edgeFacets);
    Free(facetEdges[0]);
    Free(facetEdges);
    Free(edgeFacets[0]);
    Free(edgeFacets);
    ASSERT_EQ(smooth, 1);
    const Object result(Lisser_forme(cube.get(), 0));
    ASSERT_NE(result->mesh.breaks, nullptr);
    // The source's edges come first in the result, edge 0 as its three pieces.
    const uint8_t* f = result->mesh.breaks;
    EXPECT_EQ(std::vector<int>({f[0], f[1], f[2], f[3], f[4], f[5]}), std::vector<int>({0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(result->mesh.edges[0].first, e0.first);
    EXPECT_EQ(result->mesh.edges[2].second, e0.second);
}

TEST_F(Smoothing, AFailedSmoothingLeavesTheSourceAsItWas) {
    GEN3D* cube = withEdges(scene_test::makeBox(1, 1, 1));
    const int32_t start = allocationCount();
    ASSERT_FALSE(run([&] { Free_GEN3D(Lisser_forme(cube, 0)); }).raised);
    const int32_t total = allocationCount() - start;
    for (int32_t n = 1; n <= total; n += 3) {
        failAllocation(n);
        run([&] { Free_GEN3D(Lisser_forme(cube, 0)); });
        EXPECT_EQ(cube->mesh.breaks, nullptr);
        EXPECT_EQ(cube->mesh.uCount, 0);
    }
    EXPECT_TRUE(dvxtest::meshIsSound(cube, {true, true}));
    Free_GEN3D(cube);
}

}  // namespace

namespace {

TEST_F(Smoothing, SmoothedTreesKeepTheirMembersAndStayClosedWhenSmoothedTwice) {
    const Object cubeObject(withEdges(scene_test::makeBox(1, 1, 1)));
    const Object square(scene_test::makeCurve({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, false));
    GEN3D* cube = cubeObject.get();
    const Object group(scene_test::makeGroup({cube, square.get()}));  // copies of both
    const Object once(Smooth_GEN3D(group.get(), 0));
    ASSERT_NE(once, nullptr);
    ASSERT_TRUE(once->flags & GEN3D_GROUP);
    const GEN3D* shape = once->firstChild;
    ASSERT_NE(shape, nullptr);
    const GEN3D* curve = shape->next;
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(shape->mesh.facetCount, 54);
    EXPECT_EQ(curve->mesh.pointCount, 12) << "a closed square at level 3";
    EXPECT_EQ(curve->mesh.edgeCount, 0);
    const Object twice(Smooth_GEN3D(once.get(), 0));
    EXPECT_EQ(twice->firstChild->mesh.facetCount, 54 * 9);
    EXPECT_TRUE(dvxtest::meshIsSound(twice->firstChild, {true, true}));
    EXPECT_EQ(cube->mesh.breaks, nullptr);

    // A shape with crease records: level 0 keeps its own level, another level replaces it for the copy only.
    setRecords(cube, 1, 1, 2);
    for (const auto& [n, facetsPerFace] : {std::pair{0, 4}, std::pair{4, 16}}) {
        const Object copy(Smooth_GEN3D(cube, n));
        EXPECT_EQ(copy->mesh.facetCount, 6 * facetsPerFace) << n;
        EXPECT_TRUE(dvxtest::meshIsSound(copy.get(), {true, true}));
        EXPECT_EQ(cube->mesh.uCount, 2);
    }
    const Object empty(Init_GEN3D(GEN3D_GROUP, nullptr));
    const Object emptyCopy(Smooth_GEN3D(empty.get(), 0));
    EXPECT_EQ(emptyCopy->firstChild, nullptr);
}

}  // namespace
