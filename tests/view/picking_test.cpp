// Projection of object trees (visibility classes, clipped edges, depth ranges) and the pickers.
#include <algorithm>

#include "view_fixture.h"

using namespace viewtest;

namespace {

class Picking : public ViewWindow {
  protected:
    /// A point on the line of sight, t world units from the eye.
    POINT3D onSight(double t, double right = 0) {
        // A negative t gives a point behind the eye, and a nonzero right moves it sideways along
        // the view's right vector.
        const VIEW& v = view();
        return {float(v.eye.x + t * v.direction[0] + right * v.right[0]),
                float(v.eye.y + t * v.direction[1] + right * v.right[1]),
                float(v.eye.z + t * v.direction[2] + right * v.right[2])};
    }
    // Fills the projected points with a value the test recognises, so that a later check can tell
    // whether a projection wrote them.
    void fillProjected(GEN3D* shape, int32_t value) {
        for (int32_t i = 0; i < shape->mesh.pointCount; ++i) shape->mesh.projected[i] = {value, value, float(value)};
    }
};

}  // namespace

TEST_F(Picking, AShapeInViewHasEveryPointProjectedAndItsDepthRange) {
    GEN3D* cube = keep(makeCube(view().target, 10));
    Project_GEN3D(cube);
    EXPECT_EQ(cube->flags & (GEN3D_VISIBLE | GEN3D_PARTLY_VISIBLE | GEN3D_OUTSIDE), GEN3D_VISIBLE);
    float low = 1e30f, high = -1e30f;
    for (int32_t i = 0; i < 8; ++i) {
        PROJPOINT p;
        Project_POINT3D(&p, &cube->mesh.points[i]);
        EXPECT_EQ(cube->mesh.projected[i].x, p.x);
        EXPECT_EQ(cube->mesh.projected[i].y, p.y);
        low = std::min(low, p.depth);
        high = std::max(high, p.depth);
    }
    EXPECT_FLOAT_EQ(cube->minDepth, low);
    // The range is cut into 8 steps: depths from 100 to 119 would give (119 - 100 + 1) / 8 = 2.5.
    // The added 1 keeps the step above zero when all depths are equal.
    EXPECT_FLOAT_EQ(cube->depthStep, (high - low + 1) / 8);
}

// For a shape outside the view the flag is set, but the projected points and minDepth keep their
// old values, here 1234 and 42, so they say nothing about the current view. A shape without points
// counts as outside too.
TEST_F(Picking, AShapeOutsideKeepsItsProjectedPoints) {
    GEN3D* behind = keep(makeCube(onSight(-100), 5));
    fillProjected(behind, 1234);
    behind->minDepth = 42;
    Project_GEN3D(behind);
    EXPECT_EQ(behind->flags & (GEN3D_VISIBLE | GEN3D_PARTLY_VISIBLE | GEN3D_OUTSIDE), GEN3D_OUTSIDE);
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(behind->mesh.projected[i].x, 1234);
    EXPECT_FLOAT_EQ(behind->minDepth, 42);

    GEN3D* empty = keep(Init_GEN3D(GEN3D_SHAPE, nullptr));
    Project_GEN3D(empty);
    EXPECT_TRUE(empty->flags & GEN3D_OUTSIDE);
}

TEST_F(Picking, AShapeAcrossTheBorderHasItsEdgesClippedToTheFrustum) {
    const double at = distance(view().eye, view().target);
    // Wider than the frustum at that depth (|x| <= z means half the scaled depth on each side).
    GEN3D* wide = keep(makeCube(onSight(at, 0), float(at)));
    Project_GEN3D(wide);
    EXPECT_EQ(wide->flags & (GEN3D_VISIBLE | GEN3D_PARTLY_VISIBLE | GEN3D_OUTSIDE), GEN3D_PARTLY_VISIBLE);
    for (int32_t i = 0; i < 8; ++i) {
        const PROJPOINT& p = wide->mesh.projected[i];
        const bool offScreenMarker = p.x == 650 && p.y == 490;
        EXPECT_TRUE(offScreenMarker || (p.x >= 320 - 641 && p.x <= 320 + 641 && p.y >= 240 - 641 && p.y <= 240 + 641))
            << p.x << "," << p.y;
    }
}

// The selected point lies 5000 units to the side while the triangle is in view. The shape must not
// be classed by its selection alone, and its unselected points are still projected.
TEST_F(Picking, ASelectionOffScreenDoesNotHideTheRestOfTheShape) {
    const POINT3D t = view().target;
    const POINT3D far = onSight(distance(view().eye, t), 5000);
    GEN3D* shape = keep(makeMesh({{t.x - 5, t.y, t.z}, {t.x + 5, t.y, t.z}, {t.x, t.y + 5, t.z}, far}, {{0, 1, 2}}));
    ASSERT_TRUE(Ajoute_point_occur(shape, &shape->mesh.points[3]));
    Project_GEN3D(shape);
    EXPECT_FALSE(shape->flags & GEN3D_OUTSIDE);
    PROJPOINT p;
    Project_POINT3D(&p, &shape->mesh.points[0]);
    EXPECT_EQ(shape->mesh.projected[0].x, p.x);
}

// One child in view is enough to keep the group from being outside, and the child behind the eye
// does not make it partly visible. Its minDepth is the smaller of the children's.
TEST_F(Picking, AGroupTakesItsChildrensClassesAndDepths) {
    GEN3D* inView = makeCube(view().target, 10);
    GEN3D* behind = makeCube(onSight(-100), 5);
    GEN3D* group = keep(dvxtest::groupOf({inView, behind}));
    Project_GEN3D(group);
    GEN3D* a = group->firstChild;
    GEN3D* b = a->next;
    EXPECT_TRUE(a->flags & GEN3D_VISIBLE);
    EXPECT_TRUE(b->flags & GEN3D_OUTSIDE);
    EXPECT_FALSE(group->flags & GEN3D_OUTSIDE);
    EXPECT_FALSE(group->flags & GEN3D_PARTLY_VISIBLE);
    EXPECT_FLOAT_EQ(group->minDepth, std::min(a->minDepth, b->minDepth));

    // Both children outside: so is the group.
    const POINT3D v{float(-700 * view().direction[0]), float(-700 * view().direction[1]),
                    float(-700 * view().direction[2])};
    Move_GEN3D(a, &v);
    Project_GEN3D(group);
    EXPECT_TRUE(group->flags & GEN3D_OUTSIDE);
    // With no child in view the step is a small positive number, not zero.
    EXPECT_FLOAT_EQ(group->depthStep, 0.0001f);
}

// Distance and index order differ on purpose: point 2 is closest but behind the eye, so point 3 at
// 100 wins over point 1 at 200 and point 0 at 300.
TEST_F(Picking, TheNearestVisiblePointIsPicked) {
    const POINT3D nearest = onSight(-5), near = onSight(100), middle = onSight(200, 3), far = onSight(300);
    GEN3D* shape = keep(makeMesh({far, middle, nearest, near}, {{0, 1, 3}, {1, 2, 3}, {0, 1, 2}}));
    EXPECT_EQ(Proche_S_O(shape), 3);  // point 2 lies behind the eye
    // The list starts with its length, followed by the faces that use the picked point: faces 0
    // and 1 contain point 3, face 2 does not. The caller frees it, even when the length is 0.
    int32_t* around = Proche_F_O(shape);
    ASSERT_EQ(around[0], 2);
    EXPECT_EQ(around[1], 0);
    EXPECT_EQ(around[2], 1);
    Free(around);

    ASSERT_TRUE(Ajoute_point_occur(shape, &shape->mesh.points[0]));
    ASSERT_TRUE(Ajoute_point_occur(shape, &shape->mesh.points[1]));
    EXPECT_EQ(Proche_S_O(shape), 1);  // among the selected points only

    GEN3D* hidden = keep(makeMesh({onSight(-10), onSight(-20)}, {}, GEN3D_CURVE));
    // With nothing to pick the answer is 0, the same as for point 0, so this value alone cannot
    // tell the two apart.
    EXPECT_EQ(Proche_S_O(hidden), 0);
    GEN3D* empty = keep(Init_GEN3D(GEN3D_SHAPE, nullptr));
    EXPECT_EQ(Proche_S_O(empty), 0);
    int32_t* none = Proche_F_O(empty);
    EXPECT_EQ(none[0], 0);
    Free(none);
}

// The second child wins with its point at 120 against 150 in the first; its point at -3 is nearer
// but behind the eye.
TEST_F(Picking, TheNearestPointOfATreeNamesItsShape) {
    GEN3D* a = makeMesh({onSight(300), onSight(150, 2)}, {}, GEN3D_CURVE);
    GEN3D* b = makeMesh({onSight(-3), onSight(120, -4), onSight(500)}, {}, GEN3D_CURVE);
    GEN3D* group = keep(dvxtest::groupOf({a, b}));
    POINT3D* point = nullptr;
    GEN3D* found = Nearest_GEN3D(group, &point);
    ASSERT_EQ(found, group->firstChild->next);
    EXPECT_EQ(point, &found->mesh.points[1]);

    GEN3D* hidden = keep(makeMesh({onSight(-10)}, {}, GEN3D_CURVE));
    // The address of window is only a mark and is not read through: when nothing is found, the
    // caller's pointer must not be written, not even with null.
    POINT3D* untouched = reinterpret_cast<POINT3D*>(&window);
    EXPECT_EQ(Nearest_GEN3D(hidden, &untouched), nullptr);
    EXPECT_EQ(untouched, reinterpret_cast<POINT3D*>(&window));
}

TEST_F(Picking, OnlySelectedPointsAreProjectedAgain) {
    GEN3D* cube = keep(makeCube(view().target, 10));
    fillProjected(cube, -7);
    ASSERT_TRUE(Ajoute_point_occur(cube, &cube->mesh.points[2]));
    ASSERT_TRUE(Ajoute_point_occur(cube, &cube->mesh.points[5]));
    // Both selected points are in view here; the other six must keep the -7 put there before,
    // which a full projection would overwrite.
    EXPECT_FALSE(Project_occur(cube));
    for (int32_t i = 0; i < 8; ++i) {
        PROJPOINT p;
        Project_POINT3D(&p, &cube->mesh.points[i]);
        EXPECT_EQ(cube->mesh.projected[i].x, (i == 2 || i == 5) ? p.x : -7);
    }
}

// There is one flag per edge and one mark per point, and a flag need not be 1 to count, as the 9
// shows. The answer is the second end of the last flagged edge, edge 5 here, or 0 when no edge is
// flagged.
TEST_F(Picking, FlaggedEdgesMarkTheirEnds) {
    GEN3D* cube = keep(makeCube({0, 0, 0}, 1));
    std::vector<uint8_t> marks(8, 0), flags(cube->mesh.edgeCount, 0);
    EXPECT_EQ(Mark_change(cube, marks.data(), flags.data()), 0);
    EXPECT_EQ(std::count(marks.begin(), marks.end(), 1), 0);
    flags[0] = 1;
    flags[5] = 9;
    const EDGE e0 = cube->mesh.edges[0], e5 = cube->mesh.edges[5];
    EXPECT_EQ(Mark_change(cube, marks.data(), flags.data()), e5.second);
    EXPECT_EQ(marks[e0.first], 1);
    EXPECT_EQ(marks[e0.second], 1);
    EXPECT_EQ(marks[e5.first], 1);
    EXPECT_EQ(marks[e5.second], 1);
}
