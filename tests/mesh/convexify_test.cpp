// The convex split of facets: pieces are convex, keep the area and the sense, and only what is needed is added.
#include <cmath>
#include <string>
#include <vector>

#include "dalvex.h"
#include "host/host.h"
#include "host/mesh_checker.h"
#include "shapes.h"

namespace {

using Convexify = dvxtest::HostTest;
using meshtest::facetsOf;
using meshtest::makeShape;
using meshtest::tilted;

// The area is unsigned and the corners may run either way: the T is listed clockwise, the other
// outlines counter-clockwise. The test walks each outline in both orders, so the listed sense does
// not matter.
struct FlatCase {
    std::string name;
    std::vector<std::pair<double, double>> corners;
    double area;
};

std::vector<FlatCase> flatCases() {
    std::vector<std::pair<double, double>> star;
    for (int32_t k = 0; k < 10; ++k) {
        // Odd corners lie at radius 0.4 and even ones at 1.0, 36 degrees apart, which makes every
        // inner corner reflex. The area is ten triangles from the centre, each 0.5 * 1.0 * 0.4 *
        // sin 36°, about 1.176 in all.
        const double r = k % 2 ? 0.4 : 1.0, a = M_PI * k / 5;
        star.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return {
        {"L", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 3},
        {"T", {{0, 2}, {0, 3}, {3, 3}, {3, 2}, {2, 2}, {2, 0}, {1, 0}, {1, 2}}, 5},
        {"comb", {{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}, 11},
        {"star", star, 10 * 0.5 * 0.4 * std::sin(M_PI / 5)},
    };
}

TEST_F(Convexify, PiecesAreConvexAndKeepTheAreaInATiltedPlane) {
    for (const FlatCase& c : flatCases()) {
        for (bool clockwise : {false, true}) {
            SCOPED_TRACE(c.name + (clockwise ? " clockwise" : ""));
            std::vector<POINT3D> points;
            std::vector<int32_t> facet;
            for (size_t k = 0; k < c.corners.size(); ++k) {
                points.push_back(tilted(c.corners[k].first, c.corners[k].second));
                // Only the order of the indices is reversed, the points stay where they are: six
                // corners give 5 4 3 2 1 0.
                facet.push_back(static_cast<int32_t>(clockwise ? c.corners.size() - 1 - k : k));
            }
            GEN3D* shape = makeShape(points, {facet});
            POINT3D before;
            // Convexify_GEN3D edits the shape in place, so the normal of the whole facet has to be
            // taken before the call.
            Normal_facet(&before, shape->mesh.points, shape->mesh.facets);
            EXPECT_EQ(Convexify_GEN3D(shape, 0), 0);
            // Each outline has at least one reflex corner, so one facet must become two or more.
            EXPECT_GT(shape->mesh.facetCount, 1);
            EXPECT_NEAR(dvxtest::surfaceArea(shape), c.area, 1e-4 * c.area);
            EXPECT_TRUE(dvxtest::meshIsSound(shape));
            for (std::vector<int32_t> piece : facetsOf(shape)) {
                // facetsOf gives bare index lists, while Normal_facet and MyConvexPolygon read a
                // list that starts with its count. The loop variable is a copy, so the insertion
                // touches neither the shape nor the list being walked.
                piece.insert(piece.begin(), static_cast<int32_t>(piece.size()));
                POINT3D normal;
                Normal_facet(&normal, shape->mesh.points, piece.data());
                // Every piece runs the way the facet ran.
                EXPECT_GT(normal.x * before.x + normal.y * before.y + normal.z * before.z, 0.99);
                EXPECT_EQ(MyConvexPolygon(piece.data(), shape->mesh.points), 1);
            }
            Free_GEN3D(shape);
        }
    }
}

// Side 2-3 runs from (2, 1) to the reflex corner (1, 1); carried on, it meets side 5-0 at (0, 1),
// which becomes point 6. The pieces then have corners 0 1 2 3 6 and 3 4 5 6.
TEST_F(Convexify, TheLGainsOnePointWhereItsReflexSideMeetsTheOppositeSide) {
    GEN3D* shape = makeShape({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}, {{0, 1, 2, 3, 4, 5}});
    Convexify_GEN3D(shape, 1);
    // This has to stop the test on failure, because point 6 is read next.
    ASSERT_EQ(shape->mesh.pointCount, 7);
    const POINT3D& added = shape->mesh.points[6];
    EXPECT_FLOAT_EQ(added.x, 0);
    EXPECT_FLOAT_EQ(added.y, 1);
    EXPECT_EQ(shape->mesh.facetListLength, 6 + 5);  // a 5-point piece and a quad
    // The new point and the reflex corner it starts from are the selection.
    ASSERT_NE(shape->mesh.selection.marks, nullptr);
    EXPECT_EQ(shape->mesh.selection.count, 2);
    // Only the low bit of each mark is compared, so other bits may hold anything.
    for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(shape->mesh.selection.marks[i] & 1, (i == 3 || i == 6) ? 1 : 0) << i;
    EXPECT_GT(shape->mesh.edgeCount, 0);
    EXPECT_TRUE(dvxtest::meshIsSound(shape));
    Free_GEN3D(shape);
}

TEST_F(Convexify, ATinyFacetWhoseEveryVertexIsLevelStillSplits) {
    // An L of side 0.006 in a plane x = 5: its raw normal is tiny, so the extreme is sought along x, where every
    // vertex is level.
    const float s = 0.003f;
    GEN3D* shape = makeShape({{5, 0, 0}, {5, 2 * s, 0}, {5, 2 * s, s}, {5, s, s}, {5, s, 2 * s}, {5, 0, 2 * s}},
                             {{0, 1, 2, 3, 4, 5}});
    Convexify_GEN3D(shape, 0);
    // The expected area is 2.7e-5, so the tolerance must be far below it: losing even one s by s
    // square, 9e-6, has to show.
    EXPECT_NEAR(dvxtest::surfaceArea(shape), 3 * s * s, 1e-9);
    Free_GEN3D(shape);
}

TEST_F(Convexify, QuadsAndConvexFacetsAreLeftAlone) {
    // The first facet is a quad with a reflex corner at (1, 0.5), where the cross product of its
    // sides is -1.5. It must still come back unsplit, as must the convex five-sided facet.
    const std::vector<POINT3D> points = {{0, 0, 0}, {2, 0, 0},    {1, 0.5f, 0}, {1, 2, 0}, {3, 0, 0},
                                         {4, 1, 0}, {3.5f, 2, 0}, {2.5f, 2, 0}, {2, 1, 0}};
    GEN3D* shape = makeShape(points, {{0, 1, 2, 3}, {4, 5, 6, 7, 8}});
    const auto before = facetsOf(shape);
    Convexify_GEN3D(shape, 0);
    EXPECT_EQ(facetsOf(shape), before);
    EXPECT_EQ(shape->mesh.pointCount, 9);
    Free_GEN3D(shape);
}

TEST_F(Convexify, SplittingKeepsTheVolumeOfAPrism) {
    // An L prism: the two L caps are split, the sides are not.
    const std::vector<std::pair<float, float>> l = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    std::vector<POINT3D> points;
    for (auto [x, y] : l) points.push_back({x, y, 0});
    for (auto [x, y] : l) points.push_back({x, y, 3});
    // Point i + 6 lies above point i. The bottom cap is listed backwards so that it faces down,
    // and for k = 5 the side quad closes the ring as 5 0 6 11.
    std::vector<std::vector<int32_t>> facets = {{5, 4, 3, 2, 1, 0}, {6, 7, 8, 9, 10, 11}};
    for (int32_t k = 0; k < 6; ++k) facets.push_back({k, (k + 1) % 6, (k + 1) % 6 + 6, k + 6});
    GEN3D* prism = makeShape(points, facets);
    ASSERT_NEAR(dvxtest::signedVolume(prism), 9, 1e-4);
    Convexify_GEN3D(prism, 0);
    EXPECT_GT(prism->mesh.facetCount, 8);
    EXPECT_NEAR(dvxtest::signedVolume(prism), 9, 1e-4);
    // Two caps of area 3 and a perimeter of 8 times the height 3 give 30.
    EXPECT_NEAR(dvxtest::surfaceArea(prism), 2 * 3 + 8 * 3, 1e-4);
    // The points added on the caps' sides go into the side facets too, so the prism stays closed.
    EXPECT_TRUE(dvxtest::meshIsSound(prism, {.closed = true, .wound = true}));
    Free_GEN3D(prism);
}

TEST_F(Convexify, SplitReturnsThePiecesAndGrowsThePoints) {
    const POINT3D l[] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
    // The points must come from Alloc, not from the constant array, because the split takes the
    // address of the pointer and grows the array.
    POINT3D* points = static_cast<POINT3D*>(Alloc(6, sizeof(POINT3D)));
    for (int32_t i = 0; i < 6; ++i) points[i] = l[i];
    int32_t count = 6, facet[] = {6, 0, 1, 2, 3, 4, 5};
    int32_t* pieces = nullptr;
    ASSERT_EQ(SplitNonConvexFac(facet, &points, &count, &pieces), 2);
    EXPECT_EQ(count, 7);
    // The pieces are packed one after the other, each led by its count, so the second count sits
    // at 1 + pieces[0]. Five corners and four make 9.
    EXPECT_EQ(pieces[0] + pieces[1 + pieces[0]], 9);
    Free(pieces);
    Free(points);
}

}  // namespace
