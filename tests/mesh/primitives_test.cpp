// Primitives have their closed-form area and volume; holes enter along a bridge; segment frames carry one
// segment onto another; the crossing test of two chains.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "dalvex.h"
#include "host/host.h"
#include "host/mesh_checker.h"
#include "shapes.h"

namespace {

using Primitives = dvxtest::HostTest;
using meshtest::facetsOf;
using meshtest::makeShape;

// The squares are taken in double, so the small tolerances below are not spent on float rounding.
double length3(const POINT3D& v) {
    return std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
}
POINT3D minus(const POINT3D& a, const POINT3D& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
POINT3D crossOf(const POINT3D& a, const POINT3D& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

TEST_F(Primitives, CirclesLieAboutTheirCentreInThePlaneNormalToTheirNormal) {
    const POINT3D centre = {1, 2, 3};
    // Every normal has length 1, so the dot product below is a distance from the circle's plane.
    // The list covers axes in both directions, oblique directions and a negative zero.
    const POINT3D normals[] = {{0, 0, 1},       {0, -1, 0},           {0, 1, 0},     {1, 0, 0},
                               {0.6f, 0.8f, 0}, {0.36f, 0.48f, 0.8f}, {-0.0f, 0, -1}};
    for (const POINT3D& n : normals) {
        POINT3D* circle = Creer_cercle(&centre, &n, 2.5, 12);
        ASSERT_NE(circle, nullptr);
        for (int32_t i = 0; i < 12; ++i) {
            const POINT3D r = minus(circle[i], centre);
            EXPECT_NEAR(length3(r), 2.5, 1e-4);
            EXPECT_NEAR(r.x * n.x + r.y * n.y + r.z * n.z, 0, 1e-4);
        }
        Free(circle);
    }
    // A circle of no points gives null, not an empty array.
    EXPECT_EQ(Creer_cercle(&centre, &normals[0], 1, 0), nullptr);
}

TEST_F(Primitives, TheSmallestSphereIsAnOctahedron) {
    const POINT3D centre = {1, -2, 3};
    for (int32_t plane : {PLANE_XY, PLANE_XZ, PLANE_YZ}) {
        SCOPED_TRACE(plane);
        GEN3D* sphere = Creer_sphere(2, 3, &centre, plane);
        ASSERT_NE(sphere, nullptr);
        // The counts follow n = 2 * (a - 1) points around: for a = 3, n is 4, giving one ring of 4
        // points plus two poles, 8 facets and 12 edges.
        EXPECT_EQ(sphere->mesh.pointCount, 6);
        EXPECT_EQ(sphere->mesh.facetCount, 8);
        EXPECT_EQ(sphere->mesh.edgeCount, 12);
        EXPECT_EQ(sphere->mesh.pointsPerRow, -3);
        for (const auto& facet : facetsOf(sphere)) EXPECT_EQ(facet.size(), 4u);  // a triangle with a repeated pole
        for (const POINT3D& p : std::vector<POINT3D>(sphere->mesh.points, sphere->mesh.points + 6))
            EXPECT_NEAR(length3(minus(p, centre)), 2, 1e-5);
        // An octahedron of radius r holds 4/3 r^3, facing outward in every plane.
        EXPECT_NEAR(dvxtest::signedVolume(sphere), 4.0 / 3 * 8, 1e-3);
        EXPECT_TRUE(dvxtest::meshIsSound(sphere));
        Free_GEN3D(sphere);
    }
}

TEST_F(Primitives, SpheresFaceOutwardInEveryPlane) {
    // Every facet's normal points away from the centre (its caps are triangles written with a repeated pole), so
    // the volume by the divergence theorem is positive; VolumeForme agrees.
    const POINT3D centre = {3, -1, 2};
    for (int32_t plane : {PLANE_XY, PLANE_XZ, PLANE_YZ})
        for (int32_t a : {4, 13}) {
            SCOPED_TRACE(std::to_string(plane) + ", " + std::to_string(a));
            GEN3D* sphere = Creer_sphere(1, a, &centre, plane);
            for (const auto& facet : facetsOf(sphere)) {
                std::vector<POINT3D> corners;
                // Consecutive corners at the same position are dropped, since a repeated pole
                // among the first three would make the cross product zero. Positions are compared,
                // not indices.
                for (int32_t i : facet)
                    if (corners.empty() ||
                        !(corners.back().x == sphere->mesh.points[i].x &&
                          corners.back().y == sphere->mesh.points[i].y && corners.back().z == sphere->mesh.points[i].z))
                        corners.push_back(sphere->mesh.points[i]);
                const POINT3D n = crossOf(minus(corners[1], corners[0]), minus(corners[2], corners[0]));
                // The centre lies inside, so a normal with a positive component along
                // centre-to-corner faces outward.
                const POINT3D out = minus(corners[0], centre);
                EXPECT_GT(n.x * out.x + n.y * out.y + n.z * out.z, 0);
            }
            // The bound is loose because a = 4 puts only 6 points around and cuts deep into the
            // sphere.
            EXPECT_GT(dvxtest::signedVolume(sphere), 0.6 * 4 * M_PI / 3);
            EXPECT_NEAR(VolumeForme(sphere), dvxtest::signedVolume(sphere), 1e-3);
            Free_GEN3D(sphere);
        }
}

TEST_F(Primitives, SpheresApproachTheirVolumeAndRefuseTooFewMeridians) {
    GEN3D* sphere = Creer_sphere(1, 40, &zero3D, PLANE_XY);
    // With a = 40 there are 78 points around: 38 rings of 78 plus two poles make 2966 points. The
    // 39 bands of 78 facets make 3042.
    EXPECT_EQ(sphere->mesh.pointCount, (78 / 2 - 1) * 78 + 2);
    EXPECT_EQ(sphere->mesh.facetCount, 78 * 78 / 2);
    // An inscribed polyhedron: a little less than the sphere.
    EXPECT_LT(dvxtest::signedVolume(sphere), 4 * M_PI / 3);
    EXPECT_GT(dvxtest::signedVolume(sphere), 0.995 * 4 * M_PI / 3);
    EXPECT_LT(dvxtest::surfaceArea(sphere), 4 * M_PI);
    EXPECT_GT(dvxtest::surfaceArea(sphere), 0.995 * 4 * M_PI);
    // Every edge of the body is an edge of the facets.
    EXPECT_EQ(sphere->mesh.edgeCount, (2 * 38 + 1) * 78);
    Free_GEN3D(sphere);
    EXPECT_EQ(Creer_sphere(1, 2, &zero3D, PLANE_XY), nullptr);
    // An a of 3 is accepted in each of the three planes above, so here the unknown plane causes
    // the refusal.
    EXPECT_EQ(Creer_sphere(1, 3, &zero3D, 7), nullptr);
}

TEST_F(Primitives, BoxesFaceOutwardWithTheirVolume) {
    const POINT3D base = {0, 0, 0};
    // The box checks below show that the given point is the centre of the bottom face: x and z
    // spread evenly about it, while y rises from it by the second size.
    GEN3D* cube = Creer_cube(2, 1, 2, &base);
    EXPECT_EQ(cube->mesh.pointCount, 8);
    EXPECT_EQ(cube->mesh.facetCount, 6);
    // A box comes without an edge list, unlike the spheres and grids.
    EXPECT_EQ(cube->mesh.edgeCount, 0);
    EXPECT_FLOAT_EQ(cube->box.xmin, -1);
    EXPECT_FLOAT_EQ(cube->box.xmax, 1);
    EXPECT_FLOAT_EQ(cube->box.ymin, 0);
    EXPECT_FLOAT_EQ(cube->box.ymax, 1);
    EXPECT_FLOAT_EQ(cube->box.zmin, -1);
    EXPECT_FLOAT_EQ(cube->box.zmax, 1);
    // Facets 4 and 5 are the top and the bottom.
    const auto facets = facetsOf(cube);
    for (int32_t k : facets[4]) EXPECT_FLOAT_EQ(cube->mesh.points[k].y, 1);
    for (int32_t k : facets[5]) EXPECT_FLOAT_EQ(cube->mesh.points[k].y, 0);
    Free_GEN3D(cube);

    const POINT3D far = {10, -4, 7};
    cube = Creer_cube(1.5, 2.5, 4, &far);
    // The sign counts too: a box wound inward would give -15.
    EXPECT_NEAR(dvxtest::signedVolume(cube), 1.5 * 2.5 * 4, 1e-4);
    EXPECT_NEAR(dvxtest::surfaceArea(cube), 2 * (1.5 * 2.5 + 2.5 * 4 + 1.5 * 4), 1e-4);
    EXPECT_TRUE(dvxtest::meshIsSound(cube, {.closed = true, .wound = true}));
    Free_GEN3D(cube);
}

TEST_F(Primitives, GridsAndRectanglesLieInTheWorkingPlane) {
    const POINT3D origin = {1, 2, 3};
    // Two cells of 0.5 by one cell of 2 need 3 x 2 points and 2 * 2 + 3 * 1 = 7 edges.
    GEN3D* grid = Creer_grille(&origin, 0.5, 2, 2, 1, PLANE_XY, true);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->mesh.pointCount, 6);
    EXPECT_EQ(grid->mesh.facetCount, 2);
    EXPECT_EQ(grid->mesh.edgeCount, 7);
    EXPECT_NEAR(dvxtest::surfaceArea(grid), 2 * 0.5 * 2, 1e-5);
    for (int32_t i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(grid->mesh.points[i].z, 3);
    EXPECT_TRUE(dvxtest::meshIsSound(grid, {.closed = false, .wound = true}));
    Free_GEN3D(grid);
    // A cell size this small is refused with null, as is a count of zero on the next line.
    EXPECT_EQ(Creer_grille(&origin, 0.00005, 1, 2, 2, PLANE_XY, true), nullptr);
    EXPECT_EQ(Creer_grille(&origin, 1, 1, 0, 2, PLANE_XY, true), nullptr);

    for (int32_t plane : {PLANE_XY, PLANE_XZ, PLANE_YZ}) {
        GEN3D* rect = Creer_rect(&origin, 2, 3, plane, true);
        ASSERT_NE(rect, nullptr);
        // The rectangle is a closed outline: a curve without the open flag, whose fourth edge
        // returns to point 0.
        EXPECT_TRUE(rect->flags & GEN3D_CURVE);
        EXPECT_FALSE(rect->flags & GEN3D_OPEN);
        EXPECT_EQ(rect->mesh.pointCount, 4);
        EXPECT_EQ(rect->mesh.edgeCount, 4);
        // Distances are compared rather than coordinates so that the same checks serve all three
        // planes. Sides 2 and 3 with a diagonal of sqrt(13) prove the right angle at point 0.
        EXPECT_NEAR(length3(minus(rect->mesh.points[1], rect->mesh.points[0])), 2, 1e-5);
        EXPECT_NEAR(length3(minus(rect->mesh.points[3], rect->mesh.points[0])), 3, 1e-5);
        EXPECT_NEAR(length3(minus(rect->mesh.points[2], rect->mesh.points[0])), std::sqrt(13.0), 1e-5);
        Free_GEN3D(rect);
    }
    EXPECT_EQ(Creer_rect(&origin, 1, 0, PLANE_XY, true), nullptr);
}

TEST_F(Primitives, MeshesWhoseCountsPass32BitsRaiseOutOfMemory) {
    // Each of these has more points, edges or facet-list ints than a 32-bit count holds; worked out in 32 bits the
    // counts wrapped to small arrays that the builder then wrote far past.
    const POINT3D origin = {0, 0, 0};
    // Two cases pass 2^32 by little. The sphere of 46,343 needs 46341 * 92684 + 2 points, 101,950
    // more than 2^32, and the grid of 65,535 x 65,536 needs 65536 * 65537, which is 65,536 more.
    // The sphere of 23,172 has a point count that fits, but its 46341 * 46342 edges exceed
    // INT32_MAX.
    const struct {
        const char* name;
        // The lambdas capture nothing, so they convert to this plain function pointer.
        GEN3D* (*make)(const POINT3D&);
    } cases[] = {
        {"sphere of 46,343", [](const POINT3D& o) { return Creer_sphere(1, 46343, &o, PLANE_XZ); }},
        {"sphere of 23,172", [](const POINT3D& o) { return Creer_sphere(1, 23172, &o, PLANE_XY); }},
        {"sphere of the largest a", [](const POINT3D& o) { return Creer_sphere(1, INT32_MAX, &o, PLANE_XY); }},
        {"grid of 46,341 x 46,341",
         [](const POINT3D& o) { return Creer_grille(&o, 1, 1, 46341, 46341, PLANE_XY, true); }},
        {"grid of 65,535 x 65,536",
         [](const POINT3D& o) { return Creer_grille(&o, 1, 1, 65535, 65536, PLANE_XY, true); }},
        {"grid of the largest counts",
         [](const POINT3D& o) { return Creer_grille(&o, 1, 1, INT32_MAX, INT32_MAX, PLANE_XY, true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // It stays null only if the builder raises before returning, because the assignment inside
        // the lambda is then never reached.
        GEN3D* made = nullptr;
        const dvxtest::Outcome outcome = run([&] { made = c.make(origin); });
        EXPECT_TRUE(outcome.raised);
        EXPECT_EQ(outcome.text, DVXTEST_OUT_OF_MEMORY);
        EXPECT_EQ(made, nullptr);
    }
    // A grid within reach is still made whole.
    GEN3D* grid = Creer_grille(&origin, 1, 1, 300, 200, PLANE_XY, true);
    ASSERT_NE(grid, nullptr);
    // A grid has one more point than cells in each direction, and its edges are 300 * 201 one way
    // plus 301 * 200 the other, 120,500 in all.
    EXPECT_EQ(grid->mesh.pointCount, 301 * 201);
    EXPECT_EQ(grid->mesh.facetCount, 300 * 200);
    EXPECT_EQ(grid->mesh.edgeCount, 300 * 201 + 301 * 200);
    Free_GEN3D(grid);
}

TEST_F(Primitives, HolesEnterAlongABridgeAndLeaveTheAreaOfTheRing) {
    GEN3D* square = makeShape({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {20, 20, 0}, {21, 20, 0}, {21, 21, 0}},
                              {{4, 5, 6}, {0, 1, 2, 3}});
    // One mark byte for each of the seven points; the hole adds four points, so the array has to
    // grow with them.
    square->mesh.selection.marks = static_cast<uint8_t*>(Alloc(7, 1));
    for (int32_t i = 0; i < 7; ++i) square->mesh.selection.marks[i] = 0;
    // The hole runs against the outer loop.
    const POINT3D hole[] = {{2, 2, 0}, {2, 4, 0}, {4, 4, 0}, {4, 2, 0}};
    // The triangle takes the first four ints, so the square's count is at offset 4. The returned
    // pointer is used from here on, since the longer facet may stand in another array.
    int32_t* facet = AddHole_REP3D(square, square->mesh.facets + 4, hole, 4);
    ASSERT_NE(facet, nullptr);
    EXPECT_EQ(facet[0], 4 + 4 + 2);
    // The walk goes from corner 0 over the bridge to 7, round the hole back to 7, back over the
    // bridge to 0 and on round the square. Indices 0 and 7 each stand twice, which is the + 2 in
    // the count, while only four points are added.
    EXPECT_EQ(std::vector<int32_t>(facet + 1, facet + 11), (std::vector<int32_t>{0, 7, 8, 9, 10, 7, 0, 1, 2, 3}));
    EXPECT_EQ(square->mesh.pointCount, 11);
    EXPECT_EQ(square->mesh.facetListLength, 4 + 11);
    // The triangle stays first; the ring's area is the square less the hole.
    const auto facets = facetsOf(square);
    EXPECT_EQ(facets[0], (std::vector<int32_t>{4, 5, 6}));
    // The bridge is walked once each way, so it adds no area: 0.5 for the triangle plus 96 for the
    // ring.
    EXPECT_NEAR(dvxtest::surfaceArea(square), 0.5 + 100 - 4, 1e-4);
    // The marks follow the points: a copy reads them all.
    GEN3D* copy = Copy_GEN3D(square);
    EXPECT_TRUE(dvxtest::meshIsSound(copy));
    Free_GEN3D(copy);
    Free_GEN3D(square);

    GEN3D* curve = makeShape({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {}, GEN3D_CURVE);
    const POINT3D three[] = {{0.9f, 0.9f, 0}, {0.8f, 0.9f, 0}, {0.8f, 0.8f, 0}};
    // Null here does not mean failure: a curve has no facet to return, and its points do change.
    EXPECT_EQ(AddHole_REP3D(curve, nullptr, three, 3), nullptr);
    // Without a facet list the order of the points is the outline, so both bridge ends are stored
    // again as points: 4 + 3 + 2 = 9. The bridge leaves from (1, 1), the corner nearest the hole's
    // first point.
    ASSERT_EQ(curve->mesh.pointCount, 9);
    const POINT3D expected[] = {{0, 0, 0},       {1, 0, 0},       {1, 1, 0}, {0.9f, 0.9f, 0}, {0.8f, 0.9f, 0},
                                {0.8f, 0.8f, 0}, {0.9f, 0.9f, 0}, {1, 1, 0}, {0, 1, 0}};
    for (int32_t i = 0; i < 9; ++i) {
        EXPECT_FLOAT_EQ(curve->mesh.points[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(curve->mesh.points[i].y, expected[i].y) << i;
    }
    Free_GEN3D(curve);

    GEN3D* empty = Init_GEN3D(GEN3D_SHAPE, nullptr);
    int32_t* list = AddHole_REP3D(empty, nullptr, hole, 4);
    // With no facet to cut, the outline becomes the shape's first facet, in the order given.
    ASSERT_EQ(list, empty->mesh.facets);
    EXPECT_EQ(std::vector<int32_t>(list, list + 5), (std::vector<int32_t>{4, 0, 1, 2, 3}));
    Free_GEN3D(empty);
}

TEST_F(Primitives, SegmentFramesCarryOneSegmentOntoAnother) {
    // The identity: a segment in the XZ plane onto itself.
    const POINT3D a0 = {1, 0, 2}, a1 = {4, 0, 6}, up = {0, 1, 0};
    // The target segment comes first and the source second. Transforme takes only the shape, so it
    // works with the frame prepared last and must follow this call.
    Prepare_trans(&a0, &a1, &a0, &a1, &up);
    // The first two probe points lie off the segment's plane, so a wrong up direction would show
    // as well.
    GEN3D* probe = makeShape({{1, 2, 3}, {-4, 5, 0.5f}, {0, 0, 0}}, {}, GEN3D_CURVE);
    const std::vector<POINT3D> before(probe->mesh.points, probe->mesh.points + 3);
    Transforme(probe);
    for (int32_t i = 0; i < 3; ++i) EXPECT_LT(length3(minus(probe->mesh.points[i], before[i])), 1e-4) << i;

    // b0-b1 along +Y (with up along +X) carried onto a0-a1 lying along +X: b0 lands on a0, b1 along the segment.
    const POINT3D b0 = {0, 0, 0}, b1 = {0, 2, 0}, upX = {1, 0, 0}, c0 = {5, 1, 1}, c1 = {8, 1, 1};
    Prepare_trans(&c0, &c1, &b0, &b1, &upX);
    GEN3D* segment = makeShape({b0, b1}, {}, GEN3D_CURVE);
    Transforme(segment);
    EXPECT_LT(length3(minus(segment->mesh.points[0], c0)), 1e-5);
    // The source is 2 long and the target 3, yet b1 lands at x = 5 + 2 = 7 and not at 8: the
    // segment is turned and moved, never stretched.
    EXPECT_LT(length3(minus(segment->mesh.points[1], POINT3D{7, 1, 1})), 1e-5);
    Free_GEN3D(segment);
    Free_GEN3D(probe);
}

TEST_F(Primitives, SegmentsCrossOrMissInTheXZPlane) {
    const POINT3D o = {0, 0, 0};
    // A result of 0 means the segments a-b and c-d cross and 1 means they miss. aPrev and cPrev
    // are the points given ahead of a and c in their chains. A segment against itself counts as
    // crossing, but against its own reverse as a miss.
    struct Case {
        const char* name;
        POINT3D aPrev, a, b, cPrev, c, d;
        uint8_t result;
    } cases[] = {
        {"far apart in x", o, {0, 0, 0}, {1, 0, 0}, o, {5, 0, 0}, {6, 0, 1}, 1},
        {"itself", {-1, 0, 0}, {0, 0, 0}, {1, 0, 1}, {-1, 0, 0}, {0, 0, 0}, {1, 0, 1}, 0},
        {"reversed", {-1, 0, 0}, {0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {1, 0, 1}, {0, 0, 0}, 1},
        {"an x", {-1, 0, -1}, {0, 0, 0}, {2, 0, 2}, {0, 0, 3}, {0, 0, 2}, {2, 0, 0}, 0},
        {"y is ignored", {-1, 0, -1}, {0, 5, 0}, {2, 5, 2}, {0, -3, 3}, {0, -3, 2}, {2, -3, 0}, 0},
        {"apart, lines meeting beyond", {-1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {3, 0, 2}, {3, 0, 1}, {3.5f, 0, 0.5f}, 1},
        {"parallel", {-1, 0, 0}, {0, 0, 0}, {2, 0, 0}, {-1, 0, 1}, {0, 0, 1}, {2, 0, 1}, 1},
    };
    // In "an x", the segments meet at x = 1, z = 1. In "apart, lines meeting beyond", the lines
    // meet at x = 4, past the ends of both segments, so that is a miss.
    for (const Case& c : cases)
        EXPECT_EQ(CheckSegmentsCrossing(&c.aPrev, &c.a, &c.b, &c.cPrev, &c.c, &c.d), c.result) << c.name;
}

}  // namespace
