// Measures of meshes and polylines in closed form, and intersections that lie on both operands.
#include <gtest/gtest.h>

#include "host/host.h"

#include <cmath>
#include <random>

#include "dalvex/geometry.h"
#include "dalvex/measures.h"
#include "meshes.h"

using geometry_test::same;

using geometry_test::TestMesh;

namespace {

// Expected x and y in the segment table for parallel lines and for a point refused by the inside
// option. At this magnitude neighbouring floats are far more than 1e-5 apart, so the EXPECT_NEAR
// checks demand this exact value.
constexpr float kNone = -3.4028235e38f;

}  // namespace

using Intersections = dvxtest::HostTest;
using Measures = dvxtest::HostTest;

TEST_F(Measures, BoxesHaveTheirClosedFormAreaAndVolume) {
    const struct {
        float x0, x1, y0, y1, z0, z1;
    } boxes[] = {{0, 1, 0, 1, 0, 1}, {-1, 2, 3, 3.5f, -4, 6}, {10, 12, 10, 11, 10, 10.25f}};
    for (const auto& b : boxes) {
        // The second box measures 3 by 0.5 by 10, so volume 15 and area 2 * (1.5 + 5 + 30) = 73.
        // The third lies away from the origin on all axes, so a volume that depended on position
        // would show.
        TestMesh box = geometry_test::boxShape(b.x0, b.x1, b.y0, b.y1, b.z0, b.z1);
        const double dx = b.x1 - b.x0, dy = b.y1 - b.y0, dz = b.z1 - b.z0;
        EXPECT_NEAR(VolumeForme(box.get()), dx * dy * dz, 1e-4 * dx * dy * dz);
        EXPECT_NEAR(AireDeveloppeeForme(box.get()), 2 * (dx * dy + dy * dz + dz * dx), 1e-4);
        // Facet 0 of boxShape is the z max face, hence dx * dy.
        EXPECT_NEAR(AireFormeFacette(box.get(), box.facet(0)), dx * dy, 1e-5);
        EXPECT_TRUE(IsClosed(box.get()));
        EXPECT_EQ(PerimetreForme(box.get()), 0);
    }
}

TEST_F(Measures, AnOpenedCubeHasTheBorderOfItsHole) {
    TestMesh cube = geometry_test::boxShape(0, 2, 0, 3, 0, 1);
    // removeFacet leaves the edge list alone, so the four edges around the hole stay listed but
    // now have a facet on one side only. Their lengths give 2 + 3 + 2 + 3 = 10.
    cube.removeFacet(0);  // the z max face, 2 by 3
    EXPECT_FALSE(IsClosed(cube.get()));
    EXPECT_NEAR(PerimetreForme(cube.get()), 10, 1e-5);
}

TEST_F(Measures, SidesFromAPointToItselfBelongToNoEdge) {
    // A triangle listed with a repeated index: the side (2, 2) must not count for the first edge of point 2.
    TestMesh shape(GEN3D_SHAPE, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    // The list holds the corner count, then the indices, so its sides are 0-1, 1-2, 2-2 and 2-0.
    // The edges built from the triangle remain 0-1, 1-2 and 2-0. Counting side 2-2 for edge 1-2
    // would make that edge look shared by two sides.
    shape.facets = {4, 0, 1, 2, 2};
    // The assignment may have moved the vector's storage and made the list one entry longer, so
    // the record needs its pointer and lengths refreshed before any measure reads it.
    shape.sync();
    EXPECT_NEAR(PerimetreForme(shape.get()), 2 + std::sqrt(2.0), 1e-5);
    EXPECT_FALSE(IsClosed(shape.get()));
}

TEST_F(Measures, DegenerateFacetsHaveNoArea) {
    // Legs of 0.005: the Newell sum is below the tolerance, so the normal is marked and the area is 0.
    TestMesh tiny(GEN3D_SHAPE, {{0, 0, 0}, {0.005f, 0, 0}, {0, 0.005f, 0}}, {{0, 1, 2}});
    // The true area is 1.25e-5, yet exactly 0 is expected: the mark must not leak into the area or
    // the volume as if it were a coordinate.
    EXPECT_EQ(AireFormeFacette(tiny.get(), tiny.facet(0)), 0);
    EXPECT_EQ(AireDeveloppeeForme(tiny.get()), 0);
    EXPECT_EQ(VolumeForme(tiny.get()), 0);
    TestMesh square(GEN3D_SHAPE, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
    EXPECT_NEAR(AireFormeFacette(square.get(), square.facet(0)), 1, 1e-6);
}

TEST_F(Measures, CurveLengthAndPrincipalPlane) {
    const POINT3D path[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    EXPECT_NEAR(Longueur_courbe(path, 3, false), 2, 1e-9);
    // Closing the path adds the side from (1, 1, 0) back to the start, of length sqrt(2). A single
    // point has no side even when closed.
    EXPECT_NEAR(Longueur_courbe(path, 3, true), 2 + std::sqrt(2.0), 1e-6);
    EXPECT_EQ(Longueur_courbe(path, 1, true), 0);
    const struct {
        POINT3D a, b, c;
        // The number names the plane and its sign follows the normal (b - a) x (c - a): +z gives 4
        // and +x gives 6, but +y gives -5, so the XZ plane counts the other way round. In the last
        // case the normal is (1, -1, 0), and x wins the tie.
        int32_t plane;
    } cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 4},  {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, -4},
        {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, -5},  // normal +y
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 5},  {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 6},
        {{0, 0, 0}, {1, 1, 0}, {1, 1, 1}, 6},  // |nx| = |ny|: the earlier candidate keeps it
    };
    for (const auto& c : cases) {
        // No case expects 0, so a call that wrote nothing would fail instead of passing on the
        // previous case's value.
        int32_t plane = 0;
        Determine_plan_plus_perp(&c.a, &c.b, &c.c, &plane);
        EXPECT_EQ(plane, c.plane);
    }
}

TEST_F(Intersections, LinesAndPlanesMeetOnBoth) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> at(-3, 3);
    for (int i = 0; i < 200; ++i) {
        // Every fifth direction has no z part, which exercises lines that run parallel to the XY
        // plane.
        const POINT3D dir{at(rng), at(rng), i % 5 == 0 ? 0.0f : at(rng)}, n{at(rng), at(rng), at(rng)};
        const POINT3D p0{at(rng), at(rng), at(rng)}, q{at(rng), at(rng), at(rng)};
        POINT3D out;
        if (!Intersect_droite_plan(&dir, &n, &p0, &q, &out)) continue;
        POINT3D rel, c;
        Sub3D(&rel, &out, &q);
        // Dividing by the length of n turns the dot product into a distance, so the tolerance is a
        // length whatever the size of the random normal.
        EXPECT_NEAR(Scalaire_POINTS3D(&rel, &n) / Norme_POINT3D(&n), 0, 2e-3);  // on the plane
        Sub3D(&rel, &out, &p0);
        // The cross product's length over that of dir is the distance from out to the line.
        EXPECT_NEAR(Norme_POINT3D(Cross_POINTS3D(&c, &rel, &dir)) / Norme_POINT3D(&dir), 0, 2e-3);  // on the line
    }
    const POINT3D z{0, 0, 1};
    const POINT3D origin{0, 0, 0}, a{0, 0, 0}, b{1, 1, 1}, c{2, 2, -2}, flat1{0, 0, 0}, flat2{3, 1, 0};
    POINT3D out;
    // A line along x meets a plane whose normal has an x part at the line's own y and z; a plane parallel to it
    // is missed, but the line's y and z are written all the same.
    const POINT3D alongX{1, 0, 0}, tilted{1, 1, 0}, lineStart{5, 2, 3}, planePoint{4, 0, 0};
    // The plane is x + y = 4. At the line's own y = 2 that leaves x = 2, and z stays 3.
    ASSERT_EQ(Intersect_droite_plan(&alongX, &tilted, &lineStart, &planePoint, &out), 1);
    EXPECT_TRUE(same(out, {2, 2, 3}));
    out = POINT3D{9, 9, 9};
    EXPECT_EQ(Intersect_droite_plan(&alongX, &z, &lineStart, &planePoint, &out), 0);
    EXPECT_TRUE(same(out, {9, 2, 3}));
    // The plane is z = 0. An edge with one end on it reports which end that is, so swapping a and
    // b changes the answer, while an edge lying wholly in the plane reports none. From b to c, z
    // falls from 1 to -2, so the crossing is a third of the way along: 1 + 1/3 = 4/3.
    EXPECT_EQ(Intersect_arete_plan(&z, 0, &origin, &a, &b, &out), EDGE_PLANE_FIRST);
    EXPECT_EQ(Intersect_arete_plan(&z, 0, &origin, &b, &a, &out), EDGE_PLANE_SECOND);
    EXPECT_EQ(Intersect_arete_plan(&z, 0, &origin, &flat1, &flat2, &out), EDGE_PLANE_NONE);
    ASSERT_EQ(Intersect_arete_plan(&z, 0, &origin, &b, &c, &out), EDGE_PLANE_CROSSING);
    EXPECT_TRUE(same(out, {4.0f / 3, 4.0f / 3, 0}, 1e-5));
}

TEST_F(Intersections, TwoLinesInSpace) {
    const POINT3D a1{0, 0, 0}, a2{1, 0, 0}, b1{1, -1, 0}, b2{1, 1, 0};
    POINT3D out;
    double t, u;
    // t and u are the positions along each line, 0 at its first point and 1 at its second. The
    // lines meet at a2, so t = 1, and halfway from b1 to b2, so u = 0.5.
    ASSERT_EQ(Intersect_2_Droites(&a1, &a2, &b1, &b2, &out, &t, &u), 1);
    EXPECT_TRUE(same(out, {1, 0, 0}));
    EXPECT_DOUBLE_EQ(t, 1);
    EXPECT_DOUBLE_EQ(u, 0.5);
    const POINT3D c1{0, 1, 0}, c2{1, 1, 0};
    EXPECT_EQ(Intersect_2_Droites(&a1, &a2, &c1, &c2, &out, &t, &u), 0);
    // Lines seen only from the side: the YZ and XZ planes take over.
    const POINT3D v1{0, 0, 0}, v2{0, 1, 1}, w1{0, 0, 2}, w2{0, 2, 0};
    // In XY, and in XZ too, both lines project onto one and the same axis and look parallel; only
    // YZ tells them apart.
    ASSERT_EQ(Intersect_2_Droites(&v1, &v2, &w1, &w2, &out, &t, &u), 1);
    EXPECT_TRUE(same(out, {0, 1, 1}));
}

TEST_F(Intersections, SegmentsInThePlaneFollowTheirOptions) {
    const struct {
        const char* name;
        POINT3D a1, a2, b1, b2;
        // Without inside, the segments stand for their whole lines, so "beyond b" meets at x = 3
        // although a stops at 1. With touch, a meeting at an end is accepted; noEnds refuses it.
        bool touch, noEnds, inside, result;
        // These are checked on failure too, because refusals differ: a shared end leaves out
        // untouched at 7, parallel lines write kNone, and a refused end still writes the point
        // found.
        float x, y;
    } cases[] = {
        {"crossing", {0, 0, 0}, {2, 2, 0}, {0, 2, 0}, {2, 0, 0}, false, false, false, true, 1, 1},
        {"parallel", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, false, false, false, false, kNone, kNone},
        {"shared end", {0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {2, 0, 0}, false, false, false, false, 7, 7},
        {"tiny crossing",
         {-0.005f, -0.005f, 0},
         {0.005f, 0.005f, 0},
         {-0.005f, 0.005f, 0},
         {0.005f, -0.005f, 0},
         false,
         false,
         false,
         true,
         0,
         0},
        {"beyond b", {0, 0, 0}, {1, 0, 0}, {3, -1, 0}, {3, 1, 0}, false, false, false, true, 3, 0},
        {"beyond a, inside", {0, 0, 0}, {1, 0, 0}, {3, -1, 0}, {3, 1, 0}, false, false, true, false, kNone, kNone},
        {"both vertical", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, false, false, false, false, kNone, kNone},
        {"a vertical", {1, -1, 0}, {1, 1, 0}, {0, 0, 0}, {2, 0, 0}, false, false, true, true, 1, 0},
        {"touching end", {0, 0, 0}, {1, 0, 0}, {0.5f, 0, 0}, {0.5f, 2, 0}, true, false, false, true, 0.5f, 0},
        {"end refused", {0, 0, 5}, {1, 0, 5}, {0.5f, 0, 9}, {0.5f, 2, 9}, false, true, false, false, 0.5f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        POINT3D out{7, 7, 7};
        EXPECT_EQ(Intersection_3D(&c.a1, &c.a2, &c.b1, &c.b2, &out, c.touch, c.noEnds, c.inside), c.result);
        EXPECT_NEAR(out.x, c.x, 1e-5);
        EXPECT_NEAR(out.y, c.y, 1e-5);
    }
}

TEST_F(Intersections, CrossingsLieOnBothSegmentsAndKeepTheCallersZ) {
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> at(-1, 1);
    int found = 0;
    for (int i = 0; i < 500; ++i) {
        // Alternating sizes run the same checks on segments of about 0.01 and of about 10, so an
        // absolute tolerance that swallowed small segments would show.
        const float scale = i % 2 ? 0.01f : 10.0f;
        const POINT3D a1{at(rng) * scale, at(rng) * scale, at(rng)}, a2{at(rng) * scale, at(rng) * scale, at(rng)};
        const POINT3D b1{at(rng) * scale, at(rng) * scale, at(rng)}, b2{at(rng) * scale, at(rng) * scale, at(rng)};
        POINT3D out{0, 0, 42};
        if (!Intersection_3D(&a1, &a2, &b1, &b2, &out, false, false, true)) continue;
        ++found;
        EXPECT_EQ(out.z, 42);
        // Distance of out to each segment's line relative to its length, in the XY plane.
        auto offLine = [&](const POINT3D& p, const POINT3D& q) {
            const double dx = q.x - p.x, dy = q.y - p.y;
            // The cross product over the squared length is the distance divided by the segment's
            // length, which lets one bound serve both scales.
            return std::fabs(dx * (out.y - p.y) - dy * (out.x - p.x)) / (dx * dx + dy * dy);
        };
        EXPECT_LT(offLine(a1, a2), 1e-3);
        EXPECT_LT(offLine(b1, b2), 1e-3);
    }
    // Trials without a crossing are skipped, so this keeps the loop from passing with hardly
    // anything checked.
    EXPECT_GT(found, 50);
    const SCREENPOINT s1{0, 0}, s2{10, 10}, s3{0, 10}, s4{10, 0};
    POINT3D out;
    ASSERT_TRUE(Intersection_2D(&s1, &s2, &s3, &s4, &out));
    // z must be 0 here, whereas Intersection_3D leaves z as the caller set it.
    EXPECT_TRUE(same(out, {5, 5, 0}));
}

TEST_F(Intersections, PointsInsideAConvexPolygon) {
    const POINT3D square[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    const POINT3D centre{1, 1, 0}, outside{3, 1, 0}, vertex{2, 2, 0}, onSide{1, 0, 0};
    EXPECT_TRUE(Pt3dInsideConvexFace(&centre, square, 4));
    EXPECT_FALSE(Pt3dInsideConvexFace(&outside, square, 4));
    // The border belongs to the polygon: a corner and a point on a side both count as inside.
    EXPECT_TRUE(Pt3dInsideConvexFace(&vertex, square, 4));
    EXPECT_TRUE(Pt3dInsideConvexFace(&onSide, square, 4));
}
