// Topology cleaning: coincident points become one and points inside edges join the facets of those edges, so that
// a solid made of loose facets or with T-junctions comes out closed, with its area and volume kept.
#include <algorithm>
#include <random>
#include <set>
#include <tuple>

#include "repair_fixtures.h"

using namespace repair_test;

namespace {

// A cube whose facets each have their own four points (24 points, nothing shared).
GEN3D* looseCube(const Placement& placement) {
    std::vector<POINT3D> points;
    std::vector<std::vector<int32_t>> facets;
    for (int f = 0; f < 6; ++f) {
        std::vector<int32_t> facet;
        for (int k = 0; k < 4; ++k) {
            facet.push_back(static_cast<int32_t>(points.size()));
            points.push_back(cubeCorner(cubeFaces()[f][k]));
        }
        facets.push_back(facet);
    }
    placement.apply(points);
    return makeShape(points, facets);
}

// A unit cube whose top face is cut into four quads: the side faces meet the midpoints of the top edges only as
// T-junctions.
GEN3D* cubeWithSplitTop(const Placement& placement) {
    std::vector<POINT3D> points;
    for (int i = 0; i < 8; ++i) points.push_back(cubeCorner(i));
    // 8..11: midpoints of the top edges (y = 0, x = 1, y = 1, x = 0), 12: top centre.
    points.push_back({0.5f, 0, 1});
    points.push_back({1, 0.5f, 1});
    points.push_back({0.5f, 1, 1});
    points.push_back({0, 0.5f, 1});
    points.push_back({0.5f, 0.5f, 1});
    placement.apply(points);
    std::vector<std::vector<int32_t>> facets = {{0, 2, 3, 1},  {0, 1, 5, 4},   {2, 6, 7, 3},
                                                {0, 4, 6, 2},  {1, 3, 7, 5},   {4, 8, 12, 11},
                                                {8, 5, 9, 12}, {12, 9, 7, 10}, {11, 12, 10, 6}};
    return makeShape(points, facets);
}

// A closed pyramid of height 1 on a square of side 2 whose front side is two triangles meeting the base edge at a
// point k that lies 0.000005 off that edge; a sliver (B0, B1, k) closes the gap between them. 8 facets.
GEN3D* pyramidWithSliver(const Placement& placement) {
    std::vector<POINT3D> points = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {0, 0, 1}, {0, -1 + 5e-6f, 0}};
    placement.apply(points);
    const std::vector<std::vector<int32_t>> facets = {{0, 3, 2}, {0, 2, 1}, {1, 2, 4}, {2, 3, 4},
                                                      {3, 0, 4}, {0, 5, 4}, {5, 1, 4}, {0, 1, 5}};
    return makeShape(points, facets);
}

// Points scattered over a few tolerances, each given one to three times, in a random order: the clusters in which a
// tolerant sort puts a point that equals neither copy between two copies of one position.
std::vector<POINT3D> scatteredCopies(std::mt19937& rng, double tolerance, int positions) {
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<POINT3D> points;
    for (int i = 0; i < positions; ++i) {
        const POINT3D p{float(1 + 6 * tolerance * unit(rng)), float(2 + 6 * tolerance * unit(rng)),
                        float(-1 + 6 * tolerance * unit(rng))};
        for (int copies = 1 + static_cast<int>(rng() % 3); copies > 0; --copies) points.push_back(p);
    }
    std::shuffle(points.begin(), points.end(), rng);
    return points;
}

bool twoPointsAtOnePlace(const GEN3D* shape) {
    std::set<std::tuple<float, float, float>> seen;
    for (int32_t i = 0; i < shape->mesh.pointCount; ++i) {
        const POINT3D& p = shape->mesh.points[i];
        if (!seen.insert({p.x, p.y, p.z}).second) return true;
    }
    return false;
}

}  // namespace

TEST_F(Repair, CleaningJoinsLooseFacetsIntoAClosedSolid) {
    std::mt19937 rng(23);
    for (const double size : {0.05, 1.0, 500.0}) {
        for (int trial = 0; trial < 10; ++trial) {
            const Placement placement = Placement::random(rng, size);
            GEN3D* cube = looseCube(placement);
            const double area = dvxtest::surfaceArea(cube);
            EXPECT_FALSE(dvxtest::meshIsSound(cube, {true, false}));
            EXPECT_EQ(cleanTopology(cube, 0, 0.001 * (size < 1 ? 1 : size)), 0);
            EXPECT_EQ(cube->mesh.pointCount, 8);
            EXPECT_EQ(cube->mesh.facetCount, 6);
            EXPECT_TRUE(dvxtest::meshIsSound(cube, {true, true}));
            EXPECT_NEAR(dvxtest::surfaceArea(cube), area, 1e-4 * area);
            EXPECT_NEAR(dvxtest::signedVolume(cube), size * size * size, 1e-4 * size * size * size);
            Free_GEN3D(cube);
        }
    }
}

TEST_F(Repair, CleaningClosesTJunctionsAtAnyAngle) {
    std::mt19937 rng(29);
    for (int trial = 0; trial < 20; ++trial) {
        const Placement placement = trial == 0 ? Placement() : Placement::random(rng, trial % 2 ? 3.0 : 0.2);
        SCOPED_TRACE(::testing::Message() << "trial " << trial);
        GEN3D* cube = cubeWithSplitTop(placement);
        const double s3 = placement.scale * placement.scale * placement.scale;
        const double area = dvxtest::surfaceArea(cube);
        ASSERT_FALSE(dvxtest::meshIsSound(cube, {true, false}));
        cleanTopology(cube, 0, 0.001);
        EXPECT_EQ(cube->mesh.pointCount, 13);
        EXPECT_EQ(cube->mesh.facetListLength, 9 * 5 + 4);  // each side face under the top gains one point
        EXPECT_TRUE(dvxtest::meshIsSound(cube, {true, true}));
        EXPECT_NEAR(dvxtest::surfaceArea(cube), area, 1e-4 * area);
        EXPECT_NEAR(dvxtest::signedVolume(cube), s3, 1e-4 * s3);
        Free_GEN3D(cube);
    }
}

TEST_F(Repair, APointNearAnEdgeGoesIntoBothItsFacetsAndASliverFoldsAway) {
    std::mt19937 rng(31);
    for (int trial = 0; trial < 10; ++trial) {
        SCOPED_TRACE(::testing::Message() << "trial " << trial);
        const Placement placement = trial == 0 ? Placement() : Placement::random(rng, 1.0);
        GEN3D* pyramid = pyramidWithSliver(placement);
        ASSERT_TRUE(dvxtest::meshIsSound(pyramid, {.closed = true, .wound = true}));
        cleanTopology(pyramid, 0, 1e-5);
        EXPECT_EQ(pyramid->mesh.pointCount, 6);
        EXPECT_EQ(pyramid->mesh.facetCount, 7);
        EXPECT_TRUE(dvxtest::meshIsSound(pyramid, {.closed = true, .wound = true}));
        EXPECT_NEAR(dvxtest::signedVolume(pyramid), 4.0 / 3, 1e-5);
        Free_GEN3D(pyramid);
    }
}

TEST_F(Repair, PointsAtOnePlaceAlwaysBecomeOne) {
    std::mt19937 rng(37);
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(::testing::Message() << "trial " << trial);
        for (const double t : {0.0001, 0.001}) {
            GEN3D* shape = makeShape(scatteredCopies(rng, t, 30), {});
            cleanTopology(shape, 0, t);
            EXPECT_FALSE(twoPointsAtOnePlace(shape)) << "cleaning at " << t;
            Free_GEN3D(shape);
        }
        GEN3D* shape = makeShape(scatteredCopies(rng, 0.0001, 30), {});
        GEN3D* clean = CleanUp_forme(shape, 0);
        EXPECT_FALSE(twoPointsAtOnePlace(clean)) << "cleaned copy";
        Free_GEN3D(clean);
        const std::vector<POINT3D> points = scatteredCopies(rng, 0.0003, 30);
        const size_t half = points.size() / 2;
        GEN3D* parts[] = {makeShape({points.begin(), points.begin() + static_cast<std::ptrdiff_t>(half)}, {}),
                          makeShape({points.begin() + static_cast<std::ptrdiff_t>(half), points.end()}, {})};
        GEN3D** weld = Weld_REP3D(parts, 2);
        ASSERT_NE(weld, nullptr);
        EXPECT_FALSE(twoPointsAtOnePlace(weld[0])) << "weld";
        Free_GEN3D(weld[0]);
        Free(weld);
        for (GEN3D* part : parts) Free_GEN3D(part);
        Free_GEN3D(shape);
    }
}

TEST_F(Repair, FacetsThatAMergeFoldsAwayGoAndTheSolidStaysClosed) {
    // A tetrahedron whose apex is two points 0.00005 apart joined by two thin triangles: merged at 0.0001, the
    // thin triangles fold onto themselves and go, and the tetrahedron is left closed.
    std::mt19937 rng(47);
    for (int trial = 0; trial < 10; ++trial) {
        SCOPED_TRACE(::testing::Message() << "trial " << trial);
        std::vector<POINT3D> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.00005f, 0, 1}};
        const Placement placement = trial == 0 ? Placement() : Placement::random(rng, 1.0);
        placement.apply(points);
        GEN3D* shape = makeShape(points, {{0, 2, 1}, {0, 1, 3}, {1, 2, 4}, {2, 0, 4}, {3, 1, 4}, {0, 3, 4}});
        ASSERT_TRUE(dvxtest::meshIsSound(shape, {.closed = true, .wound = true}));
        cleanTopology(shape, 0, 0.0001);
        EXPECT_EQ(shape->mesh.pointCount, 4);
        EXPECT_EQ(shape->mesh.facetCount, 4);
        EXPECT_TRUE(dvxtest::meshIsSound(shape, {.closed = true, .wound = true}));
        EXPECT_NEAR(dvxtest::signedVolume(shape), 1.0 / 6, 1e-5);
        Free_GEN3D(shape);
    }
}

TEST_F(Repair, OnlySelectedEdgeEndsReceivePointsWhenAsked) {
    GEN3D* unmarked = cubeWithSplitTop(Placement());
    const int32_t length = unmarked->mesh.facetListLength;
    cleanTopology(unmarked, 1, 0.001);  // no mark array: nothing is marked, nothing inserted
    EXPECT_EQ(unmarked->mesh.facetListLength, length);
    Free_GEN3D(unmarked);

    GEN3D* marked = cubeWithSplitTop(Placement());
    const int32_t n = marked->mesh.pointCount;
    marked->mesh.selection.marks = static_cast<uint8_t*>(Alloc(n, 1));
    for (int32_t i = 0; i < n; ++i) marked->mesh.selection.marks[i] = 0x02;
    cleanTopology(marked, 1, 0.001);
    EXPECT_TRUE(dvxtest::meshIsSound(marked, {true, true}));
    Free_GEN3D(marked);
}

TEST_F(Repair, CleaningLeavesCurvesAndWalksGroups) {
    const std::vector<POINT3D> line = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}};
    GEN3D* curve = Cree_forme_courbe(line.data(), 3, 1);
    GEN3D* const members[] = {looseCube(Placement()), curve, nullptr};
    GEN3D* group = Group_GEN3D(members);
    cleanTopology(curve, 0, 0.001);
    EXPECT_EQ(curve->mesh.pointCount, 3);
    cleanTopology(group, 0, 0.001);
    EXPECT_EQ(group->firstChild->mesh.pointCount, 8);
    EXPECT_EQ(group->firstChild->next->mesh.pointCount, 3);
    Free_GEN3D(members[0]);
    Free_GEN3D(curve);
    Free_GEN3D(group);
}

TEST_F(Repair, CleaningShowsOneProgressStepPerEdge) {
    GEN3D* cube = looseCube(Placement());
    const int32_t edges = cube->mesh.edgeCount;
    clearSlotCalls();
    cleanTopology(cube, 0, 0.001);
    EXPECT_GE(slotCallCount("DoWait"), edges);
    Free_GEN3D(cube);
}
