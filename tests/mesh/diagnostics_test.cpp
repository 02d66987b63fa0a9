// Mesh diagnostics: planarity of facets, coincident points, cleaned copies and the comparison of point sets.
#include <vector>

#include "dalvex.h"
#include "host/host.h"
#include "host/mesh_checker.h"
#include "shapes.h"

namespace {

using Diagnostics = dvxtest::HostTest;
using meshtest::facetsOf;
using meshtest::makeShape;
using meshtest::tilted;

TEST_F(Diagnostics, FacetsArePlanarSkewOrDegenerate) {
    // Points 0 to 3 are a tilted square and 4 to 7 a quad whose corner 6 is lifted out of the
    // plane. Point 8 is the middle of side 0-1 and point 9 the centre of the square, a reflex
    // corner in the six-sided facet.
    const std::vector<POINT3D> points = {tilted(0, 0), tilted(2, 0), tilted(2, 2), tilted(0, 2), {0, 0, 0},
                                         {1, 0, 0},    {1, 1, 1},    {0, 1, 0},    tilted(1, 0), tilted(1, 1)};
    // The expected answer is 1 for a planar facet, 0 for a skew one and -1 for a degenerate one:
    // two corners, three in line, or one corner repeated.
    struct Case {
        std::vector<int32_t> facet;
        int32_t expected;
    } cases[] = {
        {{3, 0, 1, 2}, 1}, {{4, 0, 1, 2, 3}, 1}, {{6, 0, 8, 1, 2, 9, 3}, 1}, {{4, 4, 5, 6, 7}, 0},
        {{2, 0, 1}, -1},   {{3, 0, 8, 1}, -1},   {{3, 0, 0, 0}, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(IsNotFacetteGauche(points.data(), c.facet.data()), c.expected) << c.facet[0];

    // These lists carry no leading count, unlike the cases above.
    GEN3D* shape = makeShape(points, {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 8, 1}, {0, 8, 1, 2, 9, 3}});
    infos_forme infos;
    Init_infos_forme(&infos);
    infoFacets(shape, &infos);
    EXPECT_EQ(infos.nonPlanarFacets, 1);
    EXPECT_EQ(infos.degenerateFacets, 1);
    EXPECT_EQ(infos.largeFacets, 1);
    Libere_infos_forme(&infos);
    Free_GEN3D(shape);
}

TEST_F(Diagnostics, CleaningMergesEqualPointsAndDropsWhatDegenerates) {
    // Two unit squares side by side whose shared corners are given twice; a sliver facet over the copies.
    const std::vector<POINT3D> points = {{0, 0, 0},        {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                         {1.00005f, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1.00005f, 0}};
    GEN3D* shape = makeShape(points, {{0, 1, 2, 3}, {4, 5, 6, 7}, {1, 4, 2}});
    infos_forme infos;
    Init_infos_forme(&infos);
    infoCommonPoints(shape, &infos);
    // Points 1 and 4, and 2 and 7, lie 0.00005 apart. Every member of a group is counted, not just
    // the surplus copies, so two pairs give 4.
    EXPECT_EQ(infos.commonPoints, 4);
    EXPECT_EQ(infos.commonGroups, 2);
    Libere_infos_forme(&infos);

    // Both passes start from the same shape, so cleaning has to return a new one and leave its
    // input alone.
    for (uint8_t keep : {0, 1}) {
        SCOPED_TRACE(keep);
        GEN3D* clean = CleanUp_forme(shape, keep);
        EXPECT_EQ(clean->mesh.pointCount, 6);
        const auto facets = facetsOf(clean);
        // The sliver over the two copies is degenerate: dropped with keep 0; kept with keep 1, losing one of its
        // two equal neighbours.
        ASSERT_EQ(facets.size(), keep ? 3u : 2u);
        if (keep) {
            EXPECT_EQ(facets[2].size(), 2u);
        }
        // Two squares of four sides share one, which leaves 7 edges. The two-index facet kept with
        // keep 1 lies on that shared side and adds none.
        EXPECT_EQ(clean->mesh.edgeCount, 7);
        EXPECT_NEAR(dvxtest::surfaceArea(clean), 2, 1e-3);
        EXPECT_EQ(Correspond_forme(shape, clean, nullptr, nullptr), 1);
        Free_GEN3D(clean);
    }
    Free_GEN3D(shape);

    // A facet degenerate before cleaning is dropped with keep 0 and stays with keep 1.
    GEN3D* flat = makeShape({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}}, {{0, 1, 2}, {0, 1, 3}});
    // Facet 0 1 3 has its corners at x = 0, 1 and 2 on one line, so it has no area although its
    // points are distinct.
    GEN3D* dropped = CleanUp_forme(flat, 0);
    GEN3D* kept = CleanUp_forme(flat, 1);
    EXPECT_EQ(dropped->mesh.facetCount, 1);
    EXPECT_EQ(kept->mesh.facetCount, 2);
    Free_GEN3D(dropped);
    Free_GEN3D(kept);
    Free_GEN3D(flat);
}

TEST_F(Diagnostics, PointSetsCorrespondWhenEveryPointIsFound) {
    GEN3D* a = makeShape({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {3, 3, 3}}, {});
    GEN3D* b = makeShape({{1, 1, 0}, {0, 0, 0}}, {});
    GEN3D* c = makeShape({{1, 1, 0}, {0, 0, 0.5f}}, {});
    EXPECT_EQ(Correspond_forme(a, a, nullptr, nullptr), 1);
    // The question is one-sided: each point of the second shape must be found in the first. Here b
    // is a subset of a, so swapping them fails on (1, 0, 0) and (3, 3, 3).
    EXPECT_EQ(Correspond_forme(a, b, nullptr, nullptr), 1);
    EXPECT_EQ(Correspond_forme(b, a, nullptr, nullptr), 0);
    EXPECT_EQ(Correspond_forme(a, c, nullptr, nullptr), 0);
    POINT3D** sorted = GetSortedPOINT3D(a->mesh.points, 4);
    for (int32_t i = 0; i + 1 < 4; ++i) EXPECT_LE(Compare_POINT3D(sorted[i], sorted[i + 1]), 0);
    // The sorted array stands in for the first shape's points, and must give the same answer as
    // NULL did.
    EXPECT_EQ(Correspond_forme(a, b, sorted, nullptr), 1);
    Free(sorted);
    Free_GEN3D(a);
    Free_GEN3D(b);
    Free_GEN3D(c);
}

TEST_F(Diagnostics, CanonicalFacetsLoseIndicesEqualToTheirPredecessor) {
    GEN3D* shape = makeShape({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 1, 2, 0}, {2, 3, 0}});
    int32_t* old = nullptr;
    int32_t oldLength = 0;
    // The list of 6 + 4 entries from before the call is handed out through old and has to be freed
    // here. In the first facet the second 1 goes, and so does the leading 0, since the last index
    // is also 0; 4 + 4 entries remain.
    CanoniseFacettesForme(shape, &old, &oldLength);
    EXPECT_EQ(oldLength, 10);
    // The first entry is compared with the last.
    EXPECT_EQ(facetsOf(shape), (std::vector<std::vector<int32_t>>{{1, 2, 0}, {2, 3, 0}}));
    EXPECT_EQ(shape->mesh.facetListLength, 8);
    Free(old);
    Free_GEN3D(shape);
}

}  // namespace
