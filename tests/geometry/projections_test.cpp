// Projections on lines and planes, distances to segments.
#include <gtest/gtest.h>

#include "host/host.h"
#include "meshes.h"

using geometry_test::same;

#include <cmath>
#include <random>

#include "dalvex/geometry.h"

using Projections = dvxtest::HostTest;

TEST_F(Projections, OrthogonalFeetLieOnTheTargetAndTheOffsetIsPerpendicular) {
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> at(-3, 3);
    for (int i = 0; i < 50; ++i) {
        const POINT3D p{at(rng), at(rng), at(rng)}, a{at(rng), at(rng), at(rng)}, b{at(rng), at(rng), at(rng)};
        POINT3D foot, ab, offset;
        OrthoProjOnLine(&foot, &p, &a, &b);
        Sub3D(&ab, &b, &a);
        Sub3D(&offset, &p, &foot);
        EXPECT_NEAR(Scalaire_POINTS3D(&ab, &offset), 0, 1e-3);
        POINT3D af;
        Sub3D(&af, &foot, &a);
        POINT3D c;
        // af starts at a, which is on the line, so a zero cross product with ab puts the foot on
        // it too.
        EXPECT_NEAR(Norme_POINT3D(Cross_POINTS3D(&c, &ab, &af)), 0, 1e-3);  // the foot is on the line

        POINT3D onPlane, rel;
        OrthoProjOnPlane(&onPlane, &p, &a, &ab);
        Sub3D(&rel, &onPlane, &a);
        EXPECT_NEAR(Scalaire_POINTS3D(&rel, &ab), 0, 1e-3);
    }
}

TEST_F(Projections, ParallelProjectionFollowsTheDirection) {
    // Five steps of down take p from (3, 5, 0) to y = 0 at (8, 0, 0).
    const POINT3D p{3, 5, 0}, a{0, 0, 0}, b{1, 0, 0}, down{1, -1, 0};
    POINT3D out{9, 9, 9};
    EXPECT_TRUE(same(*ParallelProjOnLine(&out, &p, &a, &b, &down), {8, 0, 0}));
    const POINT3D pts[2] = {a, b};
    // The edge holds indices into pts. The expected x = 8 is past b at x = 1, so the projection
    // falls on the edge's whole line and is not cut at its ends.
    const EDGE e{0, 1};
    EXPECT_TRUE(same(*ParallelProjOnSegment(pts, &p, &e, &down, &out), {8, 0, 0}));
    EXPECT_TRUE(same(*ParallelPointAtDistance(&out, &p, &down, std::sqrt(2.0)), {4, 4, 0}));
}

TEST_F(Projections, DistanceToASegmentRefusesFeetBeyondItsEnds) {
    const POINT3D a{0, 0, 0}, b{1, 0, 0};
    // A distance of -1 stands for a refusal. Feet at x = 2 and x = -0.5 are refused, while x =
    // 1.00005 is close enough to b to be accepted and comes back unclamped.
    const struct {
        POINT3D p;
        double distance;
        POINT3D foot;
    } cases[] = {
        {{2, 1, 0}, -1, {}},
        {{1.00005f, 1, 0}, 1, {1.00005f, 0, 0}},
        {{0.5f, 0, 2}, 2, {0.5f, 0, 0}},
        {{-0.5f, 3, 0}, -1, {}},
    };
    for (const auto& c : cases) {
        // The sevens reveal a refused call that writes to foot all the same.
        POINT3D foot{7, 7, 7};
        EXPECT_NEAR(DistancePointEdge(&c.p, &a, &b, &foot), c.distance, 1e-5);
        if (c.distance >= 0)
            EXPECT_TRUE(same(foot, c.foot));
        else
            EXPECT_TRUE(same(foot, {7, 7, 7}));
    }
    POINT3D foot;
    const POINT3D p{3, 4, 0};
    // An edge of no length is measured as a point: (3, 4, 0) is 5 away from a.
    EXPECT_EQ(DistancePointEdge(&p, &a, &a, &foot), 5);
    EXPECT_TRUE(same(foot, a));
    const POINT3D onIt{0.3f, 0.00005f, 0}, off{0.3f, 0.01f, 0};
    EXPECT_TRUE(PointIntoEdge(&onIt, &a, &b, 0.0001));
    EXPECT_FALSE(PointIntoEdge(&off, &a, &b, 0.0001));
    const POINT3D x{2, 0, 0}, y{0, 3, 0}, z{0, 0, -1};
    // The plain triple product is (0, 0, 6) . (0, 0, -1) = -6, so the expected -1 is a scaled
    // value that keeps the sign.
    EXPECT_NEAR(ProduitMixte(&x, &y, &z), -1, 1e-6);
}
