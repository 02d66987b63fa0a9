// Boxes, centres, screen rectangles and 4x4 matrices.
#include <gtest/gtest.h>

#include "host/host.h"

#include <cmath>
#include <random>

#include "dalvex/geometry.h"
#include "geometry/matrix44.h"
#include "meshes.h"

using geometry_test::same;

using geometry_test::TestMesh;

namespace {

bool sameBox(const BOX& a, const BOX& b) {
    return a.xmin == b.xmin && a.xmax == b.xmax && a.ymin == b.ymin && a.ymax == b.ymax && a.zmin == b.zmin &&
           a.zmax == b.zmax;
}

}  // namespace

using Boxes = dvxtest::HostTest;
using Matrices = dvxtest::HostTest;
using ScreenRectangles = dvxtest::HostTest;

TEST_F(Boxes, GrowFromEmptyAndRoundTripThroughCorners) {
    BOX b;
    InitBOX(&b);
    EXPECT_EQ(b.xmin, 3.4028235e38f);
    EXPECT_EQ(b.zmax, -3.4028235e38f);
    const POINT3D p{1, 2, 3};
    UpdateBOXbyPOINT3D(&p, &b);
    EXPECT_TRUE(sameBox(b, BOX{1, 1, 2, 2, 3, 3}));
    const BOX other{-1, 0, 5, 6, 2, 9};
    UpdateBOXbyBox(&other, &b);
    EXPECT_TRUE(sameBox(b, BOX{-1, 1, 2, 6, 2, 9}));
    POINT3D corners[8];
    BOXtoPOINT3D(&b, corners);
    EXPECT_TRUE(same(corners[0], {-1, 6, 9}));
    EXPECT_TRUE(same(corners[6], {1, 2, 2}));
    BOX back;
    POINT3DtoBOX(corners, &back);
    EXPECT_TRUE(sameBox(back, b));
}

TEST_F(Boxes, EdgeAndFaceTablesDescribeTheBox) {
    const BOX b{0, 1, 0, 1, 0, 1};
    POINT3D corners[8];
    BOXtoPOINT3D(&b, corners);
    const EDGE* edges = BOXtoEDGES();
    for (int e = 0; e < 12; ++e)  // every edge joins corners one unit apart
        EXPECT_NEAR(Distance3D(&corners[edges[e].first], &corners[edges[e].second]), 1, 1e-6) << e;
    const int32_t* faces = BOXtoFACES();
    for (int f = 0; f < 6; ++f) {
        ASSERT_EQ(faces[5 * f], 4);
        POINT3D n, centre, out;
        Normal_facet(&n, corners, faces + 5 * f);
        Centre_geometrique_liste(&centre, corners, 8);
        POINT3D faceCentre{0, 0, 0};
        for (int k = 1; k <= 4; ++k) AddSelf3D(&faceCentre, &corners[faces[5 * f + k]]);
        DivSelf3D(&faceCentre, 4);
        Sub3D(&out, &faceCentre, &centre);
        EXPECT_GT(Scalaire_POINTS3D(&n, &out), 0.49) << f;  // outward
        BOX faceBox;
        Limit_Facet_Box(&faceBox, corners, faces + 5 * f);
        EXPECT_TRUE(IncludeBox(&b, &faceBox));
    }
}

TEST_F(Boxes, ContainmentAndOverlapUseTheTolerance) {
    const BOX unit{0, 1, 0, 1, 0, 1};
    const struct {
        BOX b;
        bool include, strict, intersect;
    } cases[] = {
        {{0, 1.00005f, 0, 1, 0, 1}, true, false, true},
        {{0, 1.0002f, 0, 1, 0, 1}, false, false, true},
        {{0.1f, 0.9f, 0.1f, 0.9f, 0.1f, 0.9f}, true, true, true},
        {{1.00005f, 2, 0, 1, 0, 1}, false, false, true},
        {{1.001f, 2, 0, 1, 0, 1}, false, false, false},
        {{-5, 5, -5, 5, -5, 5}, false, false, true},
        {{0, 1, 0, 1, 0, 1}, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.b.xmin << " " << c.b.xmax);
        EXPECT_EQ(IncludeBox(&unit, &c.b), c.include);
        EXPECT_EQ(StrictIncludeBox(&unit, &c.b), c.strict);
        EXPECT_EQ(IntersectBox(&unit, &c.b), c.intersect);
        EXPECT_EQ(IntersectBox(&c.b, &unit), c.intersect);
    }
}

TEST_F(Boxes, ObjectBoxesComeFromPointsExceptForSpotsAndCameras) {
    TestMesh cube = geometry_test::boxShape(0, 2, 0, 4, 0, 6);
    GEN3D camera{};
    camera.flags = GEN3D_CAMERA;
    camera.box = BOX{-1, 0, -1, 0, -1, 0};
    GEN3D* order1[2] = {&camera, cube.get()};
    GEN3D* order2[2] = {cube.get(), &camera};
    BOX b1, b2;
    Limit_Array_GEN3D(&b1, order1, 2);
    Limit_Array_GEN3D(&b2, order2, 2);
    EXPECT_TRUE(sameBox(b1, b2));
    EXPECT_TRUE(sameBox(b1, BOX{-1, 2, -1, 4, -1, 6}));
    cube.object.box = BOX{100, 200, 100, 200, 100, 200};  // the stored box of a shape is not read
    POINT3D c;
    EXPECT_TRUE(same(*GC_GEN3D(&c, cube.get()), {1, 2, 3}));
    EXPECT_TRUE(same(*Dimensions(&c, cube.get()), {2, 4, 6}));
    EXPECT_TRUE(same(*Base_GEN3D(&c, cube.get()), {1, 0, 3}));
    EXPECT_TRUE(same(*GC_Group_GEN3D(&c, order1, 2), {0.5f, 1.5f, 2.5f}));
    GEN3D group{};
    group.flags = GEN3D_GROUP;
    group.firstChild = &camera;
    camera.next = cube.get();
    BOX g;
    Limit_GEN3D(&g, &group);
    EXPECT_TRUE(sameBox(g, b1));
    BOX f;
    Limit_Facet_REP3D(&f, cube.get(), cube.facet(0));  // the z max face
    EXPECT_TRUE(sameBox(f, BOX{0, 2, 0, 4, 6, 6}));
    EXPECT_TRUE(same(*GC_Facet_REP3D(&c, cube.get(), cube.facet(0)), {1, 2, 6}));
    EXPECT_TRUE(same(*Cg_points_forme(&c, cube.get(), cube.facet(1)), {2, 2, 3}));
    cube.object.selectionBox = BOX{0, 1, 0, 1, 0, 1};
    EXPECT_TRUE(same(*GC_Facet_Box_GEN3D(&c, cube.get(), BOXtoFACES() + 20), {0.5f, 1, 0.5f}));
}

TEST_F(ScreenRectangles, AreHalfOpenForPointsAndTouchingOnesIntersect) {
    BOITE_2D r{10, 10, 20, 20};
    const SCREENPOINT in{10, 10}, out{20, 15};
    EXPECT_TRUE(PtInBOITE_2D(&r, &in));
    EXPECT_FALSE(PtInBOITE_2D(&r, &out));
    const BOITE_2D a{0, 0, 10, 10}, b{10, 0, 20, 10}, c{11, 0, 20, 10}, inner{2, 2, 8, 8};
    EXPECT_TRUE(SectBOITE_2D(&a, &b));
    EXPECT_FALSE(SectBOITE_2D(&a, &c));
    EXPECT_TRUE(InBOITE_2D(&a, &inner));
    EXPECT_FALSE(InBOITE_2D(&inner, &a));
    const SCREENPOINT v{5, -3};
    OffsetBOITE_2D(&r, &v);
    const BOITE_2D moved{15, 7, 25, 17};
    EXPECT_TRUE(EqualBOITE_2D(&r, &moved));
    InsetBOITE_2D(&r, 2, 3);
    const BOITE_2D inset{17, 10, 23, 14};
    EXPECT_TRUE(EqualBOITE_2D(&r, &inset));
}

namespace {

MATRIX44 product(const MATRIX44& a, const MATRIX44& b) {
    MATRIX44 p{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k) p.m[r][c] += a.m[r][k] * b.m[k][c];
    return p;
}

}  // namespace

TEST_F(Matrices, InverseTimesMatrixIsTheIdentity) {
    std::mt19937 rng(12);
    std::uniform_real_distribution<double> at(-3, 3);
    for (int trial = 0; trial < 100; ++trial) {
        MATRIX44 m;
        for (auto& row : m.m)
            for (double& v : row) v = at(rng);
        if (trial % 3 == 0) m.m[0][0] = 0;  // a zero where the first pivot would be
        MATRIX44 inverse;
        ASSERT_EQ(dalvex::Inverse_MATRIX44(&m, &inverse), 1);
        const MATRIX44 p = product(m, inverse), q = product(inverse, m);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                EXPECT_NEAR(p.m[r][c], r == c ? 1 : 0, 1e-8);
                EXPECT_NEAR(q.m[r][c], r == c ? 1 : 0, 1e-8);
            }
        ASSERT_EQ(dalvex::Inverse_MATRIX44(&m, &m), 1);  // in place
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_EQ(m.m[r][c], inverse.m[r][c]);
    }
}

TEST_F(Matrices, SingularMatricesAreRefusedAndTranslationsInvert) {
    MATRIX44 m, inverse;
    dalvex::Identity_MATRIX44(&m);
    m.m[2][0] = m.m[2][1] = m.m[2][2] = m.m[2][3] = 0;  // a zero row
    EXPECT_EQ(dalvex::Inverse_MATRIX44(&m, &inverse), 0);
    dalvex::Identity_MATRIX44(&m);
    m.m[0][0] = 0;  // diag(0, 1, 1, 1)
    EXPECT_EQ(dalvex::Inverse_MATRIX44(&m, &inverse), 0);
    dalvex::Identity_MATRIX44(&m);
    m.m[3][0] = 1, m.m[3][1] = 2, m.m[3][2] = 3;
    ASSERT_EQ(dalvex::Inverse_MATRIX44(&m, &inverse), 1);
    EXPECT_DOUBLE_EQ(inverse.m[3][0], -1);
    EXPECT_DOUBLE_EQ(inverse.m[3][1], -2);
    EXPECT_DOUBLE_EQ(inverse.m[3][2], -3);
    double p[3] = {0, 0, 0};
    dalvex::Transform_MATRIX44(p, p, &m);
    EXPECT_DOUBLE_EQ(p[0], 1);
    EXPECT_DOUBLE_EQ(p[1], 2);
    EXPECT_DOUBLE_EQ(p[2], 3);
    m.m[3][3] = 0;  // a zero divisor counts as 1e-6
    double q[3] = {0, 0, 0};
    dalvex::Transform_MATRIX44(q, q, &m);
    EXPECT_DOUBLE_EQ(q[0], 1e6);
}
