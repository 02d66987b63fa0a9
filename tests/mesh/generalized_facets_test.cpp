// Holed facets from nested curves: a curve and the curves directly inside it become one facet with holes, in any
// plane, with the area of the outline less its holes.
#include "repair_fixtures.h"

using namespace repair_test;

namespace {

// A closed square of side s centred on (c, c) in the plane z = 0, turned by the placement.
GEN3D* square(float c, float s, const Placement& placement, bool clockwise = false) {
    std::vector<POINT3D> points = {
        {c - s / 2, c - s / 2, 0}, {c + s / 2, c - s / 2, 0}, {c + s / 2, c + s / 2, 0}, {c - s / 2, c + s / 2, 0}};
    // Exchanging corners 1 and 3 gives the order 0 3 2 1, the same square walked the other way.
    if (clockwise) std::swap(points[1], points[3]);
    // The points are turned before the curve is created, so the curve and its box are built from
    // the final coordinates.
    placement.apply(points);
    GEN3D* curve = Cree_forme_courbe(points.data(), 4, 2);
    Update_Box_GEN3D(curve);
    return curve;
}

}  // namespace

TEST_F(Repair, NestedSquaresBecomeOneHoledFacetInAnyPlane) {
    const Placement flat;
    const Placement upright{{0, 1, 0}, 1.5707963267948966, 1, {5, 0, 0}};  // the plane x = 5
    std::mt19937 rng(43);
    // The generator has a fixed seed, so the random placement is the same in each run.
    for (const Placement& placement : {flat, upright, Placement::random(rng, 1.0)}) {
        GEN3D* outer = square(0, 10, placement);
        GEN3D* inner = square(0, 4, placement, true);
        GEN3D* island = square(0, 2, placement);
        // The inner curve is passed first: the nesting has to be found from the geometry, not from
        // the order of the array.
        GEN3D* const two[] = {inner, outer};
        GEN3D** shapes = MakeGeneralizedFacets(two, 2);
        EXPECT_EQ(arraySize(reinterpret_cast<void**>(shapes)), 1);
        EXPECT_EQ(shapes[0]->mesh.pointCount, 8);
        EXPECT_EQ(shapes[0]->mesh.facetCount, 1);
        // Four outer corners and four of the hole, plus one repeat of each end of the bridge that
        // joins the two loops, make 10 indices over 8 points.
        EXPECT_EQ(shapes[0]->mesh.facets[0], 10);
        EXPECT_TRUE(HoledFacet(shapes[0]->mesh.points, shapes[0]->mesh.facets));
        // The outer square of 100 less the hole of 16 leaves 84.
        EXPECT_NEAR(dvxtest::surfaceArea(shapes[0]), 84.0, 1e-3);
        EXPECT_TRUE(dvxtest::meshIsSound(shapes[0]));
        // The array ends with NULL. Each shape is freed first, then the array itself; the input
        // curves stay with the caller and are freed separately.
        for (GEN3D** s = shapes; *s; ++s) Free_GEN3D(*s);
        Free(shapes);

        // The island lies inside the hole, so it is not directly inside the outer square. It comes
        // back as a second shape of its own, four points and area 2 * 2, instead of a further loop
        // in the first facet.
        GEN3D* const three[] = {island, outer, inner};
        shapes = MakeGeneralizedFacets(three, 3);
        EXPECT_EQ(arraySize(reinterpret_cast<void**>(shapes)), 2);
        EXPECT_EQ(shapes[1]->mesh.pointCount, 4);
        EXPECT_EQ(shapes[1]->mesh.facets[0], 4);
        EXPECT_NEAR(dvxtest::surfaceArea(shapes[1]), 4.0, 1e-3);
        for (GEN3D** s = shapes; *s; ++s) Free_GEN3D(*s);
        Free(shapes);
        Free_GEN3D(outer);
        Free_GEN3D(inner);
        Free_GEN3D(island);
    }
}

TEST_F(Repair, OneClosedCurveStaysACurveWithOneFacet) {
    GEN3D* curve = square(0, 2, Placement());
    GEN3D* const one[] = {curve};
    GEN3D** result = MakeGeneralizedFacets(one, 1);
    ASSERT_EQ(arraySize(reinterpret_cast<void**>(result)), 1);
    EXPECT_TRUE(result[0]->flags & GEN3D_CURVE);
    EXPECT_EQ(result[0]->mesh.facetCount, 1);
    // One count and four indices: a single loop needs no bridge, so no index is repeated.
    EXPECT_EQ(result[0]->mesh.facetListLength, 5);
    Free_GEN3D(result[0]);
    Free(result);
    Free_GEN3D(curve);
}

TEST_F(Repair, ASingleOpenCurveBecomesAShapeOfOneFacet) {
    GEN3D* curve = square(0, 2, Placement());
    // The points are the same four as in the closed case and only the flag differs. The result is
    // then a shape instead of a curve, and its facet joins the last point to the first, which
    // gives the full area of 4.
    curve->flags |= GEN3D_OPEN;
    GEN3D* const one[] = {curve};
    GEN3D** result = MakeGeneralizedFacets(one, 1);
    ASSERT_EQ(arraySize(reinterpret_cast<void**>(result)), 1);
    EXPECT_TRUE(result[0]->flags & GEN3D_SHAPE);
    EXPECT_EQ(result[0]->mesh.pointCount, 4);
    EXPECT_EQ(result[0]->mesh.facetCount, 1);
    EXPECT_EQ(result[0]->mesh.facets[0], 4);
    EXPECT_NEAR(dvxtest::surfaceArea(result[0]), 4.0, 1e-4);
    EXPECT_TRUE(dvxtest::meshIsSound(result[0]));
    Free_GEN3D(result[0]);
    Free(result);
    Free_GEN3D(curve);
}
