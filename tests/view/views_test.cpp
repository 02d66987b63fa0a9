// The view record, its stack, the camera moves and framing, the window accessors and the working plane.
#include "view_fixture.h"

using namespace viewtest;

namespace {

// These tests start from the view New_view builds, then change it through look, Move3D or the
// stack and read the record again. Those that replace gWindow must put it back before they end,
// because TearDown pulls the remaining views through it.
class Views : public ViewWindow {
  protected:
    double eyeDistance() { return distance(view().eye, view().target); }
};

// Leaves out the height, so that together with the height difference it gives the elevation of the
// eye.
double horizontalDistance(const VIEW& v) {
    return std::hypot(double(v.eye.x) - v.target.x, double(v.eye.z) - v.target.z);
}

}  // namespace

TEST_F(Views, DefaultViewIsALevelFrontViewWithAnOrthonormalBasis) {
    const VIEW& v = view();
    EXPECT_EQ(v.looksVertical, 0);
    EXPECT_EQ(v.front, 1);
    EXPECT_EQ(v.plane, PLANE_XY);
    EXPECT_EQ(v.orientation, VIEW_ALONG_MINUS_Z);
    EXPECT_EQ(v.horizontalAxis, AXIS_X);
    EXPECT_EQ(v.verticalAxis, AXIS_Y);
    // The right axis is level, so only the horizontal part of the line of sight counts: 90 in x
    // and 450 in z, length about 458.9. The axis is thus about (0.981, 0, 0.196).
    const double n = std::sqrt(450.0 * 450 + 90 * 90);
    EXPECT_NEAR(v.right[0], 450 / n, 1e-12);
    EXPECT_NEAR(v.right[1], 0, 1e-12);
    EXPECT_NEAR(v.right[2], 90 / n, 1e-12);
    // The dot product of each pair must be 1 for an axis with itself and 0 otherwise, which checks
    // unit length and right angles in one loop.
    const double* axes[3] = {v.right, v.down, v.direction};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const double d = axes[i][0] * axes[j][0] + axes[i][1] * axes[j][1] + axes[i][2] * axes[j][2];
            EXPECT_NEAR(d, i == j ? 1.0 : 0.0, 1e-12);
        }
    }
    EXPECT_DOUBLE_EQ(v.viewportCentre[0], 320);
    EXPECT_DOUBLE_EQ(v.viewportCentre[1], 240);
}

TEST_F(Views, LookingStraightDownStepsTheEyeAsideAndTiltsTheDirection) {
    look({0, 100, 0}, {0, 0, 0});
    const VIEW& v = view();
    // Straight down leaves no horizontal direction to derive the right axis from. The eye moves
    // one unit in x, while the tilt of about 0.01 appears in z, so the direction is not simply
    // target minus eye.
    EXPECT_FLOAT_EQ(v.eye.x, 1.0f);
    const double n = std::sqrt(100.0 * 100 + 1);
    EXPECT_NEAR(v.direction[0], 0, 1e-12);
    EXPECT_NEAR(v.direction[1], -100 / n, 1e-12);
    EXPECT_NEAR(v.direction[2], 1 / n, 1e-12);
    EXPECT_EQ(v.looksVertical, 1);
    EXPECT_EQ(v.plane, PLANE_XZ);
}

TEST_F(Views, ClassificationTable) {
    struct Case {
        POINT3D eye;
        int32_t plane, horizontal, vertical, orientation;
    };
    // The largest component of the line of sight picks the plane. In steep views the larger
    // horizontal component becomes the vertical axis: eye (10, 100, 0) gives vertical X and
    // horizontal Z.
    const Case cases[] = {
        {{0, 0, 100}, PLANE_XY, AXIS_X, AXIS_Y, VIEW_ALONG_MINUS_Z},
        {{0, 0, -100}, PLANE_XY, AXIS_X, AXIS_Y, VIEW_ALONG_PLUS_Z},
        {{100, 0, 0}, PLANE_YZ, AXIS_Z, AXIS_Y, VIEW_ALONG_MINUS_X},
        {{-100, 0, 0}, PLANE_YZ, AXIS_Z, AXIS_Y, VIEW_ALONG_PLUS_X},
        {{0, 100, 10}, PLANE_XZ, AXIS_X, AXIS_Z, VIEW_VERTICAL_MINUS_Z},
        {{0, -100, -10}, PLANE_XZ, AXIS_X, AXIS_Z, VIEW_VERTICAL_PLUS_Z},
        {{10, 100, 0}, PLANE_XZ, AXIS_Z, AXIS_X, VIEW_VERTICAL_MINUS_X},
        {{-10, 100, 0}, PLANE_XZ, AXIS_Z, AXIS_X, VIEW_VERTICAL_PLUS_X},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.eye.x << "," << c.eye.y << "," << c.eye.z);
        look(c.eye, {0, 0, 0});
        EXPECT_EQ(view().plane, c.plane);
        EXPECT_EQ(view().horizontalAxis, c.horizontal);
        EXPECT_EQ(view().verticalAxis, c.vertical);
        EXPECT_EQ(view().orientation, c.orientation);
    }
}

TEST_F(Views, OrthographicScaleShowsThePerspectiveWidthAtTheTarget) {
    look({0, 50, 400}, {0, 50, 0});
    // The segment is 100 units long at the target's depth of 400, and spans about 100 * 640 / 400
    // = 160 pixels in perspective.
    const POINT3D a{-50, 50, 0}, b{50, 50, 0};
    PROJPOINT left, right;
    Project_POINT3D(&left, &a);
    Project_POINT3D(&right, &b);
    const int32_t perspectiveSpan = right.x - left.x;
    // Guards the comparison below, which two collapsed spans would also pass.
    ASSERT_GT(perspectiveSpan, 50);
    view().perspective = 0;
    // Changing the flag alone is not enough: Init_view derives the orthographic scale that matches
    // the perspective width.
    Init_view();
    Project_POINT3D(&left, &a);
    Project_POINT3D(&right, &b);
    EXPECT_NEAR(right.x - left.x, perspectiveSpan, 2);
}

TEST_F(Views, AxisMovesKeepTheDistanceAndReclassify) {
    const double dist = eyeDistance();
    Move3D(MOVE3D_FROM_MINUS_X);
    // The eye goes to the -x side at the target's height of 50, so the view looks along +x.
    EXPECT_NEAR(view().eye.x, -dist, 1e-3);
    EXPECT_FLOAT_EQ(view().eye.y, 50);
    EXPECT_FLOAT_EQ(view().eye.z, 0);
    EXPECT_EQ(view().plane, PLANE_YZ);
    EXPECT_EQ(view().orientation, VIEW_ALONG_PLUS_X);
    // The moves run one after another without a reset, so each starts where the last one ended and
    // a drift in distance would add up.
    for (int32_t kind : {MOVE3D_FROM_PLUS_X, MOVE3D_FROM_MINUS_Z, MOVE3D_FROM_PLUS_Z, MOVE3D_TOP, MOVE3D_LEVEL}) {
        SCOPED_TRACE(kind);
        Move3D(kind);
        EXPECT_NEAR(eyeDistance(), dist, dist * 1e-4);
    }
}

TEST_F(Views, TheTopViewOfAViewLookingStraightDownIsAFiniteTopView) {
    // A host may set eye and target one above the other without Init_view: the top view still puts the eye
    // above the target at the same distance, with finite coordinates.
    view().eye = {3, 250, -7};
    view().target = {3, 50, -7};
    for (int32_t kind : {MOVE3D_TOP, MOVE3D_TOP_OR_LEVEL}) {
        SCOPED_TRACE(kind);
        Move3D(kind);
        const POINT3D e = view().eye;
        ASSERT_TRUE(std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.z));
        EXPECT_NEAR(e.y, 250, 1e-3);
        // Up to one unit sideways is allowed, the step Init_view makes for a vertical view.
        EXPECT_LE(std::hypot(double(e.x) - 3, double(e.z) + 7), 1.0 + 1e-6);
        // The first move may have shifted the eye, so it is put back exactly above the target for
        // the second kind.
        view().eye = {3, 250, -7};
    }
}

TEST_F(Views, TheRatioWithoutAViewIsNone) {
    WINDOW empty{};
    // Both ways of having no view are tried: a window with an empty stack, then no window at all.
    // The saved pointer goes back at the end for TearDown.
    WINDOW* saved = gWindow;
    gWindow = &empty;
    EXPECT_EQ(Rapport_2D_3D(), 0.0);
    gWindow = nullptr;
    EXPECT_EQ(Rapport_2D_3D(), 0.0);
    gWindow = saved;
}

TEST_F(Views, MovesThatDoNothing) {
    const VIEW before = view();
    Move3D(0);
    Move3D(20);
    // Comparing the bytes also catches a tiny rounding change, which would show that the eye had
    // been recomputed.
    EXPECT_EQ(std::memcmp(&before.eye, &view().eye, sizeof(POINT3D)), 0);
    view().perspective = 0;
    Init_view();
    // Taken after Init_view, which may itself move the eye, so that only the four moves are
    // judged. In an orthographic view they leave the eye alone.
    const POINT3D eye = view().eye;
    for (int32_t kind : {MOVE3D_ORBIT_LEFT, MOVE3D_ORBIT_RIGHT, MOVE3D_RAISE, MOVE3D_LOWER}) Move3D(kind);
    EXPECT_EQ(std::memcmp(&eye, &view().eye, sizeof(POINT3D)), 0);
}

TEST_F(Views, OrbitsKeepDistanceAndHeightAndUndoEachOther) {
    const POINT3D start = view().eye;
    const double dist = eyeDistance();
    Move3D(MOVE3D_ORBIT_LEFT);
    EXPECT_NEAR(eyeDistance(), dist, 1e-3);
    EXPECT_FLOAT_EQ(view().eye.y, start.y);
    // Shows that the first orbit really moved the eye; otherwise the return to the start would
    // prove nothing.
    EXPECT_GT(distance(view().eye, start), 1);
    Move3D(MOVE3D_ORBIT_RIGHT);
    EXPECT_LT(distance(view().eye, start), 1e-3);
}

TEST_F(Views, RaisingTheEyeClimbsBySixteenthsOfAHalfTurnAndNeverPassesOverTheTarget) {
    look({0, 0, 200}, {0, 0, 0});
    double previous = 0;
    int steps = 0;
    // More calls than can succeed: a step is 11.25 degrees, so seven reach 78.75 and an eighth
    // would reach the vertical. The later calls must be refused.
    for (int i = 0; i < 20; ++i) {
        Move3D(MOVE3D_RAISE);
        const VIEW& v = view();
        EXPECT_GT(v.eye.z, 0.0f);  // still on the side it started from
        const double elevation = std::atan2(double(v.eye.y), horizontalDistance(v));
        if (elevation <= previous + 1e-9) continue;  // refused: nothing moved
        EXPECT_NEAR(elevation - previous, 3.14159265358979 / 16, 1e-3);
        EXPECT_NEAR(eyeDistance(), 200, 1e-2);
        previous = elevation;
        ++steps;
    }
    // Seven or eight steps are accepted, because rounding may decide the one that ends at the
    // vertical.
    EXPECT_GE(steps, 7);
    EXPECT_LE(steps, 8);
    EXPECT_LT(previous, 3.14159265358979 / 2);
    // Twenty calls go on well after the raises are undone, so this also checks that the eye does
    // not pass to the far side from below.
    for (int i = 0; i < 20; ++i) Move3D(MOVE3D_LOWER);
    EXPECT_GT(view().eye.z, 0.0f);
    EXPECT_NEAR(eyeDistance(), 200, 1e-2);
}

TEST_F(Views, FourQuarterTurnsComeBackWhereTheyStarted) {
    Move3D(MOVE3D_FROM_PLUS_Z);
    const POINT3D start = view().eye;
    // Directions of view, not eye positions: from +z the eye goes to -x, -z, +x and back to +z.
    const int32_t orientations[4] = {VIEW_ALONG_PLUS_X, VIEW_ALONG_PLUS_Z, VIEW_ALONG_MINUS_X, VIEW_ALONG_MINUS_Z};
    for (int32_t expected : orientations) {
        Move3D(MOVE3D_QUARTER_TURN);
        EXPECT_EQ(view().orientation, expected);
    }
    EXPECT_LT(distance(view().eye, start), 1e-3);
    for (int i = 0; i < 4; ++i) Move3D(MOVE3D_QUARTER_TURN_BACK);
    EXPECT_LT(distance(view().eye, start), 1e-3);
}

TEST_F(Views, SlowMovesScaleTheStepOnlyForTheirOwnMove) {
    const POINT3D t = view().target, e0 = view().eye;
    // A plain dolly moves by a tenth of the distance to the target, and the factor 2 makes it a
    // fifth. From 100 the eye comes to 80.
    SlowMove3D(MOVE3D_DOLLY_IN, 2.0);
    const POINT3D e1 = view().eye;
    EXPECT_NEAR(distance(e1, e0), 0.2 * distance(e0, t), 1e-3);
    Move3D(MOVE3D_DOLLY_IN);
    // A factor that outlived its call would give a fifth here as well. From 80 the plain move
    // leads to 72.
    EXPECT_NEAR(distance(view().eye, e1), 0.1 * distance(e1, t), 1e-3);
    const POINT3D e2 = view().eye;
    Move3D(MOVE3D_DOLLY_OUT);
    // Dollying out adds a tenth of the current distance, so it does not undo dollying in: 72
    // becomes 79.2, not 80.
    EXPECT_NEAR(distance(view().eye, t), 1.1 * distance(e2, t), 1e-3);
}

TEST_F(Views, PansMoveEyeAndTargetTogetherAndUndoEachOther) {
    const POINT3D e0 = view().eye, t0 = view().target;
    Move3D(MOVE3D_PAN_UP);
    EXPECT_GT(view().target.y, t0.y);
    // Equal shifts of eye and target keep the line of sight, and with it the distance.
    EXPECT_NEAR(view().target.y - t0.y, view().eye.y - e0.y, 1e-3);
    Move3D(MOVE3D_PAN_DOWN);
    EXPECT_LT(distance(view().target, t0), 1e-3);
    Move3D(MOVE3D_PAN_LEFT);
    Move3D(MOVE3D_PAN_RIGHT);
    EXPECT_LT(distance(view().target, t0), 1e-3);
    EXPECT_LT(distance(view().eye, e0), 1e-3);
}

TEST_F(Views, WorldUnitsPerPixelMatchTheProjection) {
    look({0, 50, 400}, {0, 50, 0});
    // World units covered by one pixel at the target's depth, here about 400 / 640 = 0.625, so 100
    // pixels need about 62.5 units.
    const double ratio = Rapport_2D_3D();
    // A segment through the target along the right axis, 100 pixels long on screen at the target.
    const VIEW& v = view();
    const POINT3D t = v.target;
    const POINT3D b{float(t.x + 100 * ratio * v.right[0]), float(t.y + 100 * ratio * v.right[1]),
                    float(t.z + 100 * ratio * v.right[2])};
    PROJPOINT pa, pb;
    Project_POINT3D(&pa, &t);
    Project_POINT3D(&pb, &b);
    EXPECT_NEAR(pb.x - pa.x, 100, 2);
}

TEST_F(Views, FramingPutsTheTargetAtTheCentreAndTheEyeAtItsDistance) {
    GEN3D* cube = keep(makeCube({10, 20, 30}, 5));
    GEN3D* objects[2] = {cube, nullptr};
    // Saved first, because Make_recul overwrites both and the old line of sight is needed for the
    // check below.
    const POINT3D e0 = view().eye, t0 = view().target;
    Make_recul(objects);
    EXPECT_LT(distance(view().target, {10, 20, 30}), 1e-4);
    // The distance is 3.535 times the side of the box, 10 for a half side of 5, so 35.35. The box
    // diagonal of about 17.3 is not what counts.
    EXPECT_NEAR(eyeDistance(), 3.535 * 10, 1e-3);
    // The eye stays on the line of sight it had, moved with the target.
    const double before[3] = {double(e0.x) - t0.x, double(e0.y) - t0.y, double(e0.z) - t0.z};
    const double n = std::sqrt(before[0] * before[0] + before[1] * before[1] + before[2] * before[2]);
    EXPECT_NEAR((view().eye.x - 10) / eyeDistance(), before[0] / n, 1e-5);
    EXPECT_NEAR((view().eye.z - 30) / eyeDistance(), before[2] / n, 1e-5);
}

TEST_F(Views, FramingWithoutExtentKeepsTheDistanceAndWithoutPointsChangesNothing) {
    const double dist = eyeDistance();
    // One point gives a box of size zero, and scaling that would put the eye on the target. The
    // target moves to the point, but the old distance stays.
    GEN3D* dot = keep(makeMesh({{4, 5, 6}}, {}, GEN3D_CURVE));
    GEN3D* one[2] = {dot, nullptr};
    Make_recul(one);
    EXPECT_LT(distance(view().target, {4, 5, 6}), 1e-4);
    EXPECT_NEAR(eyeDistance(), dist, 1e-3);

    const VIEW before = view();
    // With no points there is no box to take a centre from, so eye and target must keep their
    // exact bytes.
    GEN3D* empty = keep(Init_GEN3D(GEN3D_SHAPE, nullptr));
    GEN3D* none[2] = {empty, nullptr};
    Make_recul(none);
    EXPECT_EQ(std::memcmp(&before.eye, &view().eye, sizeof(POINT3D)), 0);
    EXPECT_EQ(std::memcmp(&before.target, &view().target, sizeof(POINT3D)), 0);
    EXPECT_TRUE(std::isfinite(view().eye.x));

    // Without a list the default eye and target return. The framing of the single point moved
    // both, so the values below show a real reset.
    Make_recul(nullptr);
    EXPECT_FLOAT_EQ(view().eye.x, -90);
    EXPECT_FLOAT_EQ(view().target.y, 50);
}

TEST_F(Views, TheStackCopiesTheViewBelowAndFreesItselfWhenEmptied) {
    view().eye = {1, 2, 3};
    VIEW* second = PUSH_VIEW();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GET_VIEW(), second);
    EXPECT_FLOAT_EQ(second->eye.z, 3);
    // Changing the top must not reach the view below, which still has x = 1 after the pull.
    second->eye = {7, 8, 9};
    VIEW* first = PULL_VIEW();
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->eye.x, 1);
    // Pulling the last view returns null and releases the stack, and a further pull on the empty
    // stack also returns null.
    EXPECT_EQ(PULL_VIEW(), nullptr);
    EXPECT_EQ(GET_VIEW(), nullptr);
    EXPECT_EQ(window.views, nullptr);
    EXPECT_EQ(PULL_VIEW(), nullptr);
    // Eight views is the limit. The ninth push returns null and leaves the count at 8.
    for (int i = 0; i < 8; ++i) EXPECT_NE(PUSH_VIEW(), nullptr);
    EXPECT_EQ(PUSH_VIEW(), nullptr);
    EXPECT_EQ(window.viewCount, 8);
    gWindow = nullptr;
    EXPECT_EQ(GET_VIEW(), nullptr);
    gWindow = &window;
}

TEST_F(Views, WorkingAxesAndFeedbackColours) {
    struct Case {
        int32_t plane;
        bool front;
        int32_t u, v, n;
    };
    // Only XZ depends on the side: seen from the back, u and v change places, so (0, 2) becomes
    // (2, 0). The normal axis stays the same.
    const Case cases[] = {{PLANE_XY, true, 0, 1, 2},  {PLANE_XY, false, 0, 1, 2}, {PLANE_XZ, true, 0, 2, 1},
                          {PLANE_XZ, false, 2, 0, 1}, {PLANE_YZ, true, 2, 1, 0},  {PLANE_YZ, false, 2, 1, 0}};
    // Indexed by axis number, so the colour expected for u or v follows from the axis in the
    // table.
    const int32_t colour[3] = {FEEDBACK_X, FEEDBACK_Y, FEEDBACK_Z};
    for (const Case& c : cases) {
        int32_t u = -1, v = -1, n = -1;
        getWorkingAxes(&u, &v, &n, c.plane, c.front);
        EXPECT_EQ(u, c.u);
        EXPECT_EQ(v, c.v);
        EXPECT_EQ(n, c.n);
        // Each coordinate is its axis number plus one, so the value read through a pointer tells
        // which axis it stands for: 3 means z.
        POINT3D p{1, 2, 3};
        float *pu = nullptr, *pv = nullptr, *pn = nullptr;
        getWorkingCoords(&p, &pu, &pv, &pn, c.plane, c.front);
        EXPECT_FLOAT_EQ(*pu, float(c.u + 1));
        EXPECT_FLOAT_EQ(*pv, float(c.v + 1));
        EXPECT_FLOAT_EQ(*pn, float(c.n + 1));
        EXPECT_EQ(feedGetUColor(c.plane, c.front), colour[c.u]);
        EXPECT_EQ(feedGetVColor(c.plane, c.front), colour[c.v]);
    }
    EXPECT_EQ(feedGetUColor(PLANE_XZ, false), 0x10);
    EXPECT_EQ(feedGetVColor(PLANE_XZ, false), 11);
    int32_t u = -1, v = -1, n = -1;
    // No plane has the code 7, and u keeps the -1 it was given.
    getWorkingAxes(&u, &v, &n, 7, true);
    EXPECT_EQ(u, -1);
    getCurWorkingAxes(&u, &v, &n);
    EXPECT_EQ(n, 2);  // the default view works in XY
}

TEST_F(Views, WindowAccessors) {
    GEN3D* shown = keep(makeCube({0, 0, 0}, 1));
    GEN3D* hidden = keep(makeCube({5, 0, 0}, 1));
    hidden->flags &= ~GEN3D_SHOWN;
    // Scene lists end with a null pointer, which sceneCount leaves out.
    GEN3D* scene[3] = {shown, hidden, nullptr};
    window.scene = scene;
    window.sceneCount = 2;
    GEN3D** visible = winGetScene();
    ASSERT_NE(visible, nullptr);
    EXPECT_EQ(visible[0], shown);
    EXPECT_EQ(visible[1], nullptr);
    GEN3D** others = winGetHidedScene();
    ASSERT_NE(others, nullptr);
    EXPECT_EQ(others[0], hidden);
    EXPECT_EQ(others[1], nullptr);
    // A hidden object is not reported as current, although the window still points to it.
    window.current = hidden;
    EXPECT_EQ(winGetCurrent(), nullptr);
    window.current = shown;
    EXPECT_EQ(winGetCurrent(), shown);
    window.nurbsMode = 3;
    EXPECT_EQ(winNurbsMode(), 3);
    EXPECT_EQ(winGetMouse(), &window.mouse);
    EXPECT_EQ(winGetEye(), &view().eye);
    EXPECT_EQ(winGetTarget(), &view().target);
    EXPECT_TRUE(winGetFront());
    window.scene = nullptr;
    EXPECT_EQ(winGetScene(), nullptr);

    int32_t ids[3] = {40, 41, 42};
    ZORVIAPP app{3, ids};
    // The app record and its ids are locals, so the global pointer is cleared again below before
    // they go out of scope.
    gZorvi = &app;
    // The result is the position in the list, not the id: 41 is the second entry, so 1. An unknown
    // id, or no app, gives -1.
    EXPECT_EQ(windGetWindIndex(41), 1);
    EXPECT_EQ(windGetWindIndex(7), -1);
    gZorvi = nullptr;
    EXPECT_EQ(windGetWindIndex(41), -1);
    gWindow = nullptr;
    EXPECT_EQ(winGetCurrent(), nullptr);
    EXPECT_EQ(winGetScene(), nullptr);
    gWindow = &window;
}
