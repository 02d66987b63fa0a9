// Curve constructors and editors, checked against the geometry they stand for.
#include "support.h"

using namespace nurbs_test;

using Constructors = NurbsTest;
using Editing = NurbsTest;

namespace {

// Samples 401 parameters from 0 to 1, both ends included, and returns the largest distance from
// the sphere of radius r. It is a sampled maximum, so a deviation narrower than the spacing of
// 1/400 could pass unseen.
double radiusError(const NURBS* c, const P3& centre, double r) {
    double worst = 0;
    for (int k = 0; k <= 400; ++k) worst = std::max(worst, std::fabs(dist(at(c, k / 400.0), centre) - r));
    return worst;
}

}  // namespace

TEST_F(Constructors, CirclesLieAtTheirRadiusAndStartAtThePoint) {
    struct Case {
        // The last case puts the through point off the XY plane that contains the centre, so r is
        // the distance in space, the square root of 3, and the circle must still start at that
        // point.
        POINT3D centre, through;
        int plane;
    } cases[] = {{{0, 0, 0}, {2, 0, 0}, PLANE_XY}, {{0, 0, 0}, {0, 2, 0}, PLANE_XY},  {{1, 2, 3}, {-4, 2, 3}, PLANE_XY},
                 {{1, 2, 3}, {1, 2, 7}, PLANE_XZ}, {{1, 2, 3}, {1, -1, 3}, PLANE_YZ}, {{0, 0, 0}, {1, 1, 1}, PLANE_XY}};
    for (const Case& c : cases) {
        Curve circle(Cercle_NURBS(&c.centre, &c.through, c.plane));
        const double r = dist(c.centre, c.through);
        EXPECT_LT(radiusError(circle.get(), p3(c.centre), r), 1e-4 * (1 + r));
        EXPECT_LT(dist(at(circle.get(), 0), p3(c.through)), 1e-4);
        EXPECT_TRUE(Est_Ferme(circle.get()));
    }
    Curve plain(Cercle_NURBS(ptr(POINT3D{0, 0, 0}), ptr(POINT3D{2, 0, 0}), PLANE_XY));
    // Only the first, fourth and seventh points lie on the circle of radius 2; the others are
    // corners of the square around it. The double knot at 2 is what makes the curve pass through
    // the fourth point, (-2, 0).
    const float expected[7][2] = {{2, 0}, {2, 2}, {-2, 2}, {-2, 0}, {-2, -2}, {2, -2}, {2, 0}};
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(plain->controls[k].x, expected[k][0]);
        EXPECT_EQ(plain->controls[k].y, expected[k][1]);
    }
    EXPECT_EQ(knotsOf(plain.get()), (std::vector<double>{0, 0, 0, 1, 2, 2, 3, 4, 4, 4}));
}

TEST_F(Constructors, ArcsOfEverySweep) {
    const double quarter = 1.570796326794895;
    struct Case {
        // The point count is 2n + 1 for n arcs of at most a quarter turn, taken from the size of
        // the sweep and not its sign: 3.5 quarters need 4 arcs and so 9 points, while 0.0004 still
        // needs one arc and 3 points.
        double sweep;
        int points;
    } cases[] = {{quarter, 3}, {-quarter, 3}, {2 * quarter, 5}, {quarter / 2, 3}, {3.5 * quarter, 9}, {0.0004, 3}};
    const POINT3D centre{1, 1, 0}, start{4, 1, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sweep);
        // The arc turns clockwise for a positive sweep: the end is the start turned by -sweep.
        const POINT3D end{float(1 + 3 * std::cos(-c.sweep)), float(1 + 3 * std::sin(-c.sweep)), 0};
        Curve arc(Arc_NURBS(&centre, 7, 7, &start, &end, c.sweep, PLANE_XY));
        EXPECT_EQ(arc->controlCount, c.points);
        EXPECT_LT(radiusError(arc.get(), p3(centre), 3), 1e-4);
        EXPECT_LT(dist(at(arc.get(), 1), p3(end)), 1e-4);
        EXPECT_FALSE(Est_Ferme(arc.get()));
    }
    Curve q(Arc_NURBS(&centre, 0, 0, &start, ptr(POINT3D{1, -2, 0}), quarter, PLANE_XY));
    // The middle weight of a circular arc is the cosine of half its sweep, here cos 45 degrees.
    EXPECT_NEAR(q->weights[1], 0.707106781185, 1e-12);
    EXPECT_EQ(knotsOf(q.get()), (std::vector<double>{0, 0, 0, 1, 1, 1}));
    Curve half(Arc_NURBS(&centre, 0, 0, &start, ptr(POINT3D{-2, 1, 0}), 2 * quarter, PLANE_XY));
    // Two quarter arcs meet at knot 1, which is doubled so that the curve goes through their
    // shared control point.
    EXPECT_EQ(knotsOf(half.get()), (std::vector<double>{0, 0, 0, 1, 1, 2, 2, 2}));
}

TEST_F(Constructors, RectanglesSegmentsAndPolygons) {
    Curve rect(Rectangle_NURBS(ptr(POINT3D{0, 0, 0}), ptr(POINT3D{4, 2, 0}), PLANE_XY));
    // Each side takes a quarter of the parameter range whatever its length: the side of length 2
    // ends at t = 0.25 and the side of length 4 at t = 0.5.
    for (auto [t, x, y] : {std::tuple{0.25, 0.0, 2.0}, {0.5, 4.0, 2.0}, {0.75, 4.0, 0.0}, {1.0, 0.0, 0.0}})
        EXPECT_LT(dist(at(rect.get(), t), P3{x, y, 0}), 1e-5) << t;
    Curve lifted(Rectangle_NURBS(ptr(POINT3D{0, 0, 1}), ptr(POINT3D{4, 2, 9}), PLANE_XY));
    EXPECT_EQ(lifted->controls[4].z, 1);  // every point in A's plane
    // A last argument of 1 is refused with null. With 2, the degree 3 line below gets 4 control
    // points, the fewest a cubic can have.
    EXPECT_EQ(Droite_NURBS(ptr(POINT3D{0, 0, 0}), ptr(POINT3D{1, 0, 0}), 3, 1), nullptr);
    Curve line(Droite_NURBS(ptr(POINT3D{0, 0, 0}), ptr(POINT3D{3, 0, 0}), 3, 2));
    EXPECT_EQ(line->controlCount, 4);
    EXPECT_EQ(knotsOf(line.get()), (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
    const POINT3D square[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    Curve poly(Polygon_2_NURBS(square, 4, true));
    // Closing the polygon repeats the first vertex at the end, so 4 vertices give 5 control points
    // and, at degree 1, 7 knots.
    EXPECT_EQ(poly->controlCount, 5);
    EXPECT_EQ(knotsOf(poly.get()), (std::vector<double>{0, 0, 1, 2, 3, 4, 4}));
    EXPECT_TRUE(Est_Ferme(poly.get()));
}

TEST_F(Editing, AppendingAndRemovingControlPointsKeepsTheKnotsInOrder) {
    Curve c(New_NURBS(2));
    for (int k = 0; k < 3; ++k) Ajouter_Pt_Ctrl(ptr(POINT3D{float(k), 0, 0}), 1, c.get());
    EXPECT_EQ(knotsOf(c.get()), (std::vector<double>{0, 0, 0, 1, 1, 1}));
    // Each point past the first three opens one more span: the old end value 1 stays as a single
    // interior knot and the new end knots become 2.
    Ajouter_Pt_Ctrl(ptr(POINT3D{3, 1, 0}), 1, c.get());
    EXPECT_EQ(knotsOf(c.get()), (std::vector<double>{0, 0, 0, 1, 2, 2, 2}));
    Reduire_Noeuds(c->knots, c->knotCount);
    Ajouter_Pt_Ctrl(ptr(POINT3D{4, 0, 0}), 1, c.get());
    // After Reduire_Noeuds only the order of the knots is checked, not their values, both after
    // the append and after the removal.
    for (int k = 1; k < c->knotCount; ++k) EXPECT_LE(c->knots[k - 1], c->knots[k]);
    Retirer_Pt_Ctrl(c.get());
    EXPECT_EQ(c->controlCount, 4);
    for (int k = 1; k < c->knotCount; ++k) EXPECT_LE(c->knots[k - 1], c->knots[k]);
}

TEST_F(Editing, ReversalAndComparison) {
    Curve a = makeCurve(2, {{0, 0, 0}, {1, 3, 0}, {4, 1, 0}, {5, 5, 2}, {6, 0, 0}}, {0, 0, 0, 1, 2, 3, 3, 3});
    Curve b(Affecter_NURBS(a.get()));
    Renverser_NURBS(b.get());
    // The result tells three cases apart: 1 for the same curve, 2 for the same curve run
    // backwards, 0 for different curves. The knots 0 0 0 1 2 3 3 3 read the same mirrored, so
    // reversal changes only the order of the points.
    EXPECT_EQ(Egalite_NURBS(a.get(), b.get()), 2);
    EXPECT_EQ(Egalite_NURBS(a.get(), a.get()), 1);
    for (int k = 0; k <= 20; ++k) EXPECT_LT(dist(at(a.get(), k / 20.0), at(b.get(), 1 - k / 20.0)), 1e-5);
    // Differs from a only in the z of its last point, 1 instead of 0.
    Curve other = makeCurve(2, {{0, 0, 0}, {1, 3, 0}, {4, 1, 0}, {5, 5, 2}, {6, 0, 1}}, {0, 0, 0, 1, 2, 3, 3, 3});
    EXPECT_EQ(Egalite_NURBS(a.get(), other.get()), 0);
}

TEST_F(Editing, JoiningKeepsBothPieces) {
    Curve a = makeCurve(1, {{0, 0, 0}, {1, 0, 0}}), b = makeCurve(1, {{1, 0, 0}, {2, 0, 0}});
    Curve ab(Concat_NURBS(a.get(), b.get()));
    ASSERT_NE(ab, nullptr);
    // The shared point (1, 0, 0) is kept once, and the knots of the second piece are shifted to
    // follow on from the first.
    EXPECT_EQ(ab->controlCount, 3);
    EXPECT_EQ(knotsOf(ab.get()), (std::vector<double>{0, 0, 1, 2, 2}));
    Curve apart = makeCurve(1, {{1, 1, 0}, {2, 1, 0}});
    EXPECT_EQ(Concat_NURBS(a.get(), apart.get()), nullptr);
    // This piece touches the end of a with its own end, so the join has to turn it round; the
    // result then finishes at (2, 0, 0).
    Curve back = makeCurve(1, {{2, 0, 0}, {1, 0, 0}});
    Curve joined(Concat_NURBS(a.get(), back.get()));
    EXPECT_LT(dist(joined->controls[2], POINT3D{2, 0, 0}), 1e-6);
    Curve copy(Concat_NURBS(a.get(), nullptr));
    EXPECT_TRUE(Equal_NURBS(copy.get(), a.get()));
    // A piece of a circle (end weight 0.5 inside) joined to an arc: both stay round.
    Curve circle(Cercle_NURBS(ptr(POINT3D{0, 0, 0}), ptr(POINT3D{5, 0, 0}), PLANE_XY));
    // The circle's knots run from 0 to 4, so this is the second half of its first span. It ends at
    // (0, 5) with weight 0.5, and the join must reconcile that with the weight at the arc's start
    // or the result leaves the circle.
    Curve piece(Cut_Piece_NURBS(circle.get(), 0.5, 1.0));
    ASSERT_NE(piece, nullptr);
    const POINT3D from = piece->controls[piece->controlCount - 1];
    const double turn = 1.2;  // clockwise
    // Turns the end of the piece clockwise by 1.2 radians, the direction a positive sweep takes:
    // (0, 5) goes to about (4.66, 1.81).
    const POINT3D to{float(from.x * std::cos(turn) + from.y * std::sin(turn)),
                     float(-from.x * std::sin(turn) + from.y * std::cos(turn)), 0};
    Curve arc(Arc_NURBS(ptr(POINT3D{0, 0, 0}), 0, 0, &from, &to, turn, PLANE_XY));
    Curve round(Concat_NURBS(piece.get(), arc.get()));
    ASSERT_NE(round, nullptr);
    EXPECT_LT(radiusError(round.get(), P3{0, 0, 0}, 5), 1e-3);
}

TEST_F(Editing, CuttingKeepsTheGeometryOfThePiece) {
    Curve c = makeCurve(2, {{0, 0, 0}, {1, 3, 0}, {4, 1, 0}, {5, 5, 2}, {6, 0, 0}}, {0, 0, 0, 1, 2, 3, 3, 3});
    Curve piece(Cut_Piece_NURBS(c.get(), 0, 2));
    EXPECT_EQ(knotsOf(piece.get()), (std::vector<double>{0, 0, 0, 1, 2, 2, 2}));
    for (double u0 : {0.0, 0.4, 1.0}) {
        for (double u1 : {1.7, 2.5, 3.0}) {
            Curve p(Cut_Piece_NURBS(c.get(), u0, u1));
            ASSERT_NE(p, nullptr);
            for (int k = 0; k <= 20; ++k) {
                // The piece is read by fraction and the source by knot value, so a cut must keep
                // the parameter linear: for u0 = 0.4 and u1 = 2.5, k = 10 compares the middle of
                // the piece with u = 1.45.
                const double u = u0 + (u1 - u0) * k / 20;
                EXPECT_LT(dist(at(p.get(), k / 20.0), deBoor(c.get(), u)), 1e-4) << u0 << " " << u1;
            }
        }
    }
    struct Refusal {
        double u0, u1;
    } refusals[] = {{1, 1}, {2.5, 1}, {-1, 2}, {1, 3.2}};
    for (const Refusal& r : refusals) EXPECT_EQ(Cut_Piece_NURBS(c.get(), r.u0, r.u1), nullptr) << r.u0 << " " << r.u1;
    Curve circle(Cercle_NURBS(ptr(POINT3D{0, 0, 0}), ptr(POINT3D{5, 0, 0}), PLANE_XY));
    // From the last parameter to the first there is nothing between, even on a closed curve, so
    // the result is null.
    EXPECT_EQ(Cut_Piece_NURBS(circle.get(), 4, 0), nullptr);
    // On a closed curve a start after the end means going through the seam: 3 to 4, then 0 to 1.
    // That is the half circle from (0, -5) through (5, 0) to (0, 5).
    Curve seam(Cut_Piece_NURBS(circle.get(), 3, 1));
    ASSERT_NE(seam, nullptr);
    EXPECT_LT(radiusError(seam.get(), P3{0, 0, 0}, 5), 1e-4);
    EXPECT_LT(dist(at(seam.get(), 0), deBoor(circle.get(), 3)), 1e-4);
    EXPECT_LT(dist(at(seam.get(), 1), deBoor(circle.get(), 1)), 1e-4);
}

TEST_F(Editing, RestartingAClosedCurve) {
    Curve circle(Cercle_NURBS(ptr(POINT3D{0, 0, 0}), ptr(POINT3D{5, 0, 0}), PLANE_XY));
    // Has to be read before the call below, which changes the circle in place and with it what the
    // parameter 1.5 refers to.
    const P3 start = deBoor(circle.get(), 1.5);
    Changer_Fermeture_NURBS(circle.get(), 1.5);
    EXPECT_LT(dist(at(circle.get(), 0), start), 1e-4);
    EXPECT_LT(radiusError(circle.get(), P3{0, 0, 0}, 5), 1e-4);
    EXPECT_TRUE(Est_Ferme(circle.get()));
}

TEST_F(Editing, BalancedFamiliesShareDegreeAndKnots) {
    Curve line = makeCurve(1, {{0, 0, 0}, {4, 0, 0}});
    Curve arc(Arc_NURBS(ptr(POINT3D{2, 0, 2}), 0, 0, ptr(POINT3D{4, 0, 2}), ptr(POINT3D{0, 0, 2}), 3.14159265358979,
                        PLANE_XY));
    Curve cubic = makeCurve(3, {{0, 0, 4}, {1, 1, 4}, {2, -1, 4}, {3, 1, 4}, {4, 0, 4}});
    // The array only borrows the three curves. They are compared with the results further down, so
    // balancing must leave their shape as it was.
    NURBS* family[3] = {line.get(), arc.get(), cubic.get()};
    int32_t degree = 0;
    NURBS** balanced = BalanceCurves(family, 3, &degree);
    // The common degree is the highest in the family: 1, 2 and 3 give 3.
    EXPECT_EQ(degree, 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(balanced[k]->degree, 3);
        EXPECT_EQ(
            Egalite_Noeuds(balanced[k]->knots, balanced[k]->knotCount, balanced[0]->knots, balanced[0]->knotCount), 1);
        EXPECT_LT(hausdorffOneWay(balanced[k], family[k], 50), 1e-3);
    }
    // The caller owns the balanced curves and also the array that holds them, so the curves go
    // first and the array last.
    for (int k = 0; k < 3; ++k) Free_NURBS(balanced[k]);
    Free(balanced);
}
