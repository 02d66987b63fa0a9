// Screen extents and the circle centre of the working plane, through a real window and view.
#include <gtest/gtest.h>

#include "host/host.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dalvex/geometry.h"
#include "dalvex/view.h"
#include "meshes.h"

using geometry_test::same;
using geometry_test::TestMesh;

namespace {

// The host's window with a 640 x 480 view.
class Screen : public dvxtest::HostTest {
  protected:
    // The base start-up comes first, since the view calls need a running host.
    void SetUp() override {
        dvxtest::HostTest::SetUp();
        ASSERT_NE(PUSH_VIEW(), nullptr);
        New_view(640, 480, nullptr);
    }
    // The views are pulled while the host is still up, before the base class counts leftover
    // blocks and runs the shut-down steps.
    void TearDown() override {
        while (GET_VIEW()) PULL_VIEW();
        dvxtest::HostTest::TearDown();
    }
    // An orthographic view looking down -z at the origin.
    void lookAlongMinusZ(bool perspective = false) {
        VIEW& v = *GET_VIEW();
        v.eye = POINT3D{0, 0, 100};
        v.target = POINT3D{0, 0, 0};
        v.perspective = perspective;
        // Init_view comes after the assignments so that it works from the new eye, target and
        // perspective flag.
        Init_view();
    }
};

}  // namespace

TEST_F(Screen, ProjectedExtentsStartEmptyAndHoldAt16Bits) {
    // With no object the minima stay above the maxima, an inverted extent that the first ordinary
    // point replaces on both sides.
    const BOITE_2D none = Limit_2D_Array(nullptr, 0);
    EXPECT_EQ(none.xmin, 32000);
    EXPECT_EQ(none.ymin, 32000);
    EXPECT_EQ(none.xmax, -32000);
    EXPECT_EQ(none.ymax, -32000);
    TestMesh shape(GEN3D_SHAPE, {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}});
    // 40000 is held at 32767 and -70000 at -32768, while -5 and 200 fit in 16 bits and come
    // through unchanged.
    PROJPOINT projected[3] = {{40000, 10, 0}, {-5, -70000, 0}, {100, 200, 0}};
    // The mesh only borrows this local array, and the pointer is cleared before the array goes out
    // of scope.
    shape.object.mesh.projected = projected;
    GEN3D* objects[1] = {shape.get()};
    const BOITE_2D r = Limit_2D_Array(objects, 1);
    EXPECT_EQ(r.xmin, -5);
    EXPECT_EQ(r.xmax, 32767);
    EXPECT_EQ(r.ymin, -32768);
    EXPECT_EQ(r.ymax, 200);
    shape.object.mesh.projected = nullptr;  // absent projected points are not read
    EXPECT_EQ(Limit_2D_Array(objects, 1).xmax, -32000);
}

TEST_F(Screen, ObjectExtentsContainTheProjectionsOfItsPoints) {
    for (bool perspective : {false, true}) {
        lookAlongMinusZ(perspective);
        TestMesh box = geometry_test::boxShape(-3, 4, -2, 5, -1, 6);
        const BOITE_2D r = Limit_2D_GEN3D(box.get());
        for (const POINT3D& p : box.points) {
            PROJPOINT s;
            Project_POINT3D(&s, &p);
            EXPECT_GE(s.x, r.xmin);
            EXPECT_LE(s.x, r.xmax);
            EXPECT_GE(s.y, r.ymin);
            EXPECT_LE(s.y, r.ymax);
        }
        EXPECT_LT(r.xmin, r.xmax);
    }
    TestMesh empty(GEN3D_SHAPE, {});
    // An object without points gives the same inverted extent as an empty list of objects.
    EXPECT_EQ(Limit_2D_GEN3D(empty.get()).xmin, 32000);
}

TEST_F(Screen, SeenWorldCoversTheScreenInsetByTheMargin) {
    lookAlongMinusZ();
    const VIEW& v = *GET_VIEW();
    BOX seen;
    Limites_ecran(&seen, 10);
    // Orthographic: the last projected point is the truncated screen position, so the bounds are the inset screen.
    EXPECT_NEAR(seen.xmin, 10, 1.01);
    // A viewport 640 wide gives 630 here. The margin of 1.01 allows for one unit lost to
    // truncation plus rounding.
    EXPECT_NEAR(seen.xmax, v.viewport[0] - 10, 1.01);
    EXPECT_NEAR(seen.ymin, 10, 1.01);
    EXPECT_NEAR(seen.ymax, v.viewport[1] - 10, 1.01);
    // A shown object's box projects inside what the screen shows when it is small and at the target.
    TestMesh box = geometry_test::boxShape(-1, 1, -1, 1, -1, 1);
    box.object.flags |= GEN3D_SHOWN;
    // The box field is filled in by hand with the same limits as the points.
    box.object.box = BOX{-1, 1, -1, 1, -1, 1};
    GEN3D* objects[1] = {box.get()};
    BOX scene;
    Limites_Obs_scene(&scene, objects, 1);
    EXPECT_GT(scene.xmin, seen.xmin);
    EXPECT_LT(scene.xmax, seen.xmax);
    EXPECT_GT(scene.ymin, seen.ymin);
    EXPECT_LT(scene.ymax, seen.ymax);
    // With its only object hidden the scene is empty, so xmin stays at the largest float, where a
    // search for a minimum starts.
    box.object.flags &= ~GEN3D_SHOWN;
    Limites_Obs_scene(&scene, objects, 1);
    EXPECT_EQ(scene.xmin, 3.4028235e38f);
}

TEST_F(Screen, CircleCentreLiesOnTheSideOfTheReference) {
    GET_VIEW()->plane = PLANE_XY;
    // The centre lies on the perpendicular through the chord's midpoint. For (0, 0) to (2, 0) and
    // radius 5 it is sqrt(25 - 1) from (1, 0). For (0, 0) to (2, 2) the half chord is sqrt(2), so
    // the distance is sqrt(23), or sqrt(11.5) along each axis from (1, 1). The reference picks the
    // sign: (-10, 10) and (2, 10) are both above the line y = x and share a centre, (10, -2) is
    // below it and gets the mirrored one.
    const struct {
        POINT3D a, b, ref, centre;
    } cases[] = {
        {{0, 0, 0}, {2, 0, 0}, {1, 10, 0}, {1, float(std::sqrt(24.0)), 0}},
        {{0, 0, 0}, {2, 2, 0}, {-10, 10, 0}, {float(1 - std::sqrt(11.5)), float(1 + std::sqrt(11.5)), 0}},
        {{0, 0, 0}, {2, 2, 0}, {2, 10, 0}, {float(1 - std::sqrt(11.5)), float(1 + std::sqrt(11.5)), 0}},
        {{0, 0, 0}, {2, 2, 0}, {10, -2, 0}, {float(1 + std::sqrt(11.5)), float(1 - std::sqrt(11.5)), 0}},
    };
    for (const auto& c : cases) {
        POINT3D centre;
        Centre_2points_rad(&centre, &c.a, &c.b, 5, &c.ref);
        EXPECT_TRUE(same(centre, c.centre, 1e-4)) << centre.x << " " << centre.y;
        // Both ends must be one radius away, which checks the centre without relying on the
        // table's values.
        EXPECT_NEAR(Distance3D(&centre, &c.a), 5, 1e-4);
        EXPECT_NEAR(Distance3D(&centre, &c.b), 5, 1e-4);
    }
}
