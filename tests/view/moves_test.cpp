// Rotations and translations of points and object trees.
#include <random>

#include "view_fixture.h"

using namespace viewtest;

namespace {

class Moves : public ViewWindow {};

// The caller fixes the seed, so a failing test meets the same points again on the next run.
std::vector<POINT3D> randomPoints(int n, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> coordinate(-50, 50);
    std::vector<POINT3D> points(n);
    for (POINT3D& p : points) p = {coordinate(random), coordinate(random), coordinate(random)};
    return points;
}

// A tolerance of 0 asks for equality; the tests use it where a point must not have moved at all.
void expectNear(const POINT3D& a, const POINT3D& b, double tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

}  // namespace

// Rotation_liste takes a sine and a cosine, not an angle, and turns the pair (u, v) into (c.u +
// s.v, c.v - s.u). The pair is (x, y) about Z, (x, z) about Y and (y, z) about X: with s = 1 and c
// = 0, (1, 0, 0) about Z becomes (0, -1, 0). The last case passes 4 as the axis, which must leave
// the point as it is.
TEST_F(Moves, AxisRotationsTurnVTowardsU) {
    struct Case {
        POINT3D in;
        int32_t axis;
        POINT3D out;
    };
    // A quarter turn (s = 1, c = 0) about the origin.
    const Case cases[] = {{{1, 0, 0}, AXIS_Z, {0, -1, 0}},
                          {{0, 0, 1}, AXIS_Y, {1, 0, 0}},
                          {{0, 0, 1}, AXIS_X, {0, 1, 0}},
                          {{0, 1, 0}, AXIS_Z, {1, 0, 0}},
                          {{5, 6, 7}, 4, {5, 6, 7}}};
    const POINT3D origin{0, 0, 0};
    for (const Case& c : cases) {
        POINT3D p = c.in;
        Rotation_liste(&p, 1, &origin, 1, 0, c.axis);
        expectNear(p, c.out, 1e-6);
    }
    // A sine of 3 belongs to no angle, so the call must leave the point exactly where it was.
    POINT3D p{1, 2, 3};
    Rotation_liste(&p, 1, &origin, 3, 0, AXIS_Z);
    expectNear(p, {1, 2, 3}, 0);
}

// One turn by a + b has to match a turn by a followed by one by b. The distance is taken to the
// centre, which lies on each axis of rotation, so no turn changes it.
TEST_F(Moves, RotationsKeepDistancesToTheAxisAndCompose) {
    const POINT3D centre{3, -4, 5};
    const std::vector<POINT3D> start = randomPoints(50, 7);
    for (int32_t axis : {AXIS_X, AXIS_Y, AXIS_Z}) {
        SCOPED_TRACE(axis);
        std::vector<POINT3D> once = start, twice = start;
        const double a = 0.7, b = 1.9;
        Rotation_liste(once.data(), 50, &centre, std::sin(a + b), std::cos(a + b), axis);
        Rotation_liste(twice.data(), 50, &centre, std::sin(a), std::cos(a), axis);
        Rotation_liste(twice.data(), 50, &centre, std::sin(b), std::cos(b), axis);
        for (int i = 0; i < 50; ++i) {
            expectNear(once[i], twice[i], 1e-4);
            EXPECT_NEAR(distance(once[i], centre), distance(start[i], centre), 1e-4);
        }
        // And back: the opposite angle undoes it.
        Rotation_liste(once.data(), 50, &centre, std::sin(-(a + b)), std::cos(a + b), axis);
        for (int i = 0; i < 50; ++i) expectNear(once[i], start[i], 1e-4);
    }
}

// AxisRotationPts takes an angle in radians and an axis through a centre. The axis z has length 2
// and still sends (1, 0, 0) to (0, 1, 0): its length must not scale the result.
TEST_F(Moves, RodriguesRotationAgreesWithTheAxisRotationsAndKeepsLengths) {
    const POINT3D p0{1, 0, 0}, origin{0, 0, 0}, z{0, 0, 2};
    POINT3D p = p0;
    AxisRotationPts(&p, 1, 1.570796326794895, &origin, &z);
    expectNear(p, {0, 1, 0}, 1e-6);

    // About any axis: lengths to the axis line kept, and turning by a then b is turning by a + b.
    const POINT3D centre{1, 2, 3}, axis{1, -2, 0.5f};
    const std::vector<POINT3D> start = randomPoints(40, 11);
    std::vector<POINT3D> once = start, twice = start;
    AxisRotationPts(once.data(), 40, 2.1, &centre, &axis);
    AxisRotationPts(twice.data(), 40, 0.6, &centre, &axis);
    AxisRotationPts(twice.data(), 40, 1.5, &centre, &axis);
    for (int i = 0; i < 40; ++i) {
        expectNear(once[i], twice[i], 1e-4);
        EXPECT_NEAR(distance(once[i], centre), distance(start[i], centre), 1e-4);
    }
    // Rodrigues about +z by a equals Rotation_liste about Z with sine -sin(a): that one turns v = y towards u = x.
    std::vector<POINT3D> a = start, b = start;
    AxisRotationPts(a.data(), 40, 0.4, &centre, &z);
    Rotation_liste(b.data(), 40, &centre, -std::sin(0.4), std::cos(0.4), AXIS_Z);
    for (int i = 0; i < 40; ++i) expectNear(a[i], b[i], 1e-4);
    POINT3D q = p0;
    const POINT3D none{0, 0, 0};
    // A zero vector gives no direction to turn about; the point must come back unchanged, not as
    // the NaN that dividing by its length would give.
    AxisRotationPts(&q, 1, 1.0, &origin, &none);
    expectNear(q, p0, 0);
}

// The way out and back is compared with a tolerance, because adding and then subtracting in single
// precision can lose the last bits.
TEST_F(Moves, PointArraysAndBoxesMoveAndComeBack) {
    std::vector<POINT3D> points = randomPoints(20, 3);
    const std::vector<POINT3D> start = points;
    Deplace_liste(points.data(), 20, 1.5, -2, 3.25);
    expectNear(points[4], {start[4].x + 1.5f, start[4].y - 2, start[4].z + 3.25f}, 1e-5);
    Deplace_liste(points.data(), 20, -1.5, 2, -3.25);
    for (int i = 0; i < 20; ++i) expectNear(points[i], start[i], 1e-4);
    BOX box{0, 1, 2, 3, 4, 5};
    const POINT3D v{10, 20, 30};
    // The bounds are listed as xmin, xmax, ymin, ymax, zmin, zmax, so x goes from 0..1 to 10..11,
    // ymin from 2 to 22 and zmax from 5 to 35. The box is changed in place and its own address
    // returned.
    EXPECT_EQ(Deplace_boite(&box, &v), &box);
    EXPECT_FLOAT_EQ(box.xmin, 10);
    EXPECT_FLOAT_EQ(box.xmax, 11);
    EXPECT_FLOAT_EQ(box.ymin, 22);
    EXPECT_FLOAT_EQ(box.zmax, 35);
}

TEST_F(Moves, MovingATreeCarriesPointsFramesCamerasAndBoxes) {
    GEN3D* cube = makeCube({0, 0, 0}, 1);
    GEN3D* spot = Init_GEN3D(GEN3D_SPOT, nullptr);
    spot->spot.position = {0, 30, 0};
    spot->spot.aim = {0, 0, 0};
    spot->spot.third = {20, 0, 0};
    GEN3D* group = keep(dvxtest::groupOf({cube, spot}));
    GEN3D* movedCube = group->firstChild;
    GEN3D* movedSpot = movedCube->next;
    const POINT3D p0 = movedCube->mesh.points[6], frame0 = movedCube->mesh.frame[1], spot0 = movedSpot->spot.position;
    // The group's box has to be up to date before the move, or comparing with box0 would say
    // nothing about the shift.
    Update_Box_GEN3D(group);
    const BOX box0 = group->box;
    const uint32_t modified = movedCube->modified;
    const POINT3D v{10, -5, 2};
    Offset_GEN3D(group, &v);
    expectNear(movedCube->mesh.points[6], {p0.x + 10, p0.y - 5, p0.z + 2}, 1e-5);
    expectNear(movedCube->mesh.frame[1], {frame0.x + 10, frame0.y - 5, frame0.z + 2}, 1e-5);
    expectNear(movedSpot->spot.position, {spot0.x + 10, spot0.y - 5, spot0.z + 2}, 1e-4);
    EXPECT_NEAR(group->box.xmin, box0.xmin + 10, 1e-4);
    EXPECT_NEAR(group->box.ymax, box0.ymax - 5, 1e-4);
    // Offset_GEN3D leaves the change date alone, so a move made with it does not show in that
    // date.
    EXPECT_EQ(movedCube->modified, modified);
    const POINT3D back{-10, 5, -2};
    Move_GEN3D(group, &back);
    expectNear(movedCube->mesh.points[6], p0, 1e-5);
    expectNear(movedSpot->spot.position, spot0, 1e-4);
}

// Once a shape in the tree has selected points, Rotate_GEN3D and Offset_GEN3D act on those points
// alone: the other points, the frame and the shape without a selection stay exactly in place.
TEST_F(Moves, SelectedPointsAloneMoveAndTurn) {
    GEN3D* a = makeCube({0, 0, 0}, 1);
    GEN3D* b = makeCube({5, 0, 0}, 1);
    GEN3D* group = keep(dvxtest::groupOf({a, b}));
    GEN3D* first = group->firstChild;
    GEN3D* second = first->next;
    ASSERT_TRUE(Ajoute_point_occur(first, &first->mesh.points[0]));
    ASSERT_TRUE(Ajoute_point_occur(first, &first->mesh.points[1]));
    const std::vector<POINT3D> before(first->mesh.points, first->mesh.points + 8);
    const POINT3D secondPoint = second->mesh.points[0], frame = first->mesh.frame[2];

    const POINT3D centre{0, 0, 0};
    Rotate_GEN3D(group, &centre, 1, 0, AXIS_Z);
    expectNear(first->mesh.points[0], {before[0].y, -before[0].x, before[0].z}, 1e-5);
    expectNear(first->mesh.points[1], {before[1].y, -before[1].x, before[1].z}, 1e-5);
    for (int i = 2; i < 8; ++i) expectNear(first->mesh.points[i], before[i], 0);
    expectNear(second->mesh.points[0], secondPoint, 0);
    expectNear(first->mesh.frame[2], frame, 0);
    // The selection box follows the turned points, both now at x = -1.
    EXPECT_FLOAT_EQ(first->selectionBox.xmax, -1);

    const POINT3D v{0, 0, 4};
    Offset_GEN3D(group, &v);
    EXPECT_NEAR(first->mesh.points[0].z, before[0].z + 4, 1e-5);
    EXPECT_NEAR(first->mesh.points[2].z, before[2].z, 0);
    EXPECT_NEAR(second->mesh.points[0].z, secondPoint.z, 0);
}

// Without a selection the whole shape turns, its centre going from (2, 0, 0) to (0, -2, 0). The
// frame starts at the world origin and not at the cube's centre: its X tip ends at (0, -1, 0),
// whereas a tip at (3, 0, 0) would have ended at (0, -3, 0).
TEST_F(Moves, TurningATreeWithoutSelectionTurnsEverythingWithTheFrames) {
    GEN3D* cube = keep(makeCube({2, 0, 0}, 1));
    const POINT3D centre{0, 0, 0};
    Rotate_GEN3D(cube, &centre, 1, 0, AXIS_Z);
    expectNear(cube->centre, {0, -2, 0}, 1e-5);
    expectNear(cube->mesh.frame[1], {0, -1, 0}, 1e-6);  // the tip of the X axis, turned with the shape
    expectNear(cube->mesh.frame[2], {1, 0, 0}, 1e-6);
}

// The swaps build on one another: (1, 2, 3) becomes (1, 3, 2) and then (2, 3, 1). The value 4
// swaps nothing.
TEST_F(Moves, SwappingCoordinates) {
    GEN3D* shape = keep(makeMesh({{1, 2, 3}}, {}, GEN3D_CURVE));
    Faire_tourner_forme(shape, 4);
    expectNear(shape->mesh.points[0], {1, 2, 3}, 0);
    Faire_tourner_forme(shape, SWAP_Y_Z);
    expectNear(shape->mesh.points[0], {1, 3, 2}, 0);
    Faire_tourner_forme(shape, SWAP_X_Z);
    expectNear(shape->mesh.points[0], {2, 3, 1}, 0);
}

TEST_F(Moves, ProjectedPointsShiftOnScreen) {
    GEN3D* shape = keep(makeCube({0, 0, 0}, 1));
    Project_GEN3D(shape);
    const PROJPOINT p = shape->mesh.projected[3];
    Move_2D_REP3D(shape, 7, -3);
    EXPECT_EQ(shape->mesh.projected[3].x, p.x + 7);
    EXPECT_EQ(shape->mesh.projected[3].y, p.y - 3);
    GEN3D* bare = keep(makeCube({0, 0, 0}, 1));
    Free(bare->mesh.projected);
    // The pointer is cleared after the free so that Move_2D_REP3D meets a missing array and not a
    // freed one.
    bare->mesh.projected = nullptr;
    Move_2D_REP3D(bare, 1, 1);  // nothing to shift, nothing read
    EXPECT_EQ(bare->mesh.projected, nullptr);
}

// Move_Rotate returns a null-terminated array with one copy more than the count passed: 0 gives
// one copy, 4 gives five. Copy k gets k steps and k turns, so copy 0 sits where the cube is. The
// copies and the array belong to the caller, who frees the copies before the array that leads to
// them.
TEST_F(Moves, SeriesOfCopiesAreMovedAndTurnedOnceMorePerCopy) {
    GEN3D* cube = keep(makeCube({10, 0, 0}, 1));
    const POINT3D v{0, 3, 0}, centre{0, 0, 0};
    const float noTurn[3] = {0, 0, 0};
    GEN3D** one = Move_Rotate(cube, 0, &v, noTurn, &centre);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(one[0], nullptr);
    EXPECT_EQ(one[1], nullptr);
    EXPECT_NE(one[0], cube);
    Free_GEN3D(one[0]);
    Free(one);

    // The angles are in radians, one per axis, and only the one about Y is set. Copy 1 lands at
    // (0, 3, -10), copy 2 at (-10, 6, 0), and copy 4 is back at x = 10, twelve units higher.
    const float quarterAboutY[3] = {0, 1.570796326794895f, 0};
    GEN3D** copies = Move_Rotate(cube, 4, &v, quarterAboutY, &centre);
    for (int k = 0; k < 5; ++k) {
        ASSERT_NE(copies[k], nullptr);
        // Copy k has climbed k steps and turned k quarter turns about Y: back to the start after four.
        EXPECT_NEAR(copies[k]->centre.y, 3.0 * k, 1e-3);
        EXPECT_NEAR(std::hypot(copies[k]->centre.x, copies[k]->centre.z), 10, 1e-3);
    }
    EXPECT_EQ(copies[5], nullptr);
    EXPECT_NEAR(copies[4]->centre.x, 10, 1e-3);
    // About Y a positive quarter turn takes x to -z: v' = c.v - s.u with (u, v) = (x, z).
    EXPECT_NEAR(copies[1]->centre.z, -10, 1e-3);
    for (int k = 0; k < 5; ++k) Free_GEN3D(copies[k]);
    Free(copies);
    // The host saw one progress display per series, one step per copy.
    EXPECT_EQ(slotCallCount("InitWait"), 2);
    // One step for the single copy of the first series and five for the second.
    EXPECT_EQ(slotCallCount("DoWait"), 1 + 5);
    EXPECT_EQ(slotCallCount("CloseWait"), 2);
}
