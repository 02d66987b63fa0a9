// Creases: break flags follow the angle between facets, a second pass starts afresh, crease data can be dropped,
// and the proposed angles are those of the geometry.
#include <cmath>

#include "nurbs/support.h"
#include "scene/fixtures.h"

namespace {

using Creases = nurbs_test::NurbsTest;

using dvxtest::Object;

constexpr double kPi = 3.14159265358979;
// Angles are passed in radians. The crease tests write a threshold as pi minus a turn in degrees,
// so kPi - 30 * kDegree is 150 degrees.
constexpr double kDegree = kPi / 180;

TEST_F(Creases, CubeEdgesBreakOnlyBelowTheirAngle) {
    struct Case {
        const char* name;
        double threshold;
        uint8_t flag;
        // A row with two passes runs the same threshold again on the same cube. Its flag must
        // equal that of the one-pass row, so flags that piled up or toggled between passes would
        // fail here.
        int passes;
    };
    // Facets of a box meet at 90 degrees. That is below 150 (pi - 30 degrees), so each edge gets
    // flag 1, but not below 80 (pi - 100 degrees), so each gets flag 0.
    const Case cases[] = {{"sharp threshold", kPi - 30 * kDegree, 1, 1},
                          {"wide threshold", kPi - 100 * kDegree, 0, 1},
                          {"sharp, twice", kPi - 30 * kDegree, 1, 2},
                          {"wide, twice", kPi - 100 * kDegree, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Object cube(scene_test::makeBox(2, 3, 4));
        for (int pass = 0; pass < c.passes; ++pass) Smooth_angle(cube.get(), c.threshold);
        // A uCount of 0 goes with two break bytes per edge, at 2 * e and 2 * e + 1. A nonzero
        // uCount, as in the next test, goes with records of three bytes, so the layout is checked
        // before the bytes are read.
        EXPECT_EQ(cube->mesh.uCount, 0);
        ASSERT_NE(cube->mesh.breaks, nullptr);
        for (int32_t e = 0; e < cube->mesh.edgeCount; ++e) {
            EXPECT_EQ(cube->mesh.breaks[2 * e], c.flag) << e;
            EXPECT_EQ(cube->mesh.breaks[2 * e + 1], c.flag) << e;
        }
    }
}

TEST_F(Creases, SmoothnessIsReadFromTheRecords) {
    const Object cube(scene_test::makeBox(1, 1, 1));
    int32_t **facetEdges = nullptr, **edgeFacets = nullptr;
    Voisinage_aretes_facettes(cube.get(), &facetEdges, &edgeFacets);
    Init_repture(cube.get(), facetEdges, edgeFacets);
    ASSERT_NE(cube->mesh.uCount, 0);
    // Fresh records: every side curved and continuous, so every edge is smooth at both ends.
    for (int32_t e = 0; e < cube->mesh.edgeCount; ++e) EXPECT_EQ(Is_lisse(e, cube.get(), facetEdges, edgeFacets), 3);
    // Clearing every continuity flag makes every edge break.
    for (int32_t e = 0; e < cube->mesh.edgeCount; ++e) cube->mesh.breaks[3 * e + 1] = cube->mesh.breaks[3 * e + 2] = 0;
    // Byte 0 of each record keeps what Init_repture wrote. The fall from 3 to 0 therefore comes
    // from bytes 1 and 2 alone.
    for (int32_t e = 0; e < cube->mesh.edgeCount; ++e) EXPECT_EQ(Is_lisse(e, cube.get(), facetEdges, edgeFacets), 0);
    // Row 0 is the start of the block that holds the rows, so it goes before the pointer array;
    // freeing the array first would lose its address.
    Free(facetEdges[0]);
    Free(facetEdges);
    Free(edgeFacets[0]);
    Free(edgeFacets);
}

TEST_F(Creases, DroppedCreaseDataLeavesNurbsSamplesAlone) {
    const Object cube(scene_test::makeBox(1, 1, 1));
    Smooth_angle(cube.get(), 1);
    // Set by hand to a nonzero value, so that the 0 expected below proves a reset. The cube has no
    // NURBS, while the curve has one and must keep its 8.
    cube->mesh.uCount = 3;
    const POINT3D pts[3] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
    const Object curve(Cree_forme_courbe(pts, 3, 1));
    curve->mesh.nurbs = Creer_NURBS(2, pts, 3);
    curve->mesh.uCount = 8;
    curve->mesh.breaks = static_cast<uint8_t*>(Alloc(curve->mesh.edgeCount, 3));
    GEN3D* members[2] = {cube.get(), curve.get()};
    for (GEN3D* m : members) {
        Free_Smooth_GEN3D(m);
        EXPECT_EQ(m->mesh.breaks, nullptr);
    }
    EXPECT_EQ(cube->mesh.uCount, 0);
    EXPECT_EQ(curve->mesh.uCount, 8);
}

TEST_F(Creases, ProposedCurveAngleIsTheSharpestCorner) {
    const POINT3D square[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // The second segment turns by 60 degrees from the first, which leaves 120 degrees between them
    // at the middle point: hence 2 * pi / 3 below.
    const POINT3D bent[3] = {{0, 0, 0}, {1, 0, 0}, {1 + std::cos(kPi / 3), std::sin(kPi / 3), 0}};
    const POINT3D two[2] = {{0, 0, 0}, {1, 0, 0}};
    GEN3D* a = Cree_forme_courbe(square, 4, 1);
    GEN3D* b = Cree_forme_courbe(bent, 3, 1);
    const Object c(Cree_forme_courbe(two, 2, 1));
    EXPECT_NEAR(Get_angle_optimum_curve(a, 0), kPi / 2 - 0.1, 1e-5);
    EXPECT_NEAR(Get_angle_optimum_curve(b, 0), 2 * kPi / 3 - 0.1, 1e-5);
    // Two points have no inner corner, so the result is that of a straight line, pi, less the same
    // 0.1 as for the other curves.
    EXPECT_NEAR(Get_angle_optimum_curve(c.get(), 0), 3.1415927 - 0.1, 1e-6);
    const Object group(scene_test::makeGroup({a, b}));
    Free_GEN3D(a);
    Free_GEN3D(b);
    // The group takes its sharpest member, the square at pi / 2 - 0.1, and a further 0.1 comes off
    // at the group level. The originals are already freed here, so the group must not rely on
    // them.
    EXPECT_NEAR(Get_angle_optimum_curve(group.get(), 0), kPi / 2 - 0.2, 1e-5);
    const Object camera(New_CAMERA3D());
    EXPECT_EQ(Get_angle_optimum_curve(camera.get(), 0), 0);
}

}  // namespace

namespace {

TEST_F(Creases, ProposedMeshAngleFollowsTheSharpestTurn) {
    const Object cube(scene_test::makeBox(2, 3, 4));
    Topo_param param{};
    Init_Topo_param(cube.get(), &param);
    // The sharpest turn on a box is pi / 2. Adding 0.1 and taking the sum from pi gives about
    // 1.4708.
    EXPECT_NEAR(Get_angle_optimum(cube.get(), &param), 3.14159265358979 - (1.5707963 + 0.1), 1e-5);
    // The angle test writes only into 3-byte records: 2-byte flags are left alone.
    Smooth_angle(cube.get(), 1);
    std::vector<uint8_t> before(cube->mesh.breaks, cube->mesh.breaks + 2 * cube->mesh.edgeCount);
    for (int32_t e = 0; e < cube->mesh.edgeCount; ++e) Test_angle(cube.get(), &param, e);
    EXPECT_EQ(std::vector<uint8_t>(cube->mesh.breaks, cube->mesh.breaks + 2 * cube->mesh.edgeCount), before);
    Free_Topo_param(cube.get(), &param);

    const Object flat(scene_test::makeGrid(3, 3));
    Topo_param flatParam{};
    Init_Topo_param(flat.get(), &flatParam);
    // With no turn anywhere the result is exactly 0, not pi less a margin as for a straight curve.
    EXPECT_EQ(Get_angle_optimum(flat.get(), &flatParam), 0);
    Free_Topo_param(flat.get(), &flatParam);
}

}  // namespace
