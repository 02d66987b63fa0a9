// Removing facets and points: facets renumbered in step, side arrays kept in step with the counts, and a hole left
// by removed facets closed by one facet along its border.
#include "repair_fixtures.h"

using namespace repair_test;

namespace {

// A flat copy of the facet list, counts included. The null guard matters because killing every
// facet leaves the pointer null.
std::vector<int32_t> facetList(const GEN3D* shape) {
    if (shape->mesh.facets == nullptr) return {};
    return std::vector<int32_t>(shape->mesh.facets, shape->mesh.facets + shape->mesh.facetListLength);
}

// The flat list is 4, 1, 2, 5, 6, 3, 0, 1, 6. Points 3 and 4 belong to no facet, so removing them
// changes only numbering.
GEN3D* strip() {
    // Points 0..6 along x; one facet [1, 2, 5, 6] and one [0, 1, 6].
    std::vector<POINT3D> points;
    // Each x equals the point's first index, so a point can still be recognised after it has been
    // renumbered.
    for (int i = 0; i < 7; ++i) points.push_back({float(i), float(i % 2), 0});
    return makeShape(points, {{1, 2, 5, 6}, {0, 1, 6}});
}

}  // namespace

// Two points cannot carry a facet, so the whole mesh is expected to empty, including the two
// points that were not named.
TEST_F(Repair, RemovingTheLastPointOfATriangleEmptiesIt) {
    GEN3D* triangle = makeShape({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    RemoveOnePoint(triangle, 2);
    EXPECT_EQ(triangle->mesh.pointCount, 0);
    EXPECT_EQ(triangle->mesh.facetCount, 0);
    EXPECT_EQ(triangle->mesh.edgeCount, 0);
    EXPECT_TRUE(dvxtest::meshIsSound(triangle));
    Free_GEN3D(triangle);
}

TEST_F(Repair, ReplacingAPointRenumbersEveryFacet) {
    GEN3D* shape = strip();
    const int32_t from = 5, to = 2;
    KillPtsREP3D(shape, &from, &to, 1);
    // Facet 1, 2, 5, 6 first becomes 1, 2, 2, 6, then index 6 drops to 5 as the gap at 5 closes.
    // The facet keeps its count of 4 because the repeated index is not merged.
    EXPECT_EQ(shape->mesh.pointCount, 6);
    // Point 2 now stands twice in a row; point 6 moved down to 5.
    EXPECT_EQ(facetList(shape), (std::vector<int32_t>{4, 1, 2, 2, 5, 3, 0, 1, 5}));
    EXPECT_FLOAT_EQ(shape->mesh.points[5].x, 6);
    EXPECT_TRUE(dvxtest::meshIsSound(shape));
    Free_GEN3D(shape);
}

TEST_F(Repair, RefusedRemovalsLeaveTheMeshAsItWas) {
    GEN3D* shape = strip();
    const std::vector<int32_t> before = facetList(shape);
    const int32_t edges = shape->mesh.edgeCount;
    // Index 3 and the kill value would be a valid request; the count of zero alone makes both
    // calls do nothing.
    const int32_t index = 3, killed = POINT_KILLED;
    KillPtsREP3D(shape, &index, &killed, 0);
    KillPtsGenFacetsREP3D(shape, &index, 0);
    EXPECT_EQ(facetList(shape), before);
    EXPECT_EQ(shape->mesh.pointCount, 7);
    EXPECT_EQ(shape->mesh.edgeCount, edges);
    Free_GEN3D(shape);
}

TEST_F(Repair, RemovedPointsTakeTheirMarksAlong) {
    GEN3D* shape = strip();
    shape->mesh.selection.marks = static_cast<uint8_t*>(Alloc(7, 1));
    for (int32_t i = 0; i < 7; ++i) shape->mesh.selection.marks[i] = i == 6 ? OCCUR_SELECTED : 0;
    shape->mesh.selection.count = 1;
    // Neither doomed point is selected, so the selection count must stay 1 while the mark of point
    // 6 slides down two places.
    const int32_t doomed[] = {3, 4}, values[] = {POINT_KILLED, POINT_KILLED};
    KillPtsREP3D(shape, doomed, values, 2);
    ASSERT_EQ(shape->mesh.pointCount, 5);
    EXPECT_EQ(shape->mesh.selection.marks[4], OCCUR_SELECTED);  // point 6 is now 4
    EXPECT_EQ(shape->mesh.selection.count, 1);
    GEN3D* copy = Copy_GEN3D(shape);
    EXPECT_TRUE(dvxtest::meshIsSound(copy));
    Free_GEN3D(copy);
    Free_GEN3D(shape);
}

TEST_F(Repair, KillingFacetsKeepsTheOthersInOrder) {
    GEN3D* cube = makeCube(Placement());
    // A facet is named by the address of its count. A quad takes five ints, so facet k starts at 5
    // * k.
    int32_t* doomed[] = {cube->mesh.facets + 5, cube->mesh.facets + 15};  // facets 1 and 3
    const std::vector<int32_t> before = facetList(cube);
    KillFacetsREP3D(cube, doomed, 2);
    EXPECT_EQ(cube->mesh.facetCount, 4);
    std::vector<int32_t> expected(before.begin(), before.begin() + 5);
    expected.insert(expected.end(), before.begin() + 10, before.begin() + 15);
    expected.insert(expected.end(), before.begin() + 20, before.end());
    EXPECT_EQ(facetList(cube), expected);
    int32_t* all[4];
    // The addresses are taken again from the shortened list, where the four remaining quads stand
    // at 0, 5, 10 and 15.
    for (int i = 0; i < 4; ++i) all[i] = cube->mesh.facets + 5 * i;
    KillFacetsREP3D(cube, all, 4);
    EXPECT_EQ(cube->mesh.facets, nullptr);
    EXPECT_EQ(cube->mesh.facetListLength, 0);
    EXPECT_EQ(cube->mesh.facetCount, 0);
    Free_GEN3D(cube);
}

TEST_F(Repair, KillPointsCopiesTheOthers) {
    const POINT3D points[4] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    const int32_t gone[] = {1, 3};
    // The source is const and the survivors come back in a new array that the caller frees. With
    // no survivor the result is null.
    POINT3D* kept = KillPoints(points, 4, gone, 2);
    ASSERT_NE(kept, nullptr);
    EXPECT_FLOAT_EQ(kept[0].x, 0);
    EXPECT_FLOAT_EQ(kept[1].x, 2);
    Free(kept);
    const int32_t everything[] = {0, 1, 2, 3};
    EXPECT_EQ(KillPoints(points, 4, everything, 4), nullptr);
}

TEST_F(Repair, RemovingACornerOfASolidClosesTheHole) {
    std::mt19937 rng(31);
    for (int trial = 0; trial < 8; ++trial) {
        GEN3D* cube = makeCube(trial == 0 ? Placement() : Placement::random(rng, 5.0));
        // Eight trials take each corner of the cube once.
        const int32_t corner = trial % 8;
        KillPtsGenFacetsREP3D(cube, &corner, 1);
        EXPECT_EQ(cube->mesh.pointCount, 7);
        EXPECT_EQ(cube->mesh.facetCount, 4);
        // The corner's three quads go and three stay: 15 ints, plus a count and six indices for
        // the new facet, 22 in all.
        EXPECT_EQ(cube->mesh.facetListLength, 3 * 5 + 7);  // three quads and the six-point border
        // Closedness is required here, but alike winding is not.
        EXPECT_TRUE(dvxtest::meshIsSound(cube, {true, false})) << "trial " << trial;
        Free_GEN3D(cube);
    }
}

TEST_F(Repair, RemovingTheMiddleOfAFlatGridLeavesNoKilledIndex) {
    // The border of the removed facets runs through corners with two edges: it still closes.
    std::vector<POINT3D> points;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) points.push_back({float(i), float(j), 0});
    // Point (i, j) has index i + 3 * j, so point 4 is the centre and belongs to all four quads.
    GEN3D* grid = makeShape(points, {{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}, {4, 5, 8, 7}});
    const int32_t middle = 4;
    KillPtsGenFacetsREP3D(grid, &middle, 1);
    EXPECT_EQ(grid->mesh.pointCount, 8);
    ASSERT_EQ(grid->mesh.facetCount, 1);
    // All four quads are gone, and one facet through the eight border points covers the same 2 x 2
    // area.
    EXPECT_EQ(grid->mesh.facets[0], 8);
    EXPECT_TRUE(dvxtest::meshIsSound(grid));
    EXPECT_NEAR(dvxtest::surfaceArea(grid), 4.0, 1e-6);
    Free_GEN3D(grid);
}
