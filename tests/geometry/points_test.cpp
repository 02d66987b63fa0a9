// Vector primitives, angles, equality and order, sorted insertion.
#include <gtest/gtest.h>

#include "host/host.h"

#include <cmath>
#include <random>
#include <vector>

#include "dalvex/geometry.h"
#include "dalvex/memory.h"
#include "meshes.h"

using geometry_test::same;

namespace {

// A quarter, half and full turn, in radians.
constexpr double kQuarter = 1.570796326794895, kHalf = 3.14159265358979, kFull = 6.28318530717958;

}  // namespace

using Angles = dvxtest::HostTest;
using Equality = dvxtest::HostTest;
using Normalisation = dvxtest::HostTest;
using PointArrays = dvxtest::HostTest;
using SortedInsertion = dvxtest::HostTest;
using VectorArithmetic = dvxtest::HostTest;

TEST_F(VectorArithmetic, DestinationsMayBeOperands) {
    POINT3D a{1, 2, 3};
    const POINT3D b{4, 5, 6};
    Add3D(&a, &a, &b);
    EXPECT_TRUE(same(a, {5, 7, 9}));
    // The destination is also the first factor, so storing x before y and z are computed would
    // spoil them. The expected vector is (-3, 6, -3).
    Cross_POINTS3D(&a, &a, &b);  // (5,7,9) x (4,5,6)
    EXPECT_TRUE(same(a, {7 * 6 - 9 * 5, 9 * 4 - 5 * 6, 5 * 5 - 7 * 4}));
    POINT3D c{2, 0, 0};
    Produit_vect(&c, &c, &b);
    // Produit_vect also normalises: (2, 0, 0) x (4, 5, 6) is (0, -12, 10), brought to length 1.
    EXPECT_NEAR(Norme_POINT3D(&c), 1, 1e-6);
    // The maximum starts from 0, so a list of negative numbers gives 0 and not its largest entry.
    EXPECT_EQ(MAX_liste(std::vector<int32_t>{-3, -1}.data(), 2), 0);
    EXPECT_EQ(Signe_float(0), 1);
    EXPECT_EQ(Signe_float(-0.5), -1);
    const SCREENPOINT p{0, 0}, q{-3, 4};
    // The first distance adds the axis differences, 3 + 4 = 7; the second is the straight one, 5.
    EXPECT_EQ(Distance2D_ABS(&p, &q), 7);
    EXPECT_EQ(Distance2D(&p, &q), 5);
}

TEST_F(Normalisation, KeepsVectorsBelowTheToleranceAsTheyAre) {
    POINT3D v;
    // Normalising this would give (1, 0, 0). Vectors this short are returned unchanged, which also
    // keeps the null vector from being divided by zero.
    EXPECT_TRUE(same(*Vecteur_norme(&v, 0.00005, 0, 0), {0.00005f, 0, 0}, 1e-9));
    EXPECT_TRUE(same(*Vecteur_norme(&v, 0, 0, 0), {0, 0, 0}));
    EXPECT_TRUE(same(*Vecteur_norme(&v, 3, 0, 4), {0.6f, 0, 0.8f}));
}

TEST_F(Angles, ArcTangentsFollowTheirToleranceRulesAndStayInRange) {
    struct Case {
        // satan is the angle expected from Satan2, which may be negative; full is the one expected
        // from atan2PI, which adds a turn to negative angles. The small x of 0.00001 is treated as
        // 0: the true angle is 0.00001 short of a quarter turn, far outside the 1e-9 tolerance.
        double y, x, satan, full;
    } cases[] = {
        {0.00005, -0.00005, 0, 0},
        {1, 0.00001, kQuarter, kQuarter},
        {-1, 0.00001, -kQuarter, kFull - kQuarter},
        {-0.00005, 0, 0, kFull},
        {-0.0, -1, -kHalf, kHalf},  // negative zero: still within [0, 2 pi)
        {1, -1, 3 * kHalf / 4, 3 * kHalf / 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << ", " << c.x);
        EXPECT_NEAR(Satan2(c.y, c.x), c.satan, 1e-9);
        EXPECT_NEAR(atan2PI(c.y, c.x), c.full, 1e-9);
    }
    EXPECT_NEAR(Satan2(-0.0, -1), -M_PI, 1e-12);
}

TEST_F(Angles, PlaneAnglesTurnFromUTowardsV) {
    const POINT3D x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1}, minusX{-1, -0.0f, 0};
    EXPECT_NEAR(Angle_2D(&x, &y, PLANE_XY), kQuarter, 1e-9);
    // The angle runs one way only, from the first vector to the second, so swapping the two gives
    // the rest of the turn: 3/4 instead of 1/4.
    EXPECT_NEAR(Angle_2D(&y, &x, PLANE_XY), 3 * kFull / 4, 1e-9);
    EXPECT_NEAR(Angle_2D(&y, &z, PLANE_YZ), kQuarter, 1e-9);
    EXPECT_NEAR(Angle_2D(&x, &z, PLANE_XZ), kQuarter, 1e-9);
    EXPECT_EQ(Angle_2D(&x, &y, 7), 0);
    // The negative zero in minusX puts the direction on the branch cut of the arc tangent, where
    // the result can jump between minus and plus half a turn.
    const double half = Angle_2D(&x, &minusX, PLANE_XY);
    EXPECT_GE(half, 0);
    EXPECT_LT(half, kFull);
    // The opening angle carries p to q turning v towards u (clockwise in XY).
    const POINT3D centre{0, 0, 0}, p{1, 0, 0}, q{0, -1, 0};
    // Angle_2D would measure p to q as three quarters of a turn; the opening angle goes the other
    // way round and gives one quarter.
    EXPECT_NEAR(Angle_ouverture_arc(&p, &q, &centre, PLANE_XY), kQuarter, 1e-9);
}

TEST_F(Angles, TurningIsARotationByTheAngle) {
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> at(-5, 5);
    for (int32_t plane : {PLANE_XY, PLANE_XZ, PLANE_YZ}) {
        SCOPED_TRACE(plane);
        for (int i = 0; i < 50; ++i) {
            const POINT3D v{at(rng), at(rng), at(rng)}, w{at(rng), at(rng), at(rng)};
            // From -5 to 5 radians, so turns of more than half a circle occur in both senses.
            const double angle = at(rng);
            POINT3D tv, tw;
            Vect_angle_2D(&tv, &v, angle, plane);
            Vect_angle_2D(&tw, &w, angle, plane);
            // An isometry: lengths and dot products are kept.
            EXPECT_NEAR(Norme_POINT3D(&tv), Norme_POINT3D(&v), 1e-4);
            EXPECT_NEAR(Scalaire_POINTS3D(&tv, &tw), Scalaire_POINTS3D(&v, &w), 1e-3);
            // Turning v towards u by the angle is measured, u towards v, as minus the angle.
            const POINT3D flatV = plane == PLANE_XY   ? POINT3D{v.x, v.y, 0}
                                  : plane == PLANE_XZ ? POINT3D{v.x, 0, v.z}
                                                      : POINT3D{0, v.y, v.z};
            // A vector almost perpendicular to the plane has too short a projection for its angle
            // to be measured reliably.
            if (Norme_POINT3D(&flatV) < 0.5) continue;
            // The inner fmod can be negative, so two turns are added before the second one brings
            // the result into one turn. An angle of 1 becomes -1, then 11.566, then 5.283.
            const double expected = std::fmod(std::fmod(-angle, kFull) + 2 * kFull, kFull);
            const double gap = std::fabs(Angle_2D(&v, &tv, plane) - expected);
            // Angles just above 0 and just below a full turn are close neighbours, so the shorter
            // gap around the circle counts.
            EXPECT_LT(std::min(gap, kFull - gap), 1e-3);
        }
    }
    const POINT3D v{1, 2, 3};
    POINT3D out;
    // 9 is no known plane, so the vector comes back unturned.
    EXPECT_TRUE(same(*Vect_angle_2D(&out, &v, 1, 9), v));
}

TEST_F(Angles, VectorAnglesAndCornerDirections) {
    const POINT3D a{1, 0, 0}, b{0, 2, 0}, null{0, 0, 0};
    EXPECT_NEAR(RAngle(&a, &b), M_PI / 2, 1e-6);
    // A null vector has no angle; the cosine is then 1, as for parallel vectors, and no division
    // by zero occurs.
    EXPECT_EQ(cosRAngle(&a, &null), 1);
    const POINT3D minus{-3, 0, 0};
    EXPECT_NEAR(RAngle(&a, &minus), M_PI, 1e-6);
    const POINT3D p{0, 0, 0}, corner{1, 0, 0}, next{1, 1, 0};
    POINT3D d;
    Direction(&d, &p, &corner, &next);
    EXPECT_TRUE(same(d, {float(M_SQRT1_2), float(M_SQRT1_2), 0}));  // the mean of the incoming and outgoing sides
}

TEST_F(Equality, PointsEdgesAndColinearity) {
    const POINT3D a{0, 0, 0}, b{0.00009f, -0.00009f, 0}, c{0.0002f, 0, 0};
    // The comparison is made axis by axis: these points are about 0.000127 apart, but neither axis
    // differs by more than 0.00009.
    EXPECT_TRUE(Egal_POINT3D(&a, &b));
    EXPECT_FALSE(Egal_POINT3D(&a, &c));
    EXPECT_TRUE(Egal_POINT3D_xx(&a, &c, 0.001));
    const EDGE e1{1, 5}, e2{1, 3}, e3{1, 2}, e4{2, 1};
    // The first indices are equal, so the second ones decide: 5 after 3.
    EXPECT_EQ(Compare_EDGE(&e1, &e2), 1);
    EXPECT_EQ(Compare_EDGE(&e2, &e1), -1);
    EXPECT_EQ(Compare_EDGE(&e3, &e3), 0);
    // Edges are compared with their direction, so 1-2 and 2-1 differ here.
    EXPECT_FALSE(Egal_EDGE(&e3, &e4));
    const POINT3D u{1, 2, 0}, v{-2, -4, 0}, w{1, 2.1f, 0}, null{0, 0, 0.00005f}, vz{0, 0, 3}, uz{0, 0, -1};
    // v is -2 times u: opposite senses still count as colinear.
    EXPECT_TRUE(ColinearVec(&u, &v, 0.0001));
    EXPECT_FALSE(ColinearVec(&u, &w, 0.0001));
    // null is not exactly zero but 0.00005 long. A vector that short is colinear with nothing,
    // whichever side it is passed on.
    EXPECT_FALSE(ColinearVec(&u, &null, 0.0001));
    EXPECT_FALSE(ColinearVec(&null, &u, 0.0001));
    EXPECT_TRUE(ColinearVec(&uz, &vz, 0.0001));
    const POINT3D pts[4] = {{0, 0, 0}, {1, 1, 1}, {5, 5, 5}, {3, 3, 3}};
    const EDGE f1{0, 1}, f2{2, 3};
    // The edges hold indices into pts: f1 runs along (1, 1, 1) and f2 along (-2, -2, -2).
    EXPECT_TRUE(ColinearEdges(pts, &f1, &f2, 0.0001));
}

TEST_F(SortedInsertion, FollowsTheDocumentedCases) {
    POINT3D array[8];
    int32_t count = 0;
    // Starts as true so that the first call has to clear it.
    bool moved = true;
    const POINT3D p{1, 1, 1};
    EXPECT_EQ(Insere_point_trie(array, &p, &moved, &count), 0);
    EXPECT_FALSE(moved);
    EXPECT_EQ(count, 1);
    const POINT3D near{1.00005f, 1, 1};
    // near equals p within the tolerance, so the index of the stored point is returned and nothing
    // is added.
    EXPECT_EQ(Insere_point_trie(array, &near, &moved, &count), 0);
    EXPECT_EQ(count, 1);
    const POINT3D right{2, 0, 0}, left{0, 5, 5};
    // A point added at the end shifts nothing, so moved stays false. left goes in at the front and
    // pushes the others up, which sets it.
    EXPECT_EQ(Insere_point_trie(array, &right, &moved, &count), 1);
    EXPECT_FALSE(moved);
    EXPECT_EQ(Insere_point_trie(array, &left, &moved, &count), 0);
    EXPECT_TRUE(moved);
    EXPECT_EQ(count, 3);
    // Same x and y: a new point enters its run at the front.
    const POINT3D run{1, 1, 7};
    // The array is left, p, right, so run enters at 1 and p moves to 2. Its z of 7 is larger than
    // p's 1, which shows that z plays no part in the order.
    EXPECT_EQ(Insere_point_trie(array, &run, &moved, &count), 1);
    EXPECT_TRUE(same(array[2], p));
}

TEST_F(SortedInsertion, KeepsTheArraySortedAndFreeOfDuplicates) {
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> grid(0, 12);
    std::vector<POINT3D> array(600);
    int32_t count = 0;
    for (int i = 0; i < 500; ++i) {
        // A coarse grid makes repeated points and shared x and y values likely. Multiples of 0.5
        // are exact in float, so the final check may compare x with ==.
        const POINT3D p{grid(rng) * 0.5f, grid(rng) * 0.5f, grid(rng) * 0.5f};
        bool moved;
        const int32_t before = count;
        const int32_t at = Insere_point_trie(array.data(), &p, &moved, &count);
        ASSERT_TRUE(Egal_POINT3D(&array[at], &p));
        int32_t equal = 0;
        for (int32_t k = 0; k < count; ++k) equal += Egal_POINT3D(&array[k], &p);
        // Exactly one stored point may match, whether p was just inserted or had been there
        // already.
        ASSERT_EQ(equal, 1);
        ASSERT_EQ(count, before + (count != before ? 1 : 0));
    }
    for (int32_t k = 1; k < count; ++k) {
        const POINT3D &a = array[k - 1], &b = array[k];
        ASSERT_TRUE(a.x < b.x || (a.x == b.x && a.y <= b.y)) << k;
    }
}

TEST_F(PointArrays, ChangeOrderRotatesThePoints) {
    geometry_test::TestMesh curve(GEN3D_CURVE, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    // The point at index 2 becomes the first and the order wraps round. The record points at the
    // vector's own storage, so the change is seen in curve.points.
    Change_ordre(curve.get(), 2);
    EXPECT_EQ(curve.points[0].x, 2);
    EXPECT_EQ(curve.points[1].x, 3);
    EXPECT_EQ(curve.points[2].x, 0);
    EXPECT_EQ(curve.points[3].x, 1);
    // The destination is the first point of the list being averaged, so the sum must be finished
    // before anything is written: (2 + 3 + 0 + 1) / 4 = 1.5.
    Centre_gravite_liste(&curve.points[0], curve.points.data(), 4);
    EXPECT_TRUE(same(curve.points[0], {1.5f, 0, 0}));
}
