// Facet utilities: counted-list searches, the walk around holed facets, splicing into counted lists, and
// canonical bridging of holes.
#include "repair_fixtures.h"

using namespace repair_test;

TEST_F(Repair, SearchesOfCountedLists) {
    const int32_t values[] = {4, 7, 9, 7};
    EXPECT_EQ(IntExiste(7, values, 4), 1);
    EXPECT_EQ(IntExiste(5, values, 4), -1);
    EXPECT_EQ(CyclicIntExiste(4, values, 4, 4, 2), 0);   // wraps
    EXPECT_EQ(CyclicIntExiste(4, values, 4, 2, 2), -1);  // tests 9 and 7 only
    EXPECT_EQ(CyclicIntExiste(4, values, 4, 0, 0), -1);
    const int32_t facet[] = {5, 10, 11, 12, 11, 13};
    EXPECT_EQ(CyclicFacExiste(11, facet, 3), 4);  // the second occurrence, searched from after the first
    EXPECT_EQ(CyclicFacExiste(11, facet, 5), 2);
    EXPECT_EQ(CyclicFacExiste(99, facet, 1), 0);
    const int32_t list[] = {3, 0, 1, 2, 4, 0, 1, 2, 3, 3, 5, 6, 7};
    EXPECT_EQ(OffsetFacet(list, 0), 0);
    EXPECT_EQ(OffsetFacet(list, 2), 9);
}

TEST_F(Repair, TheWalkStepsOverBridges) {
    // Outer 0 1 2 3, hole 4 5 6 entered from 0 along the bridge 0-4.
    const int32_t facet[] = {9, 0, 4, 6, 5, 4, 0, 1, 2, 3};
    int32_t out = -1;
    EXPECT_FALSE(SuccPtInFac(7, facet, &out));
    EXPECT_EQ(out, 2);
    // From the first 0 the side 0-4 is the bridge walked back at positions 5-6: the walk goes on to 1.
    EXPECT_TRUE(SuccPtInFac(1, facet, &out));
    EXPECT_EQ(out, 1);
    EXPECT_FALSE(PrecPtInFac(7, facet, &out));
    EXPECT_EQ(out, 0);
    const int32_t repeated[] = {4, 1, 2, 2, 3};
    out = -7;
    EXPECT_FALSE(SuccPtInFac(2, repeated, &out));
    EXPECT_EQ(out, -7);
    std::vector<POINT3D> points = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {2, 2, 0}, {4, 2, 0}, {3, 4, 0}};
    EXPECT_TRUE(HoledFacet(points.data(), facet));
    const int32_t plain[] = {4, 0, 1, 2, 3};
    EXPECT_FALSE(HoledFacet(points.data(), plain));
}

TEST_F(Repair, SplicingIntoACountedList) {
    struct Case {
        int32_t value, mode;
        std::vector<int32_t> source, expected;
    };
    const Case cases[] = {
        {8, REPLACE_AFTER, {1, 2}, {6, 5, 6, 7, 8, 1, 2}},  // after the last: appended
        {6, REPLACE_BEFORE, {1}, {5, 5, 1, 6, 7, 8}},
        {6, REPLACE_VALUE, {1, 2}, {5, 5, 1, 2, 7, 8}},
        {6, REPLACE_VALUE, {}, {3, 5, 7, 8}},      // removal
        {9, REPLACE_AFTER, {1}, {4, 5, 6, 7, 8}},  // absent: nothing
    };
    for (const Case& c : cases) {
        auto* list = static_cast<int32_t*>(Alloc(5, sizeof(int32_t)));
        const int32_t start[] = {4, 5, 6, 7, 8};
        std::copy(start, start + 5, list);
        Remplacer(c.value, &list, c.source.data(), static_cast<int32_t>(c.source.size()), c.mode);
        EXPECT_EQ(std::vector<int32_t>(list, list + 1 + list[0]), c.expected) << c.value << " mode " << c.mode;
        Free(list);
    }
}

TEST_F(Repair, CanonicalHolesTakeTheShortestBridge) {
    // Outer square 0..3 (side 10), hole 4 5 6 near corner 0, or near corner 2 for the second case.
    struct Case {
        const char* name;
        std::vector<POINT3D> hole;  // walked 4 6 5 from the bridge: against the outer loop
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {"near the bridge already there", {{2, 2, 0}, {4, 2, 0}, {3, 4, 0}}, {9, 0, 4, 6, 5, 4, 0, 1, 2, 3}},
        {"near the far corner", {{6, 6, 0}, {7, 6, 0}, {8, 8, 0}}, {9, 2, 6, 5, 4, 6, 2, 3, 0, 1}},
        {"touching a side", {{10, 5, 0}, {8, 6, 0}, {8, 4, 0}}, {8, 4, 6, 5, 4, 2, 3, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<POINT3D> points = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
        points.insert(points.end(), c.hole.begin(), c.hole.end());
        GEN3D* shape = makeShape(points, {{0, 4, 6, 5, 4, 0, 1, 2, 3}});
        const double area = dvxtest::surfaceArea(shape);
        CanonizeFacets(shape);
        EXPECT_EQ(std::vector<int32_t>(shape->mesh.facets, shape->mesh.facets + shape->mesh.facetListLength),
                  c.expected);
        EXPECT_NEAR(dvxtest::surfaceArea(shape), area, 1e-4);
        EXPECT_TRUE(dvxtest::meshIsSound(shape));
        Free_GEN3D(shape);
    }
}
