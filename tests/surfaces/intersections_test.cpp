// Intersections and Newton solvers: every hit lies on both operands, and the crossings the geometry has are found.
#include <cmath>

#include "nurbs/support.h"
#include "volume_support.h"

using namespace nurbs_test;

namespace {

using Intersections = NurbsTest;

// Releases a hit array at the end of the scope, including the early return of a failed ASSERT. The
// guard takes the pointer's value when it is built, so it has to be declared after the call that
// fills the pointer; built earlier, it would hold null and the array would leak. Copying a guard
// would free the same block twice.
struct HitsFree {
    void* block;
    ~HitsFree() { Free(block); }
};

// Distance with z left out, for curves that are intersected as seen in the x-y plane.
double distXY(const P3& a, const P3& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

P3 p3d(double x, double y, double z) {
    return {x, y, z};
}

// One crossing may be reported several times, so the raw count is just a lower bound. Each hit is
// evaluated on both curves at its own two parameters, then hits at the same place are merged
// before the exact count is compared.
TEST_F(Intersections, CurveHitsLieOnBothCurves) {
    const POINT3D c1{0, 0, 0}, r1{10, 0, 0}, c2{12, 3, 0}, r2{20, 3, 0};
    struct Case {
        const char* name;
        Curve a, b;
        int expectedDistinct;  // crossings of the exact geometry
    };
    // The expected counts follow from the geometry. The circles have radii 10 and 8 and centres
    // about 12.37 apart, between 2 and 18, hence two crossings. The line starts and ends outside
    // the circle and passes through it. Both cubics have x = 9t, so they meet where their heights
    // agree at the same t: once at t = 0.5, which is (4.5, 0), and once on either side of it.
    Case cases[] = {
        {"two circles", Curve(Cercle_NURBS(&c1, &r1, PLANE_XY)), Curve(Cercle_NURBS(&c2, &r2, PLANE_XY)), 2},
        {"circle and line", Curve(Cercle_NURBS(&c1, &r1, PLANE_XY)),
         Curve(Droite_NURBS(ptr(POINT3D{-20, 1, 0}), ptr(POINT3D{20, 2, 0}), 3, 5)), 2},
        {"crossed cubics", makeCurve(3, {{0, 0, 0}, {3, 8, 0}, {6, -8, 0}, {9, 0, 0}}),
         makeCurve(3, {{0, 4, 0}, {3, -4, 0}, {6, 4, 0}, {9, -4, 0}}), 3},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        CURVE_HIT* hits = nullptr;
        const int32_t n = Intersection_NURBS(c.a.get(), c.b.get(), &hits);
        HitsFree guard{hits};
        ASSERT_GE(n, c.expectedDistinct);
        std::vector<P3> distinct;
        for (int32_t i = 0; i < n; ++i) {
            const P3 h{hits[i].x, hits[i].y, hits[i].z};
            EXPECT_LT(distXY(h, deBoor(c.a.get(), hits[i].first)), 1e-3);
            EXPECT_LT(distXY(h, deBoor(c.b.get(), hits[i].second)), 1e-3);
            bool seen = false;
            // The merging radius is ten times the error allowed above, so repeated reports of one
            // crossing fall together, while the real crossings of these cases lie much farther
            // apart.
            for (const P3& d : distinct) seen = seen || distXY(d, h) < 1e-2;
            if (!seen) distinct.push_back(h);
        }
        // Equality catches a missed crossing as well as an extra place where the curves do not
        // cross.
        EXPECT_EQ(int(distinct.size()), c.expectedDistinct);
    }
}

// Checks the hits against the circle equations instead of the curve evaluator, so an error shared
// by solver and evaluator would still show. The second radius is 20 - 12 = 8.
TEST_F(Intersections, CirclesMeetWhereBothRadiiAgree) {
    const POINT3D c1{0, 0, 0}, r1{10, 0, 0}, c2{12, 3, 0}, r2{20, 3, 0};
    const Curve a(Cercle_NURBS(&c1, &r1, PLANE_XY)), b(Cercle_NURBS(&c2, &r2, PLANE_XY));
    CURVE_HIT* hits = nullptr;
    const int32_t n = Intersection_NURBS(a.get(), b.get(), &hits);
    HitsFree guard{hits};
    ASSERT_GT(n, 0);
    for (int32_t i = 0; i < n; ++i) {
        EXPECT_NEAR(std::hypot(hits[i].x, hits[i].y), 10, 2e-3);
        EXPECT_NEAR(std::hypot(hits[i].x - 12, hits[i].y - 3), 8, 2e-3);
    }
}

TEST_F(Intersections, BalancedLongCurvesStillMeet) {
    // Balancing rescales both knot vectors to 42000: tangents per parameter unit are then tiny.
    Curve a = makeCurve(3, {{0, 0, 0}, {30, 60, 0}, {70, -60, 0}, {100, 0, 0}});
    Curve b = makeCurve(3, {{0, 50, 0}, {40, 10, 0}, {60, -10, 0}, {100, -50, 0}});
    CURVE_HIT* before = nullptr;
    const int32_t n0 = Intersection_NURBS(a.get(), b.get(), &before);
    // The first run serves for its count alone: balancing rewrites the knots in place, so the
    // parameters in these hits would no longer fit the curves.
    Free(before);
    Equilibrer_Noeuds(a.get(), b.get());
    // Proves that the rescaling took place; without it the two runs would compare the same input
    // and the test would say nothing.
    ASSERT_GT(a->knots[a->knotCount - 1], 1000);
    CURVE_HIT* hits = nullptr;
    const int32_t n = Intersection_NURBS(a.get(), b.get(), &hits);
    HitsFree guard{hits};
    EXPECT_GT(n0, 0);
    EXPECT_EQ(n, n0);
    for (int32_t i = 0; i < n; ++i) EXPECT_LT(distXY({hits[i].x, hits[i].y, 0}, deBoor(b.get(), hits[i].second)), 1e-3);
}

// The line passes through the centre (5, 5) at t = 0.5, so it leaves the circle of radius 4 on
// both sides, near t = 0.37 and t = 0.63. For a line operand, `second` runs from 0 at the first
// point to 1 at the second.
TEST_F(Intersections, LineHitsLieOnCurveAndLine) {
    const POINT3D centre{5, 5, 0}, start{9, 5, 0}, a{-10, 0, 0}, b{20, 10, 0};
    const Curve circle(Cercle_NURBS(&centre, &start, PLANE_XY));
    CURVE_HIT* hits = nullptr;
    const int32_t n = Intersection_NURBS_Line(circle.get(), &a, &b, &hits);
    HitsFree guard{hits};
    ASSERT_GE(n, 2);
    for (int32_t i = 0; i < n; ++i) {
        EXPECT_NEAR(std::hypot(hits[i].x - 5, hits[i].y - 5), 4, 2e-3);
        const double t = hits[i].second;
        EXPECT_NEAR(hits[i].x, -10 + 30 * t, 2e-3);
        EXPECT_NEAR(hits[i].y, 10 * t, 2e-3);
    }
    // A segment that stops short of the circle meets nothing.
    const POINT3D shortEnd{-5, 1.666f, 0};
    // The shorter segment lies on the same line and ends about 10.5 from the centre. Extended, it
    // would hit the circle, so a result of 0 shows that the ends are respected. The pointer stays
    // null, which leaves nothing to free.
    CURVE_HIT* none = nullptr;
    EXPECT_EQ(Intersection_NURBS_Line(circle.get(), &a, &shortEnd, &none), 0);
    EXPECT_EQ(none, nullptr);
}

TEST_F(Intersections, PatchHitsLieOnPatchAndOperand) {
    const POINT3D centre{1, 2, 3};
    const Patch sphere(Sphere_NURBS(&centre, 5));
    const POINT3D a{-10, 2.5f, 3.5f}, b{12, 2.5f, 3.5f};
    PATCH_HIT* hits = nullptr;
    const int32_t n = Intersection_Patch_Line(sphere.get(), &a, &b, &hits, 1);
    HitsFree guard{hits};
    ASSERT_GE(n, 2);
    // Two hits could be the same crossing reported twice, so the sides are recorded separately.
    // The line runs 0.5 off the centre in y and z and pierces the sphere near x = -3.95 and x =
    // 5.95, on either side of the centre's x = 1.
    bool left = false, right = false;
    for (int32_t i = 0; i < n; ++i) {
        const P3 h{hits[i].x, hits[i].y, hits[i].z};
        EXPECT_NEAR(dist(h, p3(centre)), 5, 2e-3);
        EXPECT_LT(dist(h, patchAt(sphere.get(), hits[i].u, hits[i].v)), 1e-3);
        EXPECT_LT(dist(h, p3d(-10 + 22 * hits[i].t, 2.5, 3.5)), 1e-3);
        left = left || h.x < 1;
        right = right || h.x > 1;
    }
    EXPECT_TRUE(left && right);

    const Curve line(Droite_NURBS(&a, &b, 3, 5));
    PATCH_HIT* curveHits = nullptr;
    // The same line again, now as a NURBS curve: here `t` is a parameter in the curve's own knots,
    // so the point is read with deBoor and not with the 0 to 1 formula used above.
    const int32_t m = Intersection_Patch_Curve(sphere.get(), line.get(), &curveHits);
    HitsFree guard2{curveHits};
    ASSERT_GE(m, 2);
    for (int32_t i = 0; i < m; ++i) {
        const P3 h{curveHits[i].x, curveHits[i].y, curveHits[i].z};
        EXPECT_NEAR(dist(h, p3(centre)), 5, 2e-3);
        EXPECT_LT(dist(h, deBoor(line.get(), curveHits[i].t)), 1e-3);
        EXPECT_LT(dist(h, patchAt(sphere.get(), curveHits[i].u, curveHits[i].v)), 1e-3);
    }
}

TEST_F(Intersections, LineOutsideOrParallelMeetsNoPatch) {
    const POINT3D origin{0, 0, 0};
    const Patch grid(Grille_NURBS(&origin, 1, 1, 5, 5, PLANE_XY));
    PATCH_HIT* hits = nullptr;
    const POINT3D a{0.5f, 0.5f, 1}, b{3, 3, 1};  // parallel to the plane
    EXPECT_EQ(Intersection_Patch_Line(grid.get(), &a, &b, &hits, 0), 0);
    const POINT3D c{2, 2, 5}, d{2, 2, 1};  // stops above it when bounded
    EXPECT_EQ(Intersection_Patch_Line(grid.get(), &c, &d, &hits, 1), 0);
    EXPECT_EQ(hits, nullptr);
    // The last argument set to 0 extends the segment to a whole line. The height is 5 - 4t, so the
    // grid at z = 0 is reached at t = 1.25, past the end that stopped the bounded call.
    const int32_t n = Intersection_Patch_Line(grid.get(), &c, &d, &hits, 0);  // unbounded: pierces it
    HitsFree guard{hits};
    ASSERT_GE(n, 1);
    EXPECT_NEAR(hits[0].z, 0, 1e-4);
    EXPECT_NEAR(hits[0].x, 2, 1e-3);
}

TEST_F(Intersections, PatchPointIsFoundInItsPlaneOnly) {
    const POINT3D origin{0, 0, 0};
    const Patch flat(Grille_NURBS(&origin, 2, 3, 5, 6, PLANE_XZ));
    const double u0 = 0.43, v0 = 0.62;
    const P3 target = patchAt(flat.get(), u0, v0);
    const POINT3D q{float(target.x), float(target.y), float(target.z)};
    // The parameters carry the starting guess in and the solution out, so they are set again
    // before each call; otherwise a later call would start from the previous result.
    double u = 0.5, v = 0.5;
    EXPECT_TRUE(NewtonOnPatchPt(flat.get(), &q, &u, &v, PLANE_XZ));
    EXPECT_LT(dist(patchAt(flat.get(), u, v), target), 2e-4);
    const POINT3D above{q.x, q.y + 1, q.z};
    u = 0.5, v = 0.5;
    EXPECT_FALSE(NewtonOnPatchPt(flat.get(), &above, &u, &v, PLANE_XZ));
    u = 0.5, v = 0.5;
    // The point does lie on the patch, so the refusal here comes from the plane code alone.
    EXPECT_FALSE(NewtonOnPatchPt(flat.get(), &q, &u, &v, 7));
}

TEST_F(Intersections, ACrossingAtASampleIsFoundFromEachSegmentThere) {
    // Five samples a span: the lines' samples lie at fifths of their length. (4, 0) is a sample of the first line;
    // it is a sample of the second only when that one runs from y = -4.
    const Curve a = makeCurve(1, {{0, 0, 0}, {10, 0, 0}});
    struct Case {
        const char* name;
        float from;
        int32_t hits;
    };
    // From y = -5 the second line has samples at -5, -3, -1, 1 and so on, so y = 0 falls inside
    // one segment; the first line has two segments ending at x = 4, giving 2 x 1 = 2 hits. From y
    // = -4 the samples include 0, so two segments meet there on each line, giving 2 x 2 = 4.
    for (const Case& c : {Case{"a sample of one curve", -5, 2}, Case{"a sample of both", -4, 4}}) {
        SCOPED_TRACE(c.name);
        const Curve b = makeCurve(1, {{4, c.from, 0}, {4, c.from + 10, 0}});
        CURVE_HIT* hits = nullptr;
        const int32_t n = Intersection_NURBS(a.get(), b.get(), &hits);
        HitsFree guard{hits};
        EXPECT_EQ(n, c.hits);
        for (int32_t i = 0; i < n; ++i) {
            EXPECT_NEAR(hits[i].x, 4, 1e-4);
            EXPECT_NEAR(hits[i].y, 0, 1e-4);
        }
    }
}

TEST_F(Intersections, CurvesSeenEdgeOnInTheirPlaneDoNotMeet) {
    // Two lines crossing at (5, 0, 5) in the x-z plane: in x and y they are one line, and the determinant fails.
    const Curve a = makeCurve(1, {{0, 0, 0}, {10, 0, 10}}), b = makeCurve(1, {{0, 0, 10}, {10, 0, 0}});
    CURVE_HIT hit{};
    EXPECT_EQ(NewtonOnCurves(a.get(), b.get(), 0.3 * lastKnot(a.get()), 0.6 * lastKnot(b.get()), &hit), 0);
    // The same lines turned into the x-y plane meet.
    const Curve c = makeCurve(1, {{0, 0, 0}, {10, 10, 0}}), d = makeCurve(1, {{0, 10, 0}, {10, 0, 0}});
    // The starting guesses are the same fractions as in the failing call, so the difference in
    // outcome is due to the orientation of the lines. The crossing lies halfway along both.
    ASSERT_EQ(NewtonOnCurves(c.get(), d.get(), 0.3 * lastKnot(c.get()), 0.6 * lastKnot(d.get()), &hit), 1);
    EXPECT_NEAR(hit.x, 5, 1e-3);
    EXPECT_NEAR(hit.y, 5, 1e-3);
}

TEST_F(Intersections, AVolumePointIsFoundLooserThanAPatchPoint) {
    // 0.0009 off on every axis: within the volume's 0.001, outside the patch's 0.0001 (the patch lies in z = 0,
    // so no step in x and y can close the gap in z).
    const BOX box{0, 10, -5, 5, 2, 4};
    PATCH3* volume = surfaces_test::latticeOver(box, 2, 4, 3, 3);
    ASSERT_NE(volume, nullptr);
    POINT3D q;
    Calcul_Point_PATCH3(&q, volume, -1, -1, -1, 1.4, 0.3, 0.7);
    const POINT3D off{q.x + 0.0009f, q.y + 0.0009f, q.z + 0.0009f};
    // These are the parameters that produced `q`, so the initial miss is just the offset added to
    // it.
    double u = 1.4, v = 0.3, w = 0.7;
    EXPECT_TRUE(NewtonOnVolumePt(volume, &off, &u, &v, &w));
    surfaces_test::freeLattice(volume);

    const POINT3D origin{0, 0, 0};
    const Patch flat(Grille_NURBS(&origin, 2, 3, 5, 6, PLANE_XY));
    const P3 s = patchAt(flat.get(), 0.4, 0.6);
    const POINT3D above{float(s.x + 0.0009), float(s.y + 0.0009), float(s.z + 0.0009)};
    double pu = 0.4, pv = 0.6;
    EXPECT_FALSE(NewtonOnPatchPt(flat.get(), &above, &pu, &pv, PLANE_XY));
    // Without the offset in z the remaining 0.0009 is still more than the patch tolerance, but
    // steps in u and v can close it because the patch spans x and y.
    const POINT3D inPlane{float(s.x + 0.0009), float(s.y + 0.0009), float(s.z)};
    pu = 0.4, pv = 0.6;
    EXPECT_TRUE(NewtonOnPatchPt(flat.get(), &inPlane, &pu, &pv, PLANE_XY));
}

double square2(double x) {
    return x * x - 2;
}
double twice(double x) {
    return 2 * x;
}
double cycling(double x) {  // Newton from 0 cycles 0, 1, 0, ... forever
    return x * x * x - 2 * x + 2;
}
// Gives the cycle its steps: at 0 the value 2 over the slope -2 moves to 1, and at 1 the value 1
// over the slope 1 moves back to 0.
double cyclingDerivative(double x) {
    return 3 * x * x - 2;
}
double sq(double x) {
    return x * x;
}
double fsum(double* u, double* v) {
    return *u + *v - 3;
}
double gdiff(double* u, double* v) {
    return *u - *v - 1;
}
double one(double*, double*) {
    return 1;
}
double minusOne(double*, double*) {
    return -1;
}

TEST_F(Intersections, GeneralIterationsConvergeAndStop) {
    // The bound applies to the residual, not to the root. From 3 the steps give about 1.833, 1.462
    // and 1.415, whose residuals are about 1.36, 0.14 and 0.002.
    EXPECT_LT(std::fabs(square2(newton1(square2, twice, 3))), 0.1);
    const double x = newton1(cycling, cyclingDerivative, 0);  // bounded: returns
    // Either value is accepted, since the one returned depends on whether the number of steps
    // taken is even or odd.
    EXPECT_TRUE(x == 0 || x == 1);
    // The tight bound suits a symmetric difference, where the step cancels for a square; a
    // one-sided quotient would give 6 + h.
    EXPECT_NEAR(deriv_f1(sq, 3), 6, 1e-9);
    double u = 0, v = 0;
    // The system u + v = 3, u - v = 1 has the solution (2, 1). Its partial derivatives are 1, 1, 1
    // and -1, so the determinant is -2.
    EXPECT_TRUE(newton2(fsum, gdiff, one, one, one, minusOne, &u, &v));
    EXPECT_NEAR(u, 2, 0.1);
    EXPECT_NEAR(v, 1, 0.1);
    // The reset matters: the previous call left u and v at the solution, where the residuals
    // already vanish. From (0, 0) a step is needed, and with four equal derivatives the
    // determinant is 1 - 1 = 0.
    u = v = 0;
    EXPECT_FALSE(newton2(fsum, gdiff, one, one, one, one, &u, &v));  // singular Jacobian
}

TEST_F(Intersections, VolumePointIsFoundWithinItsTolerance) {
    const BOX box{0, 10, -5, 5, 2, 4};
    PATCH3* volume = surfaces_test::latticeOver(box, 2, 4, 3, 3);
    ASSERT_NE(volume, nullptr);
    // Bend the lattice so that the inversion has something to do.
    volume->controls[1][1][1].y += 2;
    POINT3D q;
    Calcul_Point_PATCH3(&q, volume, -1, -1, -1, 1.4, 0.3, 0.7);
    double u = 1.5, v = 0.5, w = 0.5;
    EXPECT_TRUE(NewtonOnVolumePt(volume, &q, &u, &v, &w));
    POINT3D back;
    Calcul_Point_PATCH3(&back, volume, -1, -1, -1, u, v, w);
    // The points are compared rather than the parameters. A miss of 0.001 on each axis is a
    // distance of about 0.0017, hence the wider limit.
    EXPECT_LT(dist(back, q), 2e-3);
    const POINT3D outside{50, 50, 50};
    // Starts again from the guess that succeeded before, so the failure is due to the target,
    // which lies far from the lattice.
    u = 1.5, v = 0.5, w = 0.5;
    EXPECT_FALSE(NewtonOnVolumePt(volume, &outside, &u, &v, &w));
    surfaces_test::freeLattice(volume);
}

}  // namespace
