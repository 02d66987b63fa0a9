// Projection, unprojection, edge clipping and the visibility test through the current view.
#include "view_fixture.h"

using namespace viewtest;

namespace {

// The helpers rely on each other: atScreen inverts the mapping that orthographicFront sets up, so
// a test calls orthographicFront first and can then state its points in pixels.
class Projection : public ViewWindow {
  protected:
    /// A world point with the given screen position in an orthographic orientation-1 view of scale 1.
    POINT3D atScreen(double sx, double sy) {
        // Screen x grows with world x, but screen y grows downwards, hence the opposite signs. In
        // a 640 x 480 view aimed at the origin, atScreen(10, 10) gives x = 10 - 320 = -310 and y =
        // 240 - 10 = 230.
        const VIEW& v = view();
        return {float(sx - v.viewportCentre[0] + v.target.x), float(v.target.y + v.viewportCentre[1] - sy), v.target.z};
    }
    void orthographicFront(int32_t width, int32_t height) {
        New_view(width, height, nullptr);
        look({0, 0, 100}, {0, 0, 0}, false);
        // Set after look, because look runs Init_view, which derives its own scale and would
        // overwrite this one.
        view().orthoScale = 1.0;
    }
};

using Inverse = POINT3D* (*)(POINT3D*, int32_t, int32_t, double);

struct RoundTripCase {
    const char* name;
    POINT3D eye;
    int32_t orientation;  // expected orthographic orientation
    // Must match axis: Inverse_ptX with 0, Inverse_ptY with 1, Inverse_ptZ with 2, as the fourth
    // argument of the call is the value of that coordinate.
    Inverse inverse;
    int axis;  // the coordinate the plane fixes
};

// With the target at the origin, the view looks along minus the eye. In the steep rows the small
// horizontal part decides: eye (0, 100, 10) looks along (0, -100, -10), so it is vertical with -z.
const RoundTripCase kOrientations[] = {
    {"along -z", {0, 0, 100}, VIEW_ALONG_MINUS_Z, Inverse_ptZ, 2},
    {"along +x", {-100, 0, 0}, VIEW_ALONG_PLUS_X, Inverse_ptX, 0},
    {"along +z", {0, 0, -100}, VIEW_ALONG_PLUS_Z, Inverse_ptZ, 2},
    {"along -x", {100, 0, 0}, VIEW_ALONG_MINUS_X, Inverse_ptX, 0},
    {"down, -z", {0, 100, 10}, VIEW_VERTICAL_MINUS_Z, Inverse_ptY, 1},
    {"down, +x", {-10, 100, 0}, VIEW_VERTICAL_PLUS_X, Inverse_ptY, 1},
    {"down, +z", {0, 100, -10}, VIEW_VERTICAL_PLUS_Z, Inverse_ptY, 1},
    {"down, -x", {10, 100, 0}, VIEW_VERTICAL_MINUS_X, Inverse_ptY, 1},
};

float coordinate(const POINT3D& p, int axis) {
    return axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
}

/// Points of the plane through the target, around it, spaced by `unit`.
std::vector<POINT3D> planeSamples(int axis, float plane, float unit = 1) {
    // The offsets a and b are centred on zero, so the grid surrounds the target only while the
    // tests look at the origin. With unit 1 it has 7 x 9 = 63 points.
    std::vector<POINT3D> samples;
    for (float a = -30 * unit; a <= 30 * unit; a += 10 * unit) {
        for (float b = -30 * unit; b <= 30 * unit; b += 7.5f * unit) {
            samples.push_back(axis == 0 ? POINT3D{plane, a, b}
                                        : (axis == 1 ? POINT3D{a, plane, b} : POINT3D{a, b, plane}));
        }
    }
    return samples;
}

}  // namespace

TEST_F(Projection, DefaultTargetIsTheViewportCentreAndTheEyeHasTheSmallestDepth) {
    PROJPOINT p;
    Project_POINT3D(&p, &view().target);
    EXPECT_EQ(p.x, 320);
    EXPECT_EQ(p.y, 240);
    SCREENPOINTF atEye;
    // The eye has no distance to itself along the line of sight, yet the depth comes out as the
    // floor value 0.0001 instead of zero, both in the result and in lastProjected.
    Project_world(&view().eye, &atEye);
    EXPECT_FLOAT_EQ(atEye.depth, 0.0001f);
    EXPECT_DOUBLE_EQ(view().lastProjected[2], 0.0001);
}

TEST_F(Projection, OrthographicFrontViewMapsWorldUnitsToPixels) {
    orthographicFront(640, 480);
    const POINT3D p{view().target.x + 10, view().target.y + 5, view().target.z};
    PROJPOINT s;
    Project_POINT3D(&s, &p);
    // Ten units right of the target gives 320 + 10 = 330. Five units up gives 240 - 5 = 235, since
    // screen y runs downwards.
    EXPECT_EQ(s.x, 330);
    EXPECT_EQ(s.y, 235);
}

TEST_F(Projection, OrthographicUnprojectionInvertsEveryOrientationWithinAPixel) {
    for (const RoundTripCase& c : kOrientations) {
        SCOPED_TRACE(c.name);
        look(c.eye, {0, 0, 0}, false);
        ASSERT_EQ(view().orientation, c.orientation);
        // World units per pixel. A sample unit of 7 pixels puts the grid's outermost points 30 * 7
        // = 210 pixels from the centre, inside the half height of 240.
        const double pixel = 1.0 / view().orthoScale;
        // About seven pixels apart, all on screen.
        for (const POINT3D& p : planeSamples(c.axis, 0, float(7 * pixel))) {
            PROJPOINT s;
            Project_POINT3D(&s, &p);
            ASSERT_TRUE(s.x >= 0 && s.y >= 0 && s.x <= 640 && s.y <= 480);
            POINT3D back;
            c.inverse(&back, s.x, s.y, coordinate(p, c.axis));
            EXPECT_FLOAT_EQ(coordinate(back, c.axis), coordinate(p, c.axis));
            // Screen positions are whole pixels, so each screen axis may lose up to one pixel. The
            // diagonal of that error is about 1.41 pixels, just under the limit.
            EXPECT_LT(distance(back, p), 1.5 * pixel);
        }
    }
}

TEST_F(Projection, PerspectiveUnprojectionReturnsThePointThatProjectsThere) {
    const POINT3D eyes[] = {{-90, 230, 450}, {0, 20, 300},    {300, 40, 0},   {-250, -80, -200},
                            {0, 400, 30},    {120, -300, 60}, {-5, 10, -350}, {200, 200, 200}};
    // Indexed by axis below, so the order must stay X, Y, Z.
    const Inverse inverses[3] = {Inverse_ptX, Inverse_ptY, Inverse_ptZ};
    for (const POINT3D& eye : eyes) {
        look(eye, {0, 0, 0});
        // Eye (300, 40, 0) shows the selection: its direction is about (-0.99, -0.13, 0), so only
        // the plane of constant x is tested.
        for (int axis = 0; axis < 3; ++axis) {
            // A plane seen edge-on has no unprojection: keep the planes that face the eye.
            if (std::fabs(view().direction[axis]) < 0.2) continue;
            SCOPED_TRACE(::testing::Message() << "eye " << eye.x << "," << eye.y << "," << eye.z << " axis " << axis);
            for (const POINT3D& p : planeSamples(axis, 0)) {
                // Points the view can't show are dropped before projecting, as their screen
                // position would not lead back to them.
                if (!Is_point_visible(&p)) continue;
                PROJPOINT s;
                Project_POINT3D(&s, &p);
                if (s.x < 0 || s.y < 0 || s.x > 640 || s.y > 480) continue;
                POINT3D back;
                inverses[axis](&back, s.x, s.y, 0.0);
                EXPECT_FLOAT_EQ(coordinate(back, axis), 0.0f);
                PROJPOINT again;
                // This call also leaves the depth of the returned point in lastProjected[2], which
                // the pixel size below reads, so no other projection may come in between.
                Project_POINT3D(&again, &back);
                EXPECT_NEAR(again.x, s.x, 1);
                EXPECT_NEAR(again.y, s.y, 1);
                // One pixel at this depth, magnified by the slant of the plane.
                const double pixel = view().lastProjected[2] / 640.0 / std::fabs(view().direction[axis]);
                // At depth 500 with a direction component of 0.5, one pixel covers 500 / 640 / 0.5
                // = 1.56 units, so the limit is about 4.69.
                EXPECT_LT(distance(back, p), 3 * pixel + 1e-3);
            }
        }
    }
}

TEST_F(Projection, UnprojectionOntoTheWorkingPlaneFollowsThePlaneCode) {
    // Three different coordinates, so the value that comes back tells which one the plane code
    // held fixed.
    const POINT3D ref{3, 7, 11};
    const SCREENPOINT centre{320, 240};
    POINT3D out;
    EXPECT_FLOAT_EQ(Inverse_pt_plane(&centre, &out, &ref, PLANE_XY)->z, 11.0f);
    EXPECT_FLOAT_EQ(Inverse_pt_plane(&centre, &out, &ref, PLANE_YZ)->x, 3.0f);
    EXPECT_FLOAT_EQ(Inverse_pt_plane(&centre, &out, &ref, PLANE_XZ)->y, 7.0f);
    // Inverse_pt3d takes no plane argument, so the result expected below holds only while the
    // window's working plane is XY.
    ASSERT_EQ(winGetPlane(), PLANE_XY);
    EXPECT_FLOAT_EQ(Inverse_pt3d(&centre, &out, &ref)->z, 11.0f);
}

TEST_F(Projection, PerspectiveEdgesAreClippedToTheFrustum) {
    const VIEW& v = view();
    const POINT3D e = v.eye;
    const double f[3] = {v.direction[0], v.direction[1], v.direction[2]};
    // A point at signed distance t from the eye along the line of sight; negative values lie
    // behind the eye.
    const auto along = [&](double t) {
        return POINT3D{float(e.x + t * f[0]), float(e.y + t * f[1]), float(e.z + t * f[2])};
    };
    const POINT3D behind1 = along(-10), behind2 = along(-20);
    EXPECT_EQ(Project_vertex(&behind1, &behind2), nullptr);

    const POINT3D behind = along(-50);
    PROJPOINT target;
    Project_POINT3D(&target, &v.target);
    const PROJPOINT* clipped = Project_vertex(&behind, &v.target);
    ASSERT_NE(clipped, nullptr);
    // The edge runs along the line of sight, so the cut end falls on the viewport centre, at the
    // near distance. The end at the target is left as it was.
    EXPECT_EQ(clipped[0].x, 320);
    EXPECT_EQ(clipped[0].y, 240);
    EXPECT_NEAR(clipped[0].depth, v.nearDistance, 1e-6);
    EXPECT_EQ(clipped[1].x, target.x);
    EXPECT_EQ(clipped[1].y, target.y);

    // An edge crossing the right side of the frustum ends on it: |x| = z there, so W/2 pixels beyond the centre.
    const double r[3] = {v.right[0], v.right[1], v.right[2]};
    // The offset of 5000 is far more than the target's depth, so this end surely lies outside the
    // frustum.
    const POINT3D far{float(v.target.x + 5000 * r[0]), float(v.target.y + 5000 * r[1]),
                      float(v.target.z + 5000 * r[2])};
    clipped = Project_vertex(&v.target, &far);
    ASSERT_NE(clipped, nullptr);
    // 960 is beyond the 640 pixel wide window: perspective edges are cut at the frustum, not at
    // the viewport border.
    EXPECT_NEAR(clipped[1].x, 320 + 640, 1);
}

TEST_F(Projection, OrthographicEdgesAreClippedToTheViewport) {
    orthographicFront(100, 100);
    struct Case {
        double x1, y1, x2, y2;
        bool kept;
        int32_t ex1, ey1, ex2, ey2;
    };
    // Kept ends are clamped to pixels 0 to 99: the edge from y = -20 to y = 120 becomes 0 to 99.
    // An edge wholly beyond one side is rejected, and its expected numbers are then unused.
    const Case cases[] = {
        {-10, 5, 10, 5, true, 0, 5, 10, 5},      {-10, 5, -1, 7, false, 0, 0, 0, 0},
        {20, 30, 40, 50, true, 20, 30, 40, 50},  {50, -20, 50, 120, true, 50, 0, 50, 99},
        {-50, 50, 150, 50, true, 0, 50, 99, 50}, {10, 120, 90, 130, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
        const POINT3D a = atScreen(c.x1, c.y1), b = atScreen(c.x2, c.y2);
        const PROJPOINT* r = Project_vertex(&a, &b);
        ASSERT_EQ(r != nullptr, c.kept);
        if (!r) continue;
        EXPECT_EQ(r[0].x, c.ex1);
        EXPECT_EQ(r[0].y, c.ey1);
        EXPECT_EQ(r[1].x, c.ex2);
        EXPECT_EQ(r[1].y, c.ey2);
    }
}

TEST_F(Projection, VisibilityIncludesTheViewportBorders) {
    orthographicFront(640, 480);
    // x = 640 counts as visible although the edge clipping stops at the last pixel, here 639; the
    // visibility test includes the border itself.
    const POINT3D onRight = atScreen(640, 100), beyondLeft = atScreen(-1, 100), inside = atScreen(10, 10);
    EXPECT_TRUE(Is_point_visible(&onRight));
    EXPECT_FALSE(Is_point_visible(&beyondLeft));
    EXPECT_TRUE(Is_point_visible(&inside));

    look({-90, 230, 450}, {0, 50, 0});
    // Twice as far from the target as the eye and on the same line, so a test that ignored the
    // sign of the depth would place it at the viewport centre.
    const POINT3D behindEye{-180, 410, 900};
    EXPECT_FALSE(Is_point_visible(&behindEye));
    EXPECT_TRUE(Is_point_visible(&view().target));
}

TEST_F(Projection, APointBesideTheEyeSaturatesInsteadOfOverflowing) {
    const VIEW& v = view();
    // In the eye's plane, far to the right: the screen x is huge but must come out as a defined int.
    const POINT3D beside{float(v.eye.x + 1e6 * v.right[0]), float(v.eye.y + 1e6 * v.right[1]),
                         float(v.eye.z + 1e6 * v.right[2])};
    PROJPOINT p;
    Project_POINT3D(&p, &beside);
    // With 1e6 units sideways and a depth near zero, the quotient is far beyond the int32_t range.
    // Either limit is accepted, as rounding may put the point slightly to either side of the eye's
    // plane.
    EXPECT_TRUE(p.x == INT32_MAX || p.x == INT32_MIN) << p.x;
}
