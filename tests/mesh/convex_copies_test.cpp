// Convex copies made through the boolean engine: the copy keeps the surface and the volume, its facets are all
// convex, a group keeps its order and a curve comes back unchanged; the original is never touched.
#include <utility>
#include <vector>

#include "dalvex.h"
#include "host/host.h"
#include "host/mesh_checker.h"
#include "shapes.h"

namespace {

using ConvexCopies = dvxtest::HostTest;
using meshtest::facetsOf;
using meshtest::makeShape;
using meshtest::tilted;

// An L of area 3 and perimeter 8, listed counter-clockwise. Its corner at (1, 1) is reflex, so the
// outline is not convex and has to be cut into at least two pieces.
const std::vector<std::pair<float, float>> kL = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};

// An L prism of height 3: volume 9, area 2 * 3 + 8 * 3.
GEN3D* makeLPrism() {
    // Points 0 to 5 are the bottom outline and 6 to 11 the top one, so k + 6 lies right above k.
    std::vector<POINT3D> points;
    for (auto [x, y] : kL) points.push_back({x, y, 0});
    for (auto [x, y] : kL) points.push_back({x, y, 3});
    // The bottom is listed backwards so that its normal points down and out of the solid, while
    // the top keeps the counter-clockwise order. Facets facing inwards would spoil the signed
    // volume.
    std::vector<std::vector<int32_t>> facets = {{5, 4, 3, 2, 1, 0}, {6, 7, 8, 9, 10, 11}};
    // The % 6 closes the ring: for k = 5 the side is {5, 0, 6, 11}.
    for (int32_t k = 0; k < 6; ++k) facets.push_back({k, (k + 1) % 6, (k + 1) % 6 + 6, k + 6});
    return makeShape(points, facets);
}

// Makes a curve with points and edges but no facets. The caller frees it.
GEN3D* makeCurve(const std::vector<POINT3D>& points, bool open) {
    GEN3D* curve = makeShape(points, {}, GEN3D_CURVE);
    if (open) dataSetGEN3DStatus(curve, GEN3D_OPEN, true);
    Cree_aretes_forme(curve);
    return curve;
}

void expectConvexFacets(const GEN3D* shape) {
    for (std::vector<int32_t> facet : facetsOf(shape)) {
        // MyConvexPolygon takes a facet as the mesh stores it, with the point count in front of
        // the indices, so {0, 1, 2} is passed as {3, 0, 1, 2}. The loop variable is a copy, so the
        // insertion touches nothing else.
        facet.insert(facet.begin(), static_cast<int32_t>(facet.size()));
        EXPECT_EQ(MyConvexPolygon(facet.data(), shape->mesh.points), 1);
    }
}

// Returns a copy of the points, so it still holds the old values if the object changes afterwards.
std::vector<POINT3D> pointsOf(const GEN3D* object) {
    return {object->mesh.points, object->mesh.points + object->mesh.pointCount};
}

// Compares coordinates exactly, without a tolerance, because the points are expected to be
// unchanged and not merely close.
bool samePoints(const std::vector<POINT3D>& a, const std::vector<POINT3D>& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (a[k].x != b[k].x || a[k].y != b[k].y || a[k].z != b[k].z) return false;
    return true;
}

TEST_F(ConvexCopies, AConvexCopyKeepsVolumeAndAreaAndLeavesTheOriginal) {
    GEN3D* prism = makeLPrism();
    // Both snapshots are taken before the call, so that the checks at the end can show whether the
    // original was changed.
    const auto facetsBefore = facetsOf(prism);
    const auto pointsBefore = pointsOf(prism);
    GEN3D* copy = Convex_GEN3D(prism);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, prism);
    EXPECT_TRUE(copy->flags & GEN3D_SHAPE);
    // The prism has 8 facets: 6 sides, which are convex already, and 2 caps. Cutting each cap into
    // at least two pieces gives 10 or more.
    EXPECT_GT(copy->mesh.facetCount, 8);  // both caps were cut
    // The volume is signed, so this also fails if the copy's facets were turned inside out.
    EXPECT_NEAR(dvxtest::signedVolume(copy), 9, 1e-4);
    EXPECT_NEAR(dvxtest::surfaceArea(copy), 2 * 3 + 8 * 3, 1e-4);
    expectConvexFacets(copy);
    EXPECT_EQ(facetsOf(prism), facetsBefore);
    EXPECT_TRUE(samePoints(pointsOf(prism), pointsBefore));
    Free_GEN3D(copy);
    Free_GEN3D(prism);
}

TEST_F(ConvexCopies, AGroupBecomesAGroupOfConvexCopiesInTheSameOrder) {
    GEN3D* prism = makeLPrism();
    GEN3D* curve = makeCurve({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, true);  // straight: no face the engine could take
    GEN3D* spot = New_SPOT3D(1);
    // The list of members ends with a null pointer.
    GEN3D* members[] = {curve, prism, spot, nullptr};
    GEN3D* group = Group_GEN3D(members);
    ASSERT_NE(group, nullptr);
    GEN3D* copy = Convex_GEN3D(group);
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->flags & GEN3D_GROUP);
    std::vector<const GEN3D*> kids;
    // The children are collected in list order, so the checks by index below also check that the
    // order of members was kept.
    for (const GEN3D* child = copy->firstChild; child != nullptr; child = child->next) kids.push_back(child);
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_TRUE(kids[0]->flags & GEN3D_CURVE);
    EXPECT_TRUE(samePoints(pointsOf(kids[0]), pointsOf(curve)));
    EXPECT_TRUE(kids[1]->flags & GEN3D_SHAPE);
    EXPECT_NEAR(dvxtest::signedVolume(kids[1]), 9, 1e-4);
    expectConvexFacets(kids[1]);
    // The spot is none of the three kinds that carry geometry here, yet it keeps its place in the
    // group.
    EXPECT_FALSE(kids[2]->flags & (GEN3D_SHAPE | GEN3D_CURVE | GEN3D_GROUP));
    Free_GEN3D(copy);
    // Freeing the group does not release the objects it was made from, so the spot, prism and
    // curve are freed on their own.
    Free_GEN3D(group);
    Free_GEN3D(spot);
    Free_GEN3D(prism);
    Free_GEN3D(curve);
}

// The closed L is not convex, but a curve has no facets to cut, so its points must come back in
// the same number and order, with the open flag as it was.
TEST_F(ConvexCopies, ACurveComesBackAsACopyOfItself) {
    const std::vector<std::pair<std::vector<POINT3D>, bool>> cases = {
        {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, true},                                    // straight
        {{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}, false},  // a closed L
    };
    for (const auto& [points, open] : cases) {
        GEN3D* curve = makeCurve(points, open);
        GEN3D* copy = Convex_GEN3D(curve);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, curve);
        EXPECT_TRUE(copy->flags & GEN3D_CURVE);
        EXPECT_EQ((copy->flags & GEN3D_OPEN) != 0, open);
        EXPECT_TRUE(samePoints(pointsOf(copy), points));
        Free_GEN3D(copy);
        Free_GEN3D(curve);
    }
}

TEST_F(ConvexCopies, OneFacetBecomesConvexFacetsCoveringIt) {
    std::vector<POINT3D> points;
    // Places the outline in a tilted plane, so the cut is not tried only on a facet lying in a
    // coordinate plane. The area is still 3.
    for (auto [x, y] : kL) points.push_back(tilted(x, y));
    GEN3D* shape = makeShape(points, {{0, 1, 2, 3, 4, 5}});
    GEN3D* pieces = Convex_Facet(shape, shape->mesh.facets);
    ASSERT_NE(pieces, nullptr);
    EXPECT_GE(pieces->mesh.facetCount, 2);
    EXPECT_NEAR(dvxtest::surfaceArea(pieces), 3, 1e-4);
    expectConvexFacets(pieces);
    Free_GEN3D(pieces);
    // Refused: too few distinct points, an index outside the mesh.
    const std::vector<std::vector<int32_t>> refused = {{2, 0, 1}, {3, 0, 1, 1}, {3, 0, 1, 6}, {3, -1, 1, 2}};
    // Each list starts with its point count. The shape has points 0 to 5, so 6 is just past the
    // end and -1 just before the start. A refusal gives null, so there is nothing to free.
    for (const auto& facet : refused) EXPECT_EQ(Convex_Facet(shape, facet.data()), nullptr);
    Free_GEN3D(shape);
}

}  // namespace
