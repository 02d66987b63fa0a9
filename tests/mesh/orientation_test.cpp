// Facet orientation: every part of a shape ends up wound alike and, on request, outward, whatever the turn and
// size of the solid; the inside test and the traversal ring underneath it.
#include <random>
#include <tuple>

#include "repair_fixtures.h"

using namespace repair_test;

namespace {

::testing::AssertionResult outwardAndClosed(const GEN3D* shape, double volume) {
    const ::testing::AssertionResult sound = dvxtest::meshIsSound(shape, {true, true});
    if (!sound) return sound;
    const double v = dvxtest::signedVolume(shape);
    if (std::fabs(v - volume) > 1e-3 * volume)
        return ::testing::AssertionFailure() << "volume " << v << " not " << volume;
    return ::testing::AssertionSuccess();
}

std::vector<int32_t> facetList(const GEN3D* shape) {
    return std::vector<int32_t>(shape->mesh.facets, shape->mesh.facets + shape->mesh.facetListLength);
}

}  // namespace

TEST_F(Repair, TurnedCubesOfAnySizeEndUpOutward) {
    std::mt19937 rng(5);
    for (const double size : {0.01, 0.5, 10.0, 1e4}) {
        for (int trial = 0; trial < 40; ++trial) {
            const Placement placement = Placement::random(rng, size);
            const int reversed = trial == 0 ? 0x3f : int(rng() % 64);
            SCOPED_TRACE(::testing::Message() << "size " << size << " trial " << trial << " reversed " << reversed);
            GEN3D* cube = makeCube(placement, reversed);
            Orient_Facets_GEN3D(cube, -1, nullptr);
            EXPECT_TRUE(outwardAndClosed(cube, size * size * size));
            Free_GEN3D(cube);
        }
    }
}

TEST_F(Repair, OutwardCubesAreLeftAsTheyAre) {
    std::mt19937 rng(11);
    for (int trial = 0; trial < 50; ++trial) {
        GEN3D* cube = makeCube(Placement::random(rng, trial % 2 ? 0.3 : 300.0));
        const std::vector<int32_t> before = facetList(cube);
        Orient_Facets_GEN3D(cube, -1, nullptr);
        EXPECT_EQ(facetList(cube), before) << "trial " << trial;
        Free_GEN3D(cube);
    }
}

TEST_F(Repair, EachSeparatePartIsTurnedOutwardOnItsOwn) {
    std::mt19937 rng(3);
    std::vector<POINT3D> points;
    std::vector<std::vector<int32_t>> facets;
    for (int part = 0; part < 3; ++part) {
        Placement placement = Placement::random(rng, 2.0);
        placement.shift = POINT3D{float(10 * part), 0, 0};
        std::vector<POINT3D> corners;
        for (int i = 0; i < 8; ++i) corners.push_back(cubeCorner(i));
        placement.apply(corners);
        const int32_t base = static_cast<int32_t>(points.size());
        points.insert(points.end(), corners.begin(), corners.end());
        for (int f = 0; f < 6; ++f) {
            const int* c = cubeFaces()[f];
            // The middle part is inside out, the last one mixed.
            if (part == 1 || (part == 2 && f % 2 == 1))
                facets.push_back({base + c[0], base + c[3], base + c[2], base + c[1]});
            else
                facets.push_back({base + c[0], base + c[1], base + c[2], base + c[3]});
        }
    }
    GEN3D* shape = makeShape(points, facets);
    Orient_Facets_GEN3D(shape, -1, nullptr);
    EXPECT_TRUE(outwardAndClosed(shape, 3 * 8.0));
    Free_GEN3D(shape);
}

TEST_F(Repair, AGivenFacetIsTheReferenceOfItsShapeOnly) {
    const Placement plain;
    GEN3D* const members[] = {makeCube(plain, 0x3f), makeCube(plain, 0x01), nullptr};
    GEN3D* group = Group_GEN3D(members);  // copies: the second has facet 0 reversed, the others disagree with it
    Free_GEN3D(members[0]);
    Free_GEN3D(members[1]);
    GEN3D* first = group->firstChild;
    GEN3D* second = first->next;
    const std::vector<int32_t> firstBefore = facetList(first);
    const std::vector<int32_t> reference(second->mesh.facets, second->mesh.facets + 5);
    Orient_Facets_GEN3D(group, 6, nullptr);  // global facet 6: facet 0 of the second cube
    EXPECT_EQ(facetList(first), firstBefore);
    EXPECT_EQ(std::vector<int32_t>(second->mesh.facets, second->mesh.facets + 5), reference);
    EXPECT_TRUE(dvxtest::meshIsSound(second, {true, true}));
    EXPECT_NEAR(dvxtest::signedVolume(second), -1.0, 1e-6);  // all follow the inward reference
    Free_GEN3D(group);
}

TEST_F(Repair, TheChangeCallbackBracketsEveryReversalOfTheTraversal) {
    static std::vector<int32_t> calls;
    calls.clear();
    GEN3D* cube = makeCube(Placement(), 0x3e);  // facet 0 outward, the other five reversed
    Orient_Facets_GEN3D(cube, 0, [](GEN3D*, int32_t*, int32_t after) { calls.push_back(after); });
    ASSERT_EQ(calls.size(), 10u);
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i], int32_t(i % 2));
    EXPECT_TRUE(outwardAndClosed(cube, 1.0));
    Free_GEN3D(cube);
}

TEST_F(Repair, AFacetNumberBeyondTheTreeChangesNothing) {
    GEN3D* cube = makeCube(Placement(), 0x3f);
    const std::vector<int32_t> before = facetList(cube);
    Orient_Facets_GEN3D(cube, 6, nullptr);
    Orient_Facets_GEN3D(nullptr, -1, nullptr);
    EXPECT_EQ(facetList(cube), before);
    Free_GEN3D(cube);
}

TEST_F(Repair, InsideTestHoldsForTurnedCubes) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(0.02, 0.98);
    for (int trial = 0; trial < 60; ++trial) {
        const double size = trial % 3 == 0 ? 0.05 : trial % 3 == 1 ? 1.0 : 2000.0;
        const Placement placement = Placement::random(rng, size);
        GEN3D* cube = makeCube(placement);
        std::vector<POINT3D> probes = {{0.5f, 0.5f, 0.5f}};
        for (int i = 0; i < 5; ++i) probes.push_back(POINT3D{float(unit(rng)), float(unit(rng)), float(unit(rng))});
        const size_t insideCount = probes.size();
        probes.push_back({1.5f, 0.5f, 0.5f});
        probes.push_back({-0.5f, 0.5f, 0.5f});
        probes.push_back({0.5f, 2.0f, 0.5f});
        probes.push_back({0.5f, 0.5f, -3.0f});
        placement.apply(probes);
        for (size_t i = 0; i < probes.size(); ++i)
            EXPECT_EQ(PtInsideVolume(&probes[i], cube), i < insideCount) << "trial " << trial << " probe " << i;
        Free_GEN3D(cube);
    }
}

TEST_F(Repair, ARayThroughASharedEdgeOrCornerCountsOnce) {
    GEN3D* cube = makeCube(Placement());
    // Turned a quarter about z and an eighth about y, the cube's edges and corners cross the x axis rays.
    std::vector<POINT3D> corners;
    for (int i = 0; i < 8; ++i) corners.push_back(cubeCorner(i));
    GEN3D* turned = makeCube(Placement{{0, 0, 1}, 0.7853981633974483, 1, {0, 0, 0}});
    // The ray from the centre of the unturned cube along y = 0.5 meets its right face once; one from the middle
    // of a diamond meets the far edge where two facets join, counted once.
    const POINT3D centre{0.5f, 0.5f, 0.5f};
    EXPECT_TRUE(PtInsideVolume(&centre, cube));
    const POINT3D diamondMiddle{0, 0.70710678f, 0.5f};  // the ray leaves through the edge at x = 0.7071
    EXPECT_TRUE(PtInsideVolume(&diamondMiddle, turned));
    const POINT3D beforeCorner{-1, 0.70710678f, 0.5f};  // enters at a corner edge, leaves at the opposite one
    EXPECT_FALSE(PtInsideVolume(&beforeCorner, turned));
    Free_GEN3D(turned);
    Free_GEN3D(cube);
}

TEST_F(Repair, TheRingReturnsItsValuesInOrderAndWraps) {
    FIFO* fifo = openFIFO(2);
    EXPECT_TRUE(isEmptyFIFO(fifo));
    for (int round = 0; round < 3; ++round) {
        writeFIFO(fifo, 10 + round);
        writeFIFO(fifo, 20 + round);
        EXPECT_FALSE(isEmptyFIFO(fifo));
        EXPECT_EQ(readFIFO(fifo), 10 + round);
        EXPECT_EQ(readFIFO(fifo), 20 + round);
        EXPECT_TRUE(isEmptyFIFO(fifo));
    }
    closeFIFO(fifo);
}

TEST_F(Repair, TheTraversalKeepsOutOfFacetsMarkedWithItsStopValue) {
    GEN3D* cube = makeCube(Placement());
    TablesParcours* tables = prepareTablesParcours(cube);
    FIFO* fifo = openFIFO(6);
    for (const int32_t mark : {-2, -3}) {
        std::vector<int32_t> marks(6, 0);
        marks[1] = mark;  // facet 1 (the top) is the only one not next to facet 0
        const int32_t visited = ExplorerConnexe(cube, 0, nullptr, nullptr, fifo, marks.data(), tables, 0, nullptr);
        EXPECT_EQ(visited, mark == -2 ? 5 : 6);
        EXPECT_EQ(marks[0], 1);
        EXPECT_EQ(marks[1] > 0, mark == -3);
    }
    std::vector<uint8_t> borders(cube->mesh.edgeCount, 1);
    std::vector<int32_t> marks(6, 0);
    EXPECT_EQ(ExplorerConnexe(cube, 0, nullptr, nullptr, fifo, marks.data(), tables, 0, borders.data()), 1);
    closeFIFO(fifo);
    libereTablesParcours(tables, cube);
    Free_GEN3D(cube);
}

TEST_F(Repair, SidesWithoutEdgeLeadToNoNeighbour) {
    // A pyramid whose apex facets repeat the apex index (a pointed cap): the repeated side has no edge.
    const std::vector<POINT3D> points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 0.5f, 1}};
    GEN3D* shape = makeShape(points, {{0, 3, 2, 1}, {0, 1, 4, 4}, {1, 2, 4, 4}, {2, 3, 4, 4}, {3, 0, 4, 4}});
    TablesParcours* tables = prepareTablesParcours(shape);
    int32_t slot = -1, edge = -1, count = 0;
    for (int32_t c = nextVoisin(1, -1, &slot, &edge, tables, nullptr); c >= 0;
         c = nextVoisin(1, slot, &slot, &edge, tables, nullptr)) {
        EXPECT_GE(edge, 0);
        EXPECT_LT(edge, shape->mesh.edgeCount);
        ++count;
    }
    EXPECT_EQ(count, 3);
    libereTablesParcours(tables, shape);
    Orient_Facets_GEN3D(shape, -1, nullptr);
    EXPECT_GT(dvxtest::signedVolume(shape), 0);
    Free_GEN3D(shape);
}

TEST_F(Repair, ACavityEndsUpFacingIntoItsHollow) {
    std::mt19937 rng(19);
    for (int trial = 0; trial < 10; ++trial) {
        // An outer cube of side 4 with a cube of side 1 hollowed out of it, both turned alike, wound at random.
        const Placement turn = Placement::random(rng, 1.0);
        std::vector<POINT3D> points;
        std::vector<std::vector<int32_t>> facets;
        for (const auto& [side, offset, flip] :
             {std::tuple{1.0f, 1.5f, int(rng() % 2)}, {4.0f, 0.0f, int(rng() % 2)}}) {
            const int32_t base = static_cast<int32_t>(points.size());
            for (int i = 0; i < 8; ++i) {
                const POINT3D c = cubeCorner(i);
                points.push_back({c.x * side + offset, c.y * side + offset, c.z * side + offset});
            }
            for (int f = 0; f < 6; ++f) {
                const int* c = cubeFaces()[f];
                if (flip)
                    facets.push_back({base + c[0], base + c[3], base + c[2], base + c[1]});
                else
                    facets.push_back({base + c[0], base + c[1], base + c[2], base + c[3]});
            }
        }
        turn.apply(points);
        GEN3D* shape = makeShape(points, facets);
        Orient_Facets_GEN3D(shape, -1, nullptr);
        EXPECT_TRUE(outwardAndClosed(shape, 64.0 - 1.0)) << "trial " << trial;
        Free_GEN3D(shape);
    }
}

TEST_F(Repair, ClosedPartsThatOverlapStayOutward) {
    std::mt19937 rng(43);
    for (const double size : {0.01, 1.0, 100.0}) {
        for (int trial = 0; trial < 10; ++trial) {
            SCOPED_TRACE(::testing::Message() << "size " << size << " trial " << trial);
            // Two unit cubes, the second pushed half into the first and listed with its face x = 0.5 (inside the
            // first cube) first; both wound outward.
            const Placement turn = Placement::random(rng, size);
            std::vector<POINT3D> points;
            std::vector<std::vector<int32_t>> facets;
            for (const POINT3D offset : {POINT3D{0, 0, 0}, POINT3D{0.5f, 0.25f, 0.25f}}) {
                const int32_t base = static_cast<int32_t>(points.size());
                for (int i = 0; i < 8; ++i) {
                    const POINT3D c = cubeCorner(i);
                    points.push_back({c.x + offset.x, c.y + offset.y, c.z + offset.z});
                }
                for (int f : {4, 0, 1, 2, 3, 5}) {
                    const int* c = cubeFaces()[f];
                    facets.push_back({base + c[0], base + c[1], base + c[2], base + c[3]});
                }
            }
            turn.apply(points);
            GEN3D* shape = makeShape(points, facets);
            const std::vector<int32_t> before = facetList(shape);
            Orient_Facets_GEN3D(shape, -1, nullptr);
            EXPECT_EQ(facetList(shape), before);
            EXPECT_TRUE(outwardAndClosed(shape, 2 * size * size * size));
            Free_GEN3D(shape);
        }
    }
}
