// Coplanar and colinear merging and repeated indices: the facet structure changes, the points do not move, and the
// area (and for solids the volume and closedness) is kept.
#include <random>

#include "repair_fixtures.h"

using namespace repair_test;

namespace {

std::vector<int32_t> facetList(const GEN3D* shape) {
    if (shape->mesh.facets == nullptr) return {};
    return std::vector<int32_t>(shape->mesh.facets, shape->mesh.facets + shape->mesh.facetListLength);
}

// A grid of n x n unit quads in the plane z = 0, turned by the placement; quads listed in `skip` are left out and
// those in `reverse` wound the other way.
GEN3D* grid(int n, const Placement& placement, std::vector<int> skip = {}, std::vector<int> reverse = {}) {
    std::vector<POINT3D> points;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) points.push_back({float(i), float(j), 0});
    placement.apply(points);
    std::vector<std::vector<int32_t>> facets;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int q = j * n + i;
            if (std::find(skip.begin(), skip.end(), q) != skip.end()) continue;
            const int32_t a = j * (n + 1) + i;
            std::vector<int32_t> quad = {a, a + 1, a + n + 2, a + n + 1};
            if (std::find(reverse.begin(), reverse.end(), q) != reverse.end()) quad = {a, a + n + 1, a + n + 2, a + 1};
            facets.push_back(quad);
        }
    return makeShape(points, facets);
}

}  // namespace

TEST_F(Repair, CoplanarNeighboursBecomeOneFacet) {
    std::mt19937 rng(37);
    for (int trial = 0; trial < 6; ++trial) {
        const Placement placement = trial == 0 ? Placement() : Placement::random(rng, trial % 2 ? 0.3 : 40.0);
        GEN3D* triangles = makeShape({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
        KillCoplanarEdges(triangles);
        EXPECT_EQ(triangles->mesh.facetCount, 1);
        EXPECT_EQ(triangles->mesh.facets[0], 4);
        EXPECT_EQ(triangles->mesh.pointCount, 4);
        Free_GEN3D(triangles);

        GEN3D* flat = grid(3, placement);
        const double area = dvxtest::surfaceArea(flat);
        KillCoplanarEdges(flat);
        EXPECT_EQ(flat->mesh.facetCount, 1) << "trial " << trial;
        EXPECT_NEAR(dvxtest::surfaceArea(flat), area, 1e-4 * area);
        EXPECT_TRUE(dvxtest::meshIsSound(flat));
        Free_GEN3D(flat);
    }
}

TEST_F(Repair, AMissingOrReversedCentreLeavesAHole) {
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed centre" : "missing centre");
        GEN3D* flat = reversed ? grid(3, Placement(), {}, {4}) : grid(3, Placement(), {4});
        KillCoplanarEdges(flat);
        ASSERT_EQ(flat->mesh.facetCount, reversed ? 2 : 1);
        // The eight flat quads: one facet whose outer square and hole are joined by a bridge (16 + 4 + 2 indices
        // when the bridge runs from a corner of the outer square).
        const int32_t* merged = reversed ? flat->mesh.facets + 5 : flat->mesh.facets;
        EXPECT_TRUE(HoledFacet(flat->mesh.points, merged));
        EXPECT_EQ(merged[0], 12 + 4 + 2);
        EXPECT_NEAR(dvxtest::surfaceArea(flat), reversed ? 9.0 : 8.0, 1e-4);  // each facet counts its own area
        Free_GEN3D(flat);
    }
}

// Larger grids with quads left out or reversed: the flat quads merge into facets (holed where they enclose a gap)
// whose areas add up to the quads', and no facet is left that could still merge, whatever the order in which the
// merged facets grew.
TEST_F(Repair, LargerGridsWithGapsMergeIntoFacetsOfTheirArea) {
    std::mt19937 rng(11);
    for (const int n : {12, 24}) {
        std::vector<int> skip, reverse;
        for (int q = 0; q < n * n; ++q) {
            const unsigned r = rng() % 100;
            if (r < 5)
                skip.push_back(q);
            else if (r < 7)
                reverse.push_back(q);
        }
        SCOPED_TRACE(n);
        GEN3D* flat = grid(n, Placement(), skip, reverse);
        KillCoplanarEdges(flat);
        EXPECT_NEAR(dvxtest::surfaceArea(flat), double(n * n - static_cast<int>(skip.size())), 1e-4 * n * n);
        EXPECT_TRUE(dvxtest::meshIsSound(flat));
        const int32_t before = flat->mesh.facetCount;
        EXPECT_LE(before, 1 + static_cast<int32_t>(reverse.size()) + static_cast<int32_t>(skip.size()));
        KillCoplanarEdges(flat);
        EXPECT_EQ(flat->mesh.facetCount, before);
        Free_GEN3D(flat);
    }
}

TEST_F(Repair, FacetsThatAreNotQuiteCoplanarStaySeparate) {
    // Normals differing by about 0.0002 in one coordinate.
    GEN3D* bent = makeShape({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0.0002f}, {2, 1, 0.0002f}},
                            {{0, 1, 2, 3}, {1, 4, 5, 2}});
    KillCoplanarEdges(bent);
    EXPECT_EQ(bent->mesh.facetCount, 2);
    Free_GEN3D(bent);
}

TEST_F(Repair, MergingASolidKeepsItClosedWithItsVolume) {
    // A cube of side 2 made of 2 x 2 quads per face: merging gives back the six faces.
    std::mt19937 rng(41);
    for (int trial = 0; trial < 5; ++trial) {
        const Placement placement = trial == 0 ? Placement() : Placement::random(rng, 1.0);
        std::vector<POINT3D> points;
        std::vector<std::vector<int32_t>> facets;
        GEN3D* cube = makeCube(Placement{{0, 0, 1}, 0, 2, {0, 0, 0}});
        for (int32_t i = 0; i < 8; ++i) points.push_back(cube->mesh.points[i]);
        Free_GEN3D(cube);
        // Split each face into four quads through its centre and edge midpoints (shared between faces).
        auto pointAt = [&](POINT3D p) {
            for (size_t i = 0; i < points.size(); ++i)
                if (points[i].x == p.x && points[i].y == p.y && points[i].z == p.z) return int32_t(i);
            points.push_back(p);
            return int32_t(points.size() - 1);
        };
        for (const auto& face : cubeFaces()) {
            POINT3D c[4];
            for (int k = 0; k < 4; ++k)
                c[k] = POINT3D{cubeCorner(face[k]).x * 2, cubeCorner(face[k]).y * 2, cubeCorner(face[k]).z * 2};
            const auto mid = [](POINT3D a, POINT3D b) {
                return POINT3D{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
            };
            const int32_t centre = pointAt(mid(c[0], c[2]));
            for (int k = 0; k < 4; ++k)
                facets.push_back(
                    {pointAt(c[k]), pointAt(mid(c[k], c[(k + 1) % 4])), centre, pointAt(mid(c[(k + 3) % 4], c[k]))});
        }
        placement.apply(points);
        GEN3D* solid = makeShape(points, facets);
        KillCoplanarEdges(solid);
        EXPECT_EQ(solid->mesh.facetCount, 6) << "trial " << trial;
        EXPECT_TRUE(dvxtest::meshIsSound(solid, {false, true}));
        EXPECT_NEAR(dvxtest::signedVolume(solid), 8.0, 1e-3);
        KillColinearEdges(solid);
        EXPECT_EQ(solid->mesh.pointCount, 8);
        EXPECT_TRUE(dvxtest::meshIsSound(solid, {true, true}));
        EXPECT_NEAR(dvxtest::signedVolume(solid), 8.0, 1e-3);
        Free_GEN3D(solid);
    }
}

TEST_F(Repair, StraightSidePointsAndLoosePointsGo) {
    GEN3D* quad = makeShape({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {5, 5, 5}}, {{0, 1, 2, 3, 4}});
    KillColinearEdges(quad);
    EXPECT_EQ(quad->mesh.pointCount, 4);
    EXPECT_EQ(facetList(quad), (std::vector<int32_t>{4, 0, 1, 2, 3}));
    EXPECT_FLOAT_EQ(quad->mesh.points[1].x, 2);
    EXPECT_NEAR(dvxtest::surfaceArea(quad), 2.0, 1e-6);
    Free_GEN3D(quad);
}

TEST_F(Repair, RepeatedIndicesAreDropped) {
    GEN3D* shape = makeShape({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{1, 2, 2, 3, 1}, {0, 1, 2}});
    KillRedundantPtInFacets(shape);
    EXPECT_EQ(facetList(shape), (std::vector<int32_t>{3, 1, 2, 3, 3, 0, 1, 2}));
    const std::vector<int32_t> clean = facetList(shape);
    KillRedundantPtInFacets(shape);
    EXPECT_EQ(facetList(shape), clean);
    Free_GEN3D(shape);
    // A facet of one index repeated keeps it once, so the mesh stays one that every reader accepts (a facet of no
    // side is refused as unsound).
    GEN3D* collapsed = makeShape({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}, {2, 2, 2}, {1, 1}});
    KillRedundantPtInFacets(collapsed);
    EXPECT_EQ(facetList(collapsed), (std::vector<int32_t>{3, 0, 1, 2, 1, 2, 1, 1}));
    EXPECT_EQ(collapsed->mesh.facetCount, 3);
    // The repairs refuse (raise) an unsound body: a second pass takes this one.
    EXPECT_FALSE(run([&] { KillRedundantPtInFacets(collapsed); }).raised) << eventerror;
    EXPECT_EQ(facetList(collapsed), (std::vector<int32_t>{3, 0, 1, 2, 1, 2, 1, 1}));
    Free_GEN3D(collapsed);
}
