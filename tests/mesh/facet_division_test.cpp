// Division of facets crossed by other meshes: cutting keeps each copy's area, adds the crossing points, and after
// a clean-up the cut solid is closed again with its volume.
#include "repair_fixtures.h"

using namespace repair_test;

TEST_F(Repair, CrossedFacetsAreCutWhereTheOtherMeshPasses) {
    std::mt19937 rng(47);
    for (int trial = 0; trial < 6; ++trial) {
        Placement turn = trial == 0 ? Placement() : Placement::random(rng, 1.0);
        turn.shift = POINT3D{0, 0, 0};
        GEN3D* a = makeCube(turn);
        Placement shifted = turn;
        std::vector<POINT3D> offset = {{0.5f, 0.3f, 0.2f}};
        const POINT3D origin{0, 0, 0};
        AxisRotationPts(offset.data(), 1, turn.angle, &origin, &turn.axis);
        shifted.shift = offset[0];
        GEN3D* b = makeCube(shifted);
        // b gets one more facet, far away, so that it comes first.
        std::vector<int32_t> extra;
        for (const POINT3D& q : {POINT3D{50, 50, 50}, POINT3D{51, 50, 50}, POINT3D{50, 51, 50}})
            extra.push_back(Cree_point_forme(b, &q));
        Cree_facette_forme(b, 3, extra.data());
        GEN3D* objects[] = {a, b};
        GEN3D** copies = DivideIntersectedFacets(objects, 2);
        ASSERT_EQ(arraySize(reinterpret_cast<void**>(copies)), 2);
        EXPECT_EQ(objects[0], b);  // sorted in place, most facets first
        GEN3D* cutB = copies[0];
        GEN3D* plainA = copies[1];  // the last mesh is cut by nothing
        EXPECT_EQ(plainA->mesh.facetCount, 6);
        EXPECT_GT(cutB->mesh.facetCount, 7) << "trial " << trial;
        EXPECT_NEAR(dvxtest::surfaceArea(cutB), dvxtest::surfaceArea(b), 1e-4);
        EXPECT_TRUE(dvxtest::meshIsSound(cutB));
        // The cube part closes again once the crossing points join the neighbouring facets.
        int32_t* triangle = nullptr;  // the far triangle, after the pieces of the faces
        for (int32_t k = 0; k < cutB->mesh.facetCount; ++k) {
            int32_t* f = dataGetPtrFacet(cutB, k);
            if (cutB->mesh.points[f[1]].x >= 49) triangle = f;
        }
        ASSERT_NE(triangle, nullptr);
        KillFacetsREP3D(cutB, &triangle, 1);
        cleanTopology(cutB, 0, 0.001);
        EXPECT_TRUE(dvxtest::meshIsSound(cutB, {true, true})) << "trial " << trial;
        EXPECT_NEAR(dvxtest::signedVolume(cutB), 1.0, 1e-4);
        for (GEN3D** c = copies; *c; ++c) Free_GEN3D(*c);
        Free(copies);
        Free_GEN3D(a);
        Free_GEN3D(b);
    }
}

TEST_F(Repair, MeshesApartComeBackAsPlainCopiesLargestFirst) {
    GEN3D* small = makeShape({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    GEN3D* cube = makeCube(Placement{{0, 0, 1}, 0, 1, {5, 5, 5}});
    GEN3D* objects[] = {small, cube};
    GEN3D** copies = DivideIntersectedFacets(objects, 2);
    ASSERT_EQ(arraySize(reinterpret_cast<void**>(copies)), 2);
    EXPECT_EQ(copies[0]->mesh.facetCount, 6);
    EXPECT_EQ(copies[1]->mesh.facetCount, 1);
    for (GEN3D** c = copies; *c; ++c) Free_GEN3D(*c);
    Free(copies);
    Free_GEN3D(small);
    Free_GEN3D(cube);
}

TEST_F(Repair, ACutThroughTwoVerticesAddsNoPoint) {
    // A square in z = 0, cut along its diagonal by an upright quad in the plane x = y.
    GEN3D* blade = makeShape({{-1, -1, -1}, {2, 2, -1}, {2, 2, 1}, {-1, -1, 1}}, {{0, 1, 2, 3}});
    {
        // Two facets (both sides of the square), so that the square comes first and is the one cut.
        GEN3D* more = makeShape({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}, {3, 2, 1, 0}});
        GEN3D* objects[] = {more, blade};
        GEN3D** copies = DivideIntersectedFacets(objects, 2);
        ASSERT_NE(copies, nullptr);
        EXPECT_EQ(copies[0]->mesh.pointCount, 4);
        EXPECT_EQ(copies[0]->mesh.facetCount, 4);
        EXPECT_EQ(copies[0]->mesh.facetListLength, 10 + 2 * 3);
        for (GEN3D** c = copies; *c; ++c) Free_GEN3D(*c);
        Free(copies);
        Free_GEN3D(more);
    }
    Free_GEN3D(blade);
}
