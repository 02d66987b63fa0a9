// Normals, centres, per-vertex normals, arcs, circles and construction points.
#include <gtest/gtest.h>

#include "host/host.h"

#include <cmath>
#include <random>

#include "dalvex/geometry.h"
#include "dalvex/memory.h"
#include "meshes.h"

using geometry_test::same;

using geometry_test::TestMesh;

namespace {

// A quarter turn and a full turn, in radians.
constexpr double kQuarter = 1.570796326794895, kFull = 6.28318530717958;

}  // namespace

using Arcs = dvxtest::HostTest;
using Centres = dvxtest::HostTest;
using ConstructionPoints = dvxtest::HostTest;
using Normals = dvxtest::HostTest;
using OsculatingPlanes = dvxtest::HostTest;

TEST_F(Normals, TrianglesGiveTheirUnitNormalOrNullForAPoint) {
    const POINT3D o{0, 0, 0}, x{1, 0, 0}, y{0, 1, 0};
    POINT3D n;
    EXPECT_TRUE(same(*Normale(&n, &o, &x, &y), {0, 0, 1}));
    // Three equal points give a plain null vector, not the NO_COORD mark that the facet functions
    // use.
    EXPECT_TRUE(same(*Normale(&n, &x, &x, &x), {0, 0, 0}));
    EXPECT_TRUE(same(*ProduitVectorielTriangle(&n, &o, &x, &y), {0, 0, 1}));
    const POINT3D x2{2, 0, 0}, y3{0, 3, 0};
    // This product is not normalised: its length is 2 * 3 = 6, twice the triangle's area.
    EXPECT_TRUE(same(*ProduitVectorielTriangle(&n, &o, &x2, &y3), {0, 0, 6}));
}

TEST_F(Normals, FacetNormalsArePerpendicularToEveryEdgeOfAPlanarPolygon) {
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> at(-1, 1);
    for (int trial = 0; trial < 20; ++trial) {
        // A convex polygon on a random plane.
        const POINT3D u{at(rng), at(rng), at(rng)}, v{at(rng), at(rng), at(rng)}, origin{at(rng), at(rng), at(rng)};
        std::vector<POINT3D> pts;
        // A facet is its corner count followed by the point indices, here 6 and then 0 to 5.
        std::vector<int32_t> facet = {6};
        for (int k = 0; k < 6; ++k) {
            const double a = k * kFull / 6;
            pts.push_back(POINT3D{float(origin.x + 3 * (std::cos(a) * u.x + std::sin(a) * v.x)),
                                  float(origin.y + 3 * (std::cos(a) * u.y + std::sin(a) * v.y)),
                                  float(origin.z + 3 * (std::cos(a) * u.z + std::sin(a) * v.z))});
            facet.push_back(k);
        }
        TestMesh shape(GEN3D_SHAPE, pts, {{0, 1, 2, 3, 4, 5}});
        POINT3D n, m;
        Normal_facet_REP3D(&n, shape.get(), facet.data());
        Normal_facet(&m, pts.data(), facet.data());
        EXPECT_NEAR(Norme_POINT3D(&n), 1, 1e-5);
        for (int k = 0; k < 6; ++k) {
            POINT3D side;
            Sub3D(&side, &pts[(k + 1) % 6], &pts[k]);
            // n has unit length, so dividing by the side's length leaves the cosine of the angle
            // between them, independent of the size of the hexagon.
            EXPECT_NEAR(Scalaire_POINTS3D(&n, &side) / Norme_POINT3D(&side), 0, 1e-4);
        }
        // The version that takes a record and the one that takes a point array must agree in sense
        // as well as in direction.
        EXPECT_TRUE(same(n, m, 1e-4));
    }
}

TEST_F(Normals, DegenerateFacetsAndPolylinesAreMarked) {
    // The first facet has three points on one line, the second a single index. They are marked
    // differently: the first gets x = 0 with NO_COORD in y and z, the second NO_COORD in all
    // three.
    TestMesh line(GEN3D_SHAPE, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 1, 2}, {1}});
    POINT3D n;
    Normal_facet_REP3D(&n, line.get(), line.facet(0));
    EXPECT_EQ(n.x, 0);
    EXPECT_EQ(n.y, NO_COORD);
    EXPECT_EQ(n.z, NO_COORD);
    // A one-index facet has no side at all.
    Normal_facet_REP3D(&n, line.get(), line.facet(1));
    EXPECT_TRUE(same(n, {NO_COORD, NO_COORD, NO_COORD}));

    const POINT3D two[2] = {{0, 0, 0}, {1, 0, 0}};
    // Lists of points follow the same two marks: one point has no side and is marked in all three
    // coordinates, while two points have sides that cancel and leave x at 0.
    EXPECT_TRUE(same(*Normale_liste(&n, two, 1), {NO_COORD, NO_COORD, NO_COORD}));
    Normale_liste(&n, two, 2);
    EXPECT_EQ(n.x, 0);
    EXPECT_EQ(n.y, NO_COORD);
    EXPECT_EQ(n.z, NO_COORD);
    const POINT3D square[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    EXPECT_TRUE(same(*Normale_liste(&n, square, 4), {0, 0, 1}));
}

TEST_F(Normals, ObjectNormalLeavesOutMarkedNormals) {
    TestMesh dot(GEN3D_CURVE, {{5, 5, 5}});
    // The second facet goes from 0 to 1 and back, so it encloses nothing and its normal is marked.
    // The single point of dot has no normal either. If a mark were summed as a coordinate, the
    // result could not be (0, 0, 1).
    TestMesh square(GEN3D_SHAPE, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {{0, 1, 2, 3}, {0, 1, 0}});
    GEN3D group{};
    group.flags = GEN3D_GROUP;
    group.firstChild = dot.get();
    // Children of a group form a chain: firstChild leads to dot, and next leads from there to
    // square.
    dot.object.next = square.get();
    POINT3D n;
    EXPECT_TRUE(same(*Normale_GEN3D(&n, &group), {0, 0, 1}));
    GEN3D camera{};
    camera.flags = GEN3D_CAMERA;
    EXPECT_TRUE(same(*Normale_GEN3D(&n, &camera), {0, 0, 0}));
}

TEST_F(Normals, FacingTestAndBoxFacetNormals) {
    TestMesh square(GEN3D_SHAPE, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {{0, 1, 2, 3}});
    // The square runs counter-clockwise seen from above, so its normal is +z and only the point at
    // z = 3 lies on the side it faces.
    const POINT3D above{1, 1, 3}, below{1, 1, -3};
    EXPECT_TRUE(Facette_vers(&above, square.get(), square.facet(0)));
    EXPECT_FALSE(Facette_vers(&below, square.get(), square.facet(0)));
    GEN3D object{};
    object.flags = GEN3D_SHAPE;
    object.selectionBox = BOX{0, 1, 0, 1, 0, 1};
    const int32_t* faces = BOXtoFACES();
    // The order follows the face table that boxShape also lists: z max, x max, z min, x min, y
    // max, y min.
    const POINT3D outward[6] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (int f = 0; f < 6; ++f) {
        POINT3D n;
        // Each face takes five integers in the table, so face f starts at 5 * f.
        Normal_BOX_GEN3D(&n, &object, faces + 5 * f);
        EXPECT_TRUE(same(n, outward[f])) << f;
    }
}

TEST_F(Centres, MeanOfCornersSkipsColinearPointsAndFallsBackWhenAllAre) {
    // A square with an extra point in the middle of its bottom side.
    TestMesh shape(GEN3D_SHAPE, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {3, 0, 0}},
                   {{0, 1, 2, 3, 4}, {0, 1, 2, 5}});
    POINT3D c;
    // Only the four true corners count, giving (1, 1). Centre_gravite_facette averages all five
    // points, and the extra one at y = 0 pulls y down to 4 / 5 = 0.8.
    EXPECT_TRUE(same(*Barycenter_Facet_REP3D(&c, shape.get(), shape.facet(0)), {1, 1, 0}));
    EXPECT_TRUE(same(*Centre_gravite_facette(&c, shape.get(), shape.facet(0)), {1, 0.8f, 0}));
    // Every point of this facet is on one line, so skipping them all would leave a division by
    // zero. The plain mean is used instead: (0 + 1 + 2 + 3) / 4 = 1.5.
    Barycenter_Facet_REP3D(&c, shape.get(), shape.facet(1));
    EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y));
    EXPECT_TRUE(same(c, {1.5f, 0, 0}));
}

TEST_F(OsculatingPlanes, StraightCurvesShareOnePerpendicular) {
    TestMesh line(GEN3D_CURVE, {{0, 0, 0}, {2, 0, 0}, {5, 0, 0}});
    // Without this flag the curve counts as closed, with a side from the last point back to the
    // first.
    line.object.flags |= GEN3D_OPEN;
    POINT3D* n = OsculatorPlanes(line.get());
    // The shared perpendicular is not a unit vector; its length here is 2.
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(same(n[k], {0, 0, -2})) << k;
    // OsculatorPlanes returns an array that the caller must release with Free, also for a curve of
    // one point.
    Free(n);
    TestMesh single(GEN3D_CURVE, {{1, 1, 1}});
    n = OsculatorPlanes(single.get());
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(same(n[0], {0, 0, 0}));
    Free(n);
}

TEST_F(OsculatingPlanes, PlanarCurvesGetTheirPlaneNormalEverywhere) {
    // A closed square and an open zigzag in the XY plane: every normal is along z, all in one sense.
    TestMesh square(GEN3D_CURVE, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    POINT3D* n = OsculatorPlanes(square.get());
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(same(n[k], {0, 0, 1})) << k;
    Free(n);
    // The curve turns right, left, then right again, and runs straight through its fifth point.
    // Raw cross products would change sign from corner to corner, and the straight point and the
    // two ends have no turn of their own.
    TestMesh zigzag(GEN3D_CURVE, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 1, 0}, {5, 1, 0}});
    zigzag.object.flags |= GEN3D_OPEN;
    n = OsculatorPlanes(zigzag.get());
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(std::fabs(n[k].z), 1, 1e-5) << k;
        // Equal sign and value at each point shows that the normals were brought to one sense.
        EXPECT_EQ(n[k].z, n[0].z) << k;
    }
    Free(n);
}

TEST_F(Arcs, PointsTurnAboutTheCentreInTheVToUSense) {
    const POINT3D centre{0, 0, 0}, start{1, 0, 0};
    // Three points make two steps of an eighth of a turn, with the start and the end of the arc
    // both included. The sense is clockwise in XY, so the arc ends at (0, -1, 0).
    POINT3D* arc = Get_arc3D(&centre, &start, kQuarter, 3, PLANE_XY, 1);
    EXPECT_TRUE(same(arc[0], {1, 0, 0}));
    EXPECT_TRUE(same(arc[1], {float(M_SQRT1_2), float(-M_SQRT1_2), 0}));
    EXPECT_TRUE(same(arc[2], {0, -1, 0}));
    Free(arc);
    EXPECT_EQ(Get_arc3D(&centre, &start, 1, 0, PLANE_XY, 1), nullptr);
    const POINT3D c{1, 2, 3}, s{1, 5, 3};
    for (int32_t plane : {PLANE_XY, PLANE_XZ, PLANE_YZ}) {
        POINT3D* circle = Get_cercle3D(&c, &s, 12, plane);
        // s differs from c only along y, so in the XZ plane there is nothing to turn and the
        // points stay at s, still 3 away from c.
        for (int k = 0; k < 12; ++k) EXPECT_NEAR(Distance3D(&circle[k], &c), 3, 1e-5);
        Free(circle);
    }
    // 8 is none of the three planes: the array is still returned, with the points left at the
    // start.
    POINT3D* still = Get_arc3D(&c, &s, 1, 3, 8, 1);
    EXPECT_TRUE(same(still[2], s));
    Free(still);
}

TEST_F(Arcs, CirclesByTypeLieOnTheirPlane) {
    const POINT3D c{1, 2, 3};
    const struct {
        int32_t type;
        POINT3D first;
        int flatAxis;
    } cases[] = {{1, {1, 4, 3}, 0}, {2, {1, 2, 5}, 1}, {3, {1, 4, 3}, 2}};
    for (const auto& k : cases) {
        POINT3D* circle = Get_cercle(&c, 2, 16, k.type);
        EXPECT_TRUE(same(circle[0], k.first)) << k.type;
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(Distance3D(&circle[i], &c), 2, 1e-5);
            // Indexing from the address of x picks the coordinate by number, which relies on x, y
            // and z being laid out one after another. The flat coordinate must equal the centre's
            // exactly.
            EXPECT_EQ((&circle[i].x)[k.flatAxis], (&c.x)[k.flatAxis]);
        }
        Free(circle);
    }
    // An unknown type still gives an array to free, filled with null points.
    POINT3D* zeros = Get_cercle(&c, 2, 4, 9);
    EXPECT_TRUE(same(zeros[3], {0, 0, 0}));
    Free(zeros);
}

TEST_F(Arcs, ArcByCentreTakesTheShorterWayOrTheGivenSense) {
    const POINT3D centre{0, 0, 0}, p1{1, 0, 0}, p2{0, 1, 0};  // three quarters away in the v-to-u sense
    float angle = 0;
    int32_t direction = 0;
    // angle and direction are read as well as written. With both at 0 the shorter way is taken: a
    // quarter turn against the v-to-u sense, reported as a negative angle and direction -1.
    POINT3D* arc = Get_arc3D_Centre_2Points(&p1, &p2, &centre, 5, PLANE_XY, &angle, &direction);
    EXPECT_NEAR(angle, -kQuarter, 1e-6);
    EXPECT_EQ(direction, -1);
    EXPECT_TRUE(same(arc[4], p2));
    Free(arc);
    angle = 1;
    // Both were overwritten by the first call, so they are set again. Direction 1 forces the
    // v-to-u sense, and 3/4 of a turn in six steps is 45 degrees a step, which puts arc[4] at half
    // a turn.
    direction = 1;
    arc = Get_arc3D_Centre_2Points(&p1, &p2, &centre, 7, PLANE_XY, &angle, &direction);
    EXPECT_NEAR(angle, 3 * kFull / 4, 1e-6);
    EXPECT_TRUE(same(arc[6], p2, 1e-4));
    EXPECT_TRUE(same(arc[4], {-1, 0, 0}, 1e-4));  // the long way, through the far side
    Free(arc);
}

TEST_F(Arcs, ArcThroughThreePointsPassesThemAll) {
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> at(-4, 4);
    for (int trial = 0; trial < 30; ++trial) {
        const POINT3D p1{at(rng), at(rng), 1}, p2{at(rng), at(rng), 1}, p3{at(rng), at(rng), 1};
        POINT3D centre;
        float angle;
        int32_t direction;
        // Neighbouring points are at most about 0.003 r apart, so an arc that passes p2 has a
        // point well within the 0.01 * (1 + r) allowed below.
        const int32_t count = 2000;
        POINT3D* arc = Get_arc3D_3Points(&p1, &p2, &p3, count, PLANE_XY, &centre, &angle, &direction);
        if (!arc) continue;
        const double r = Distance3D(&p1, &centre);
        // Nearly aligned points give a very large circle, so the tolerance grows with the radius.
        EXPECT_NEAR(Distance3D(&p2, &centre), r, 1e-3 * (1 + r));
        EXPECT_NEAR(Distance3D(&p3, &centre), r, 1e-3 * (1 + r));
        EXPECT_TRUE(same(arc[count - 1], p3, 1e-3 * (1 + r)));
        double nearest = 1e30;
        for (int k = 0; k < count; ++k) nearest = std::min(nearest, Distance3D(&arc[k], &p2));
        EXPECT_LT(nearest, 0.01 * (1 + r));  // the arc passes p2
        Free(arc);
    }
    const POINT3D a{0, 0, 0}, b{1, 1, 1}, c{2, 2, 2};
    POINT3D centre{9, 9, 9};
    float angle = 7;
    int32_t direction = 7;
    // Aligned points have no circle: the result is null, there is nothing to free, and the three
    // outputs keep the values set above.
    EXPECT_EQ(Get_arc3D_3Points(&a, &b, &c, 5, PLANE_XY, &centre, &angle, &direction), nullptr);
    EXPECT_TRUE(same(centre, {9, 9, 9}));
    EXPECT_EQ(angle, 7);
    EXPECT_EQ(direction, 7);
}

TEST_F(ConstructionPoints, BisectorIsEquidistantAndPointOnSegKeepsTheDistance) {
    const struct { int32_t plane, front; } planes[] = {{PLANE_XY, 0}, {PLANE_XZ, 1}, {PLANE_XZ, 0}, {PLANE_YZ, 0}};
    const POINT3D a{1, 2, 3}, b{4, -1, 2}, ref{10, 10, 10};
    for (const auto& p : planes) {
        POINT3D bis, at;
        BissecteurPOINT3D(&bis, &a, &b, p.plane, p.front);
        EXPECT_NEAR(Distance3D(&bis, &a), Distance3D(&bis, &b), 1e-5);
        // The distance is measured from a in space, so it must hold in each plane and for both
        // values of front.
        pointOnSeg(&at, &a, &bis, 2.5, p.plane, p.front, &ref);
        EXPECT_NEAR(Distance3D(&at, &a), 2.5, 1e-5);
    }
    const POINT3D o{0, 0, 0}, up{0, 1, 0}, below{0, -5, 0};
    POINT3D at;
    // The reference point chooses the side: up lies towards +y, but below is at y = -5, so the
    // point lands at -2.
    EXPECT_TRUE(same(*pointOnSeg(&at, &o, &up, 2, PLANE_XY, 0, &below), {0, -2, 0}));
}
