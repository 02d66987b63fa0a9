// The first point shared by two trees, and the box of the selected points.
#include <gtest/gtest.h>

#include "host/host.h"

#include <random>

#include "dalvex/geometry.h"
#include "dalvex/measures.h"
#include "dalvex/selection.h"
#include "meshes.h"

using geometry_test::TestMesh;

namespace {

GEN3D groupOf(std::initializer_list<GEN3D*> members) {
    GEN3D group{};
    group.flags = GEN3D_GROUP;
    GEN3D* previous = nullptr;
    for (GEN3D* m : members) {
        if (previous)
            previous->next = m;
        else
            group.firstChild = m;
        previous = m;
    }
    return group;
}

}  // namespace

using CommonPoint = dvxtest::HostTest;
using SelectionBox = dvxtest::HostTest;

TEST_F(CommonPoint, FindsBsFirstPointThenAsLowestIndex) {
    TestMesh a(GEN3D_SHAPE, {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {1, 1, 1.00005f}});
    TestMesh b(GEN3D_SHAPE, {{5, 5, 5}, {2, 2, 2}, {1.00005f, 1, 1}});
    a.object.centre = POINT3D{9, 9, 9};
    int32_t ia = 7, ib = 7;
    EXPECT_EQ(CommonPtGEN3D(a.get(), b.get(), &ia, &ib), &a.points[2]);
    EXPECT_EQ(ia, 2);
    EXPECT_EQ(ib, 1);
    // a's top-level centre is tried before its points.
    a.object.centre = POINT3D{2, 2, 2};
    EXPECT_EQ(CommonPtGEN3D(a.get(), b.get(), &ia, &ib), &a.object.centre);
    EXPECT_EQ(ia, -2);
    EXPECT_EQ(ib, 1);
    TestMesh far(GEN3D_SHAPE, {{50, 50, 50}});
    EXPECT_EQ(CommonPtGEN3D(far.get(), b.get(), &ia, &ib), nullptr);
    EXPECT_EQ(ia, -1);
    EXPECT_EQ(ib, -1);
}

TEST_F(CommonPoint, WalksGroupsWithBsChildrenOutside) {
    TestMesh a1(GEN3D_SHAPE, {{0, 0, 0}}), a2(GEN3D_SHAPE, {{1, 0, 0}});
    TestMesh b1(GEN3D_SHAPE, {{1, 0, 0}}), b2(GEN3D_SHAPE, {{0, 0, 0}});
    GEN3D a = groupOf({a1.get(), a2.get()}), b = groupOf({b1.get(), b2.get()});
    a.centre = POINT3D{7, 7, 7};
    int32_t ia, ib;
    // b1 is tried against a1 and a2 before b2 is tried at all.
    EXPECT_EQ(CommonPtGEN3D(&a, &b, &ia, &ib), &a2.points[0]);
    EXPECT_EQ(ia, 0);
    EXPECT_EQ(ib, 0);
    GEN3D empty = groupOf({});
    ia = ib = 5;
    EXPECT_EQ(CommonPtGEN3D(&empty, &b, &ia, &ib), nullptr);
    EXPECT_EQ(ia, -1);
    EXPECT_EQ(ib, -1);
}

TEST_F(CommonPoint, AgreesWithAScanOfEveryPair) {
    std::mt19937 rng(23);
    std::uniform_int_distribution<int> cell(0, 30);
    for (int trial = 0; trial < 30; ++trial) {
        std::vector<POINT3D> pa, pb;
        for (int i = 0; i < 200; ++i) pa.push_back({cell(rng) * 0.5f, cell(rng) * 0.5f, cell(rng) * 0.5f});
        for (int i = 0; i < 40; ++i) pb.push_back({cell(rng) * 0.5f, cell(rng) * 0.5f, cell(rng) * 0.5f});
        TestMesh a(GEN3D_SHAPE, pa), b(GEN3D_SHAPE, pb);
        a.object.centre = pa[0];
        int32_t wantA = -1, wantB = -1;
        for (int32_t j = 0; j < int32_t(pb.size()) && wantB < 0; ++j) {
            if (Egal_POINT3D(&a.object.centre, &pb[j])) wantA = -2, wantB = j;
            for (int32_t i = 0; i < int32_t(pa.size()) && wantB < 0; ++i)
                if (Egal_POINT3D(&pa[i], &pb[j])) wantA = i, wantB = j;
        }
        int32_t ia, ib;
        CommonPtGEN3D(a.get(), b.get(), &ia, &ib);
        EXPECT_EQ(ia, wantA);
        EXPECT_EQ(ib, wantB);
    }
}

TEST_F(SelectionBox, CoversTheSelectedPointsOnly) {
    TestMesh shape(GEN3D_SHAPE, {{0, 0, 0}, {5, 5, 5}, {1, 2, 3}});
    BOX b;
    Limites_3D_occur(&b, shape.get());
    EXPECT_EQ(b.xmin, 3.4028235e38f);  // no marks: nothing is selected
    POINT3D c;
    Centre_geometrique_occur(&c, shape.get());
    EXPECT_EQ(c.x, 0);
    EXPECT_EQ(c.y, 0);
    uint8_t marks[3] = {OCCUR_SELECTED, OCCUR_VISITED, OCCUR_SELECTED};
    shape.object.mesh.selection = OCCUR{2, marks};
    Limites_3D_occur(&b, shape.get());
    EXPECT_EQ(b.xmin, 0);
    EXPECT_EQ(b.xmax, 1);
    EXPECT_EQ(b.zmax, 3);
    EXPECT_EQ(Centre_geometrique_occur(&c, shape.get())->y, 1);
    // A curve whose selectable points are its control points, with no mark array: nothing is selected.
    POINT3D controls[2] = {{-1, -1, -1}, {4, 4, 4}};
    NURBS nurbs{};
    nurbs.degree = 1;
    nurbs.controlCount = 2;
    nurbs.controls = controls;
    TestMesh curve(GEN3D_CURVE, {{0, 0, 0}, {1, 1, 1}});
    curve.object.flags |= GEN3D_CTRL_POINTS;
    curve.object.mesh.nurbs = &nurbs;
    Limites_3D_occur(&b, curve.get());
    EXPECT_EQ(b.xmin, 3.4028235e38f);
    uint8_t controlMarks[2] = {0, OCCUR_SELECTED};
    curve.object.mesh.selection = OCCUR{1, controlMarks};
    Limites_3D_occur(&b, curve.get());
    EXPECT_EQ(b.xmin, 4);
    EXPECT_EQ(b.xmax, 4);
    // A group without control points: the box of its points.
    GEN3D group = groupOf({shape.get()});
    Limites_3D_occur(&b, &group);
    EXPECT_EQ(b.xmax, 5);
}
