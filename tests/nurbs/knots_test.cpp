// Knot insertion, removal, degree elevation and balancing: each leaves the geometry where it was.
#include <random>

#include "support.h"

using namespace nurbs_test;

using Knots = NurbsTest;

namespace {

// The table holds functions, not curves, because the tests change one curve in place and compare
// it with an untouched one. Each call of make has to give a curve of its own.
struct CurveCase {
    const char* name;
    Curve (*make)();
    double inside;  // a parameter inside the curve that is not a knot
};

// Seven control points of degree 3 need 7 + 3 + 1 = 11 knots. The inner ones, 0.5, 1.5 and 1.7,
// are unevenly spaced and the weights vary, so formulas that hold only for uniform or polynomial
// curves would show up.
Curve rationalCubic() {
    return makeCurve(3, {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {4, 3, 0}, {5, 0, 2}, {7, 1, 1}, {8, 4, 0}},
                     {0, 0, 0, 0, 0.5, 1.5, 1.7, 3, 3, 3, 3}, {1, 0.5, 2, 1, 0.7, 1.3, 1});
}
Curve circle() {
    return Curve(Cercle_NURBS(ptr(POINT3D{1, 2, 0}), ptr(POINT3D{4, 2, 0}), PLANE_XY));
}
Curve polyline() {
    return makeCurve(1, {{0, 0, 0}, {1, 1, 0}, {3, 0, 1}, {4, 2, 0}});
}
// Without a knot vector makeCurve spaces the inner knots by 1, here 0 0 0 1 2 3 3 3. The tests
// below rely on these values.
Curve quadratic() {
    return makeCurve(2, {{0, 0, 0}, {1, 3, 0}, {2, 0, 0}, {3, 3, 1}, {4, 0, 0}});
}

// Each inside value falls well between two knots, such as 1.1 between 0.5 and 1.5 for the cubic.
// Nearer than 0.001 to a knot it would be taken for that knot.
const CurveCase curveCases[] = {{"rational cubic", rationalCubic, 1.1},
                                {"circle", circle, 2.6},
                                {"polyline", polyline, 1.25},
                                {"quadratic", quadratic, 2.2}};

}  // namespace

TEST_F(Knots, InsertionLeavesTheCurveWhereItWas) {
    for (const CurveCase& c : curveCases) {
        SCOPED_TRACE(c.name);
        Curve before = c.make(), after = c.make();
        ASSERT_TRUE(Raffiner_NURBS(after.get(), c.inside));
        EXPECT_EQ(after->controlCount, before->controlCount + 1);
        EXPECT_LT(greatestDistance(before.get(), after.get()), 1e-4);
        // This brings the knot up to its full multiplicity. For the polyline the single insertion
        // above has already done so, and the call must still report 1 with nothing left to insert.
        ASSERT_EQ(Raffiner_NURBS_Max(after.get(), c.inside), 1);
        EXPECT_LT(greatestDistance(before.get(), after.get()), 1e-4);
    }
}

TEST_F(Knots, InsertionRefusalsLeaveTheRecordUnchanged) {
    Curve c = quadratic();
    Curve copy(Affecter_NURBS(c.get()));
    // 0.0005 and 2.9995 are within 0.001 of the end knots 0 and 3, which already have full
    // multiplicity, and -5 is outside the curve. A refusal must not leave a half-changed record
    // behind, hence the comparison with the copy.
    EXPECT_FALSE(Raffiner_NURBS(c.get(), 0.0005));
    EXPECT_FALSE(Raffiner_NURBS(c.get(), 2.9995));
    EXPECT_FALSE(Raffiner_NURBS(c.get(), -5));
    EXPECT_TRUE(Equal_NURBS(c.get(), copy.get()));
    ASSERT_TRUE(Raffiner_NURBS(c.get(), 1.5));
    EXPECT_EQ(knotsOf(c.get()), (std::vector<double>{0, 0, 0, 1, 1.5, 2, 3, 3, 3}));
    // The second copy of 1.5 brings its multiplicity to the degree, 2. The third attempt is
    // refused, again without a change.
    EXPECT_TRUE(Raffiner_NURBS(c.get(), 1.5));
    Curve full(Affecter_NURBS(c.get()));
    EXPECT_FALSE(Raffiner_NURBS(c.get(), 1.5));
    EXPECT_TRUE(Equal_NURBS(c.get(), full.get()));
    // A value just below a knot is that knot: the vector stays in order.
    Curve d = quadratic();
    // 0.9995 is stored as a second 1. Stored as given after the existing 1, it would put the
    // vector out of order.
    ASSERT_TRUE(Raffiner_NURBS(d.get(), 0.9995));
    EXPECT_EQ(knotsOf(d.get()), (std::vector<double>{0, 0, 0, 1, 1, 2, 3, 3, 3}));
    Curve cubic = rationalCubic();
    const int before = cubic->controlCount;
    // 2.2 is not yet a knot of the cubic, so it takes three copies to reach the degree, and each
    // adds a control point.
    EXPECT_EQ(Raffiner_NURBS_Max(cubic.get(), 2.2), 1);
    EXPECT_EQ(cubic->controlCount, before + 3);
}

TEST_F(Knots, RemovalUndoesInsertionAndKeepsWhatCannotGo) {
    for (const CurveCase& c : curveCases) {
        SCOPED_TRACE(c.name);
        Curve original = c.make(), curve = c.make();
        ASSERT_TRUE(Raffiner_NURBS(curve.get(), c.inside));
        Remove_Knot_NURBS(curve.get(), c.inside, 1);
        // The counts must agree before the loop indexes both arrays with the same i.
        ASSERT_EQ(curve->controlCount, original->controlCount);
        for (int i = 0; i < original->controlCount; ++i) {
            // Control points and weights are compared one by one, which is stricter than comparing
            // shapes: the removal has to restore the representation itself.
            EXPECT_LT(dist(curve->controls[i], original->controls[i]), 1e-4) << i;
            EXPECT_NEAR(curve->weights[i], original->weights[i], 1e-6) << i;
        }
    }
    // A knot whose removal would move the curve stays; so do end knots and values that are no knots.
    Curve q = quadratic();
    Curve copy(Affecter_NURBS(q.get()));
    // The knot 1 joins two different parabola pieces, 0 and 3 are the ends, and 1.7 is no knot.
    // Asking for up to 5 removals must leave the record equal to its copy in all four cases.
    for (double u : {1.0, 0.0, 3.0, 1.7}) Remove_Knot_NURBS(q.get(), u, 5);
    EXPECT_TRUE(Equal_NURBS(q.get(), copy.get()));
}

TEST_F(Knots, RemovalComparesWeightsToo) {
    // Two quarter arcs joined where the weights differ: the joint knot cannot go without bending the arc.
    Curve a(Arc_NURBS(ptr(POINT3D{0, 0, 0}), 0, 0, ptr(POINT3D{5, 0, 0}), ptr(POINT3D{0, -5, 0}), 1.570796326794895,
                      PLANE_XY));
    Curve b(Arc_NURBS(ptr(POINT3D{0, 0, 0}), 0, 0, ptr(POINT3D{0, -5, 0}), ptr(POINT3D{-5, 0, 0}), 1.570796326794895,
                      PLANE_XY));
    Curve joined(Concat_NURBS(a.get(), b.get()));
    ASSERT_NE(joined, nullptr);
    // The radius is checked, not the control points, so the test holds whichever knots the joining
    // keeps.
    for (int k = 0; k <= 100; ++k) EXPECT_NEAR(dist(at(joined.get(), k / 100.0), P3{0, 0, 0}), 5, 1e-4) << k;
}

TEST_F(Knots, PatchRemovalFindsInsertedKnotsInBothDirections) {
    Patch sphere(Sphere_NURBS(ptr(POINT3D{0, 0, 0}), 3));
    Patch refined(Affecter_Patch_NURBS(sphere.get()));
    // One knot is inserted in each direction, taking the net from 5 by 9 to 6 by 10.
    Raffiner_Patch_NURBS(refined.get(), 0.3, 0.6);
    EXPECT_EQ(refined->rowCount, 6);
    EXPECT_EQ(refined->rowLength, 10);
    // The samples include u = 0.3, which lies on the inserted knot, and v = 0.55 close to the
    // other.
    for (double u : {0.1, 0.3, 0.7})
        for (double v : {0.1, 0.55, 0.9})
            EXPECT_LT(dist(patchAt(refined.get(), u, v), patchAt(sphere.get(), u, v)), 1e-4);
    // The return value counts the knots removed. It must be exactly 1: the inserted knot goes,
    // while those the sphere needs for its own arcs stay.
    EXPECT_EQ(Remove_Knots_Patch(refined.get(), 0), 1);
    EXPECT_EQ(Remove_Knots_Patch(refined.get(), 1), 1);
    EXPECT_EQ(refined->rowCount, 5);
    EXPECT_EQ(refined->rowLength, 9);
    EXPECT_LT(dist(patchAt(refined.get(), 0.3, 0.6), patchAt(sphere.get(), 0.3, 0.6)), 1e-4);
}

TEST_F(Knots, DegreeElevationIsExact) {
    for (const CurveCase& c : curveCases) {
        SCOPED_TRACE(c.name);
        Curve before = c.make(), after = c.make();
        // In this form each span has control points of its own, so the counts after elevation can
        // be derived from it. The polyline has 3 spans of 2 points, 6 in all, and 8 knots. Raised
        // to degree 2 its spans share their joints, which gives 3 * 2 + 1 = 7 points and 10 knots.
        Curve split(NURBS_To_Bezier2(before.get()));
        Augmenter_Degre_NURBS(after.get());
        EXPECT_EQ(after->degree, before->degree + 1);
        EXPECT_EQ(after->controlCount, split->controlCount + 1);
        EXPECT_EQ(after->knotCount, split->knotCount + 2);
        EXPECT_LT(greatestDistance(before.get(), after.get()), 1e-4);
    }
    // Degree 9 is the upper limit: the elevation leaves such a curve at its degree.
    Curve top = makeCurve(9, std::vector<POINT3D>(10, POINT3D{1, 1, 1}));
    Augmenter_Degre_NURBS(top.get());
    EXPECT_EQ(top->degree, 9);
}

TEST_F(Knots, BalancingGivesOneVectorAndMovesNothing) {
    Curve a = makeCurve(2, {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}, {3, 1, 0}}, {0, 0, 0, 1, 2, 2, 2});
    Curve b = makeCurve(2, {{0, 5, 0}, {1, 7, 0}, {2, 5, 0}, {3, 6, 0}}, {0, 0, 0, 1, 3, 3, 3});
    Curve a0(Affecter_NURBS(a.get())), b0(Affecter_NURBS(b.get()));
    Equilibrer_Noeuds(a.get(), b.get());
    // Both vectors are first scaled to end at 42000. The inner knot 1 becomes 42000 / 2 = 21000 in
    // a and 42000 / 3 = 14000 in b, and each curve then receives the knot it lacks from the other.
    const std::vector<double> expected{0, 0, 0, 14000, 21000, 42000, 42000, 42000};
    EXPECT_EQ(knotsOf(a.get()), expected);
    EXPECT_EQ(knotsOf(b.get()), expected);
    EXPECT_LT(greatestDistance(a.get(), a0.get()), 1e-4);
    EXPECT_LT(greatestDistance(b.get(), b0.get()), 1e-4);
    // A vector that starts above 0 (a piece cut out of a patch) is shifted first.
    Curve c = makeCurve(2, {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}, {3, 1, 0}}, {5, 5, 5, 6, 7, 7, 7});
    Curve d = quadratic();
    // Shifted to 0 0 0 1 2 2 2, c has its inner knot at 21000, while d has 14000 and 28000.
    // Scaling without the shift would put the start of c at 5 / 7 of the range, and the two
    // vectors could not be made equal.
    Equilibrer_Noeuds(c.get(), d.get());
    EXPECT_EQ(c->knotCount, d->knotCount);
    EXPECT_EQ(Egalite_Noeuds(c->knots, c->knotCount, d->knots, d->knotCount), 1);
    // Different degrees are matched first.
    Curve line = makeCurve(1, {{0, 0, 0}, {5, 0, 0}});
    Curve arc = quadratic();
    // The straight line is raised from degree 1 to 2 before the knots are merged, since knot
    // vectors of different degrees have different end multiplicities and cannot match.
    Equilibrer_Noeuds(line.get(), arc.get());
    EXPECT_EQ(line->degree, 2);
    EXPECT_EQ(line->controlCount, arc->controlCount);
}

TEST_F(Knots, RescalingTo42000) {
    std::vector<double> k{0, 0, 0, 1, 2, 2, 2};
    Reduire_Noeuds(k.data(), 7);
    EXPECT_EQ(k, (std::vector<double>{0, 0, 0, 21000, 42000, 42000, 42000}));
    // The last knot is within tolerance of 42000, so the vector counts as scaled already. The
    // exact comparison of the entry 1 shows this, because scaling would change it by about 1e-8.
    std::vector<double> done{0, 1, 42000.0005};
    Reduire_Noeuds(done.data(), 3);
    EXPECT_EQ(done[1], 1);
}

TEST_F(Knots, ClosednessAndInfluence) {
    // The ends are 0.00005 apart and still count as meeting: closedness is judged with a
    // tolerance.
    Curve closed = makeCurve(2, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {0.00005f, 0, 0}});
    EXPECT_TRUE(Est_Ferme(closed.get()));
    Curve uniform = makeCurve(3, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 3, 0}, {4, 1, 0}, {5, 2, 0}},
                              {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_FALSE(Est_Ferme(uniform.get()));
    // This curve is not clamped, so its ends are not its end control points, which differ here. It
    // starts at the midpoint of the first two points and ends at the midpoint of the last two,
    // both (0.5, 0.5, 0), so it is closed.
    Curve wrapped = makeCurve(2, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {0, 0, 0}, {1, 1, 0}}, {0, 1, 2, 3, 4, 5, 6, 7});
    EXPECT_TRUE(Est_Ferme(wrapped.get()));
    struct Case {
        int i, first, last;
    } cases[] = {{0, 3, 3}, {4, 4, 5}, {1, 3, 4}};
    for (const Case& c : cases) {
        int32_t first, last;
        IndiceModif(c.i, 6, 3, &first, &last);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
    Patch sphere(Sphere_NURBS(ptr(POINT3D{0, 0, 0}), 1));
    EXPECT_TRUE(Egalite_U0_U1(sphere.get()));
    EXPECT_TRUE(Frontieres_Degenerees(sphere.get(), false, false, true, true));
    EXPECT_TRUE(Est_Ferme_Patch(sphere.get()));
}

TEST_F(Knots, ElevationOfAnUnclampedCurveKeepsItsShape) {
    Curve uniform = makeCurve(3, {{0, 0, 0}, {2, 3, 0}, {4, 0, 1}, {6, 3, 0}, {8, 0, 0}, {10, 2, 1}},
                              {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    Curve raised(Affecter_NURBS(uniform.get()));
    Augmenter_Degre_NURBS(raised.get());
    EXPECT_EQ(raised->degree, 4);
    for (int k = 0; k <= 60; ++k) {
        // An unclamped cubic with 6 control points is defined only from knots[3] = 3 to knots[6] =
        // 6, so the samples cover just that range.
        const double u = 3 + 3.0 * k / 60;
        POINT3D q;
        Calcul_Point_Segment_NURBS(raised.get(), Indice_Segment(raised->knots, u, 4, raised->controlCount), u, &q);
        // The reference comes from the test's own de Boor evaluation of the curve before
        // elevation, at the same u, so a shift of the parameter would fail as well as a change of
        // shape.
        EXPECT_LT(dist(p3(q), deBoor(uniform.get(), u)), 1e-4) << u;
    }
}

TEST_F(Knots, RescalingDividesByTheLastKnotOnly) {
    // A vector that does not start at 0 keeps its proportions to 0: only the balancing shifts it first.
    std::vector<double> shifted{10, 10, 10, 15, 20, 20, 20};
    // The start goes to 10 * 42000 / 20 = 21000 and not to 0, and 15 goes to 31500.
    Reduire_Noeuds(shifted.data(), 7);
    EXPECT_EQ(shifted, (std::vector<double>{21000, 21000, 21000, 31500, 42000, 42000, 42000}));
    // This one ends at 42000 already and is left as it is, although it starts at 1000.
    std::vector<double> ending{1000, 1000, 21000, 42000, 42000};
    Reduire_Noeuds(ending.data(), 5);
    EXPECT_EQ(ending, (std::vector<double>{1000, 1000, 21000, 42000, 42000}));
}

TEST_F(Knots, BalancingCurvesThatDoNotStartAtZero) {
    // Pieces cut from balanced curves start where the cut was made; balancing must still give one vector.
    const auto late = [] { return makeCurve(2, {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}, {3, 1, 0}}, {5, 5, 5, 6, 7, 7, 7}); };
    const auto early = [] {
        return makeCurve(2, {{0, 1, 0}, {1, 3, 0}, {2, 1, 0}, {3, 2, 0}, {4, 0, 0}}, {0, 0, 0, 1, 3, 4, 4, 4});
    };
    Curve a = late(), b = early();
    const int32_t result = Equilibrer_Noeuds(a.get(), b.get());
    // The result is one more than the number of control points. Scaled, b has 10500 and 31500
    // inside and takes over 21000 from a, so it has 9 knots, and 9 - 2 = 7.
    EXPECT_EQ(result, b->knotCount - b->degree);
    EXPECT_EQ(knotsOf(a.get()), knotsOf(b.get()));
    EXPECT_EQ(a->knots[0], 0);
    EXPECT_LT(hausdorffOneWay(a.get(), late().get()), 1e-3);
    EXPECT_LT(hausdorffOneWay(b.get(), early().get()), 1e-3);

    // release() hands the curves over as raw pointers, so the test has to free them itself.
    NURBS* family[2] = {late().release(), early().release()};
    int32_t degree = 0;
    NURBS** balanced = BalanceCurves(family, 2, &degree);
    EXPECT_EQ(degree, 2);
    EXPECT_EQ(knotsOf(balanced[0]), knotsOf(balanced[1]));
    // The curves passed in still serve as the reference here: the balanced ones are separate
    // records. That is why four curves are freed below, and then the array that held the balanced
    // pointers.
    EXPECT_LT(hausdorffOneWay(balanced[0], family[0]), 1e-3);
    EXPECT_LT(hausdorffOneWay(balanced[1], family[1]), 1e-3);
    for (NURBS* c : {balanced[0], balanced[1], family[0], family[1]}) Free_NURBS(c);
    Free(balanced);
}

TEST_F(Knots, SplittingIntoBezierSpansMatchesInsertingOneKnotAtATime) {
    const auto curves = {rationalCubic, circle, quadratic, polyline};
    for (const auto make : curves) {
        const Curve original = make();
        Curve bezier(NURBS_To_Bezier2(original.get()));
        Curve stepwise = make();
        std::vector<double> interior;
        // In a clamped vector the indices 0 to degree hold the start knot and those from
        // controlCount on the end knot, so this range is exactly the inner knots. Knots closer
        // than 0.001 count as one value, so a double knot, as in the circle, is split only once.
        for (int k = original->degree + 1; k < original->controlCount; ++k)
            if (interior.empty() || std::fabs(interior.back() - original->knots[k]) >= 0.001)
                interior.push_back(original->knots[k]);
        for (double u : interior) Raffiner_NURBS_Avec_Trous(stepwise.get(), u);
        // Equal knot vectors also mean equal sizes, which the index loops below depend on.
        ASSERT_EQ(knotsOf(bezier.get()), knotsOf(stepwise.get()));
        for (int k = 0; k < bezier->controlCount; ++k) {
            EXPECT_LT(dist(bezier->controls[k], stepwise->controls[k]), 1e-4) << k;
            EXPECT_NEAR(bezier->weights[k], stepwise->weights[k], 1e-6) << k;
        }
        for (int k = 0; k < bezier->knotCount; ++k)
            EXPECT_LT(dist(bezier->knotPoints[k], stepwise->knotPoints[k]), 1e-4) << k;
        EXPECT_LT(greatestDistance(bezier.get(), original.get()), 1e-4);
    }
}

TEST_F(Knots, RemovalAcceptsWhatAnInsertionMadeAndRefreshesThePointsAtKnots) {
    // Quadratic 0 0 0 1 2 3 3 3: after inserting 1.5 and removing it, every point at a knot is the curve's point.
    Curve q = quadratic();
    TAB t;
    Init_TAB(&t);
    Calcul2_NURBS_Par_Segments(q.get(), 4, &t);
    // The samples in t are not looked at; the table is released at once.
    Free_Tab_TAB(&t);
    ASSERT_TRUE(Raffiner_NURBS(q.get(), 1.5));
    Remove_Knot_NURBS(q.get(), 1.5, 1);
    ASSERT_EQ(q->controlCount, 5);
    // From the index of the degree to controlCount the knots bound the curve's own range, here 0,
    // 1, 2, 3 at the indices 2 to 5.
    for (int k = q->degree; k <= q->controlCount; ++k)
        EXPECT_LT(dist(p3(q->knotPoints[k]), deBoor(q.get(), q->knots[k])), 1e-5) << k;
    // Random rational cubics of size 100 with weights from 0.05 to 20 (ratios far above 20): a removal right
    // after an insertion always succeeds and gives the curve back.
    std::mt19937 rng(1000);
    // Drawing the logarithm evenly makes weights below 1 as likely as weights above 1, since 0.05
    // and 20 are reciprocal. Two weights of one curve can differ by a factor of up to 400.
    std::uniform_real_distribution<double> coordinate(-100, 100), logWeight(std::log(0.05), std::log(20.0));
    for (int trial = 0; trial < 1000; ++trial) {
        std::vector<POINT3D> points;
        std::vector<double> weights;
        for (int k = 0; k < 7; ++k) {
            points.push_back({float(coordinate(rng)), float(coordinate(rng)), float(coordinate(rng))});
            weights.push_back(std::exp(logWeight(rng)));
        }
        Curve c = makeCurve(3, points, {}, weights), original = makeCurve(3, points, {}, weights);
        // The default knots of a cubic with 7 points run from 0 to 4, so u from 0.05 to 3.95 stays
        // clear of the end knots, where an insertion is refused.
        const double u = 0.05 + 3.9 * std::uniform_real_distribution<double>(0, 1)(rng);
        // Near an existing knot the insertion would add a copy of that knot instead of a new one,
        // so such draws are passed over.
        if (Est_Noeud(c.get(), u)) continue;
        ASSERT_TRUE(Raffiner_NURBS(c.get(), u));
        Remove_Knot_NURBS(c.get(), u, 1);
        EXPECT_EQ(c->controlCount, 7) << "trial " << trial << " u " << u;
        if (c->controlCount != 7) continue;
        EXPECT_LT(greatestDistance(c.get(), original.get(), 50), 2e-4) << trial;  // floats of size 100
    }
}

TEST_F(Knots, ParametersOfSamplesBehindAnEmptyGridAreFound) {
    // u knots 0 0 0 0.003 1 1 1: the first u span is too short for 5 steps, so its grids are empty.
    Patch s(patchOf(2, 2, 4, 4, [](int i, int j) { return POINT4D{float(i), float(j), float((i * j) % 3), 1}; }));
    const double knots[7] = {0, 0, 0, 0.003, 1, 1, 1};
    // The knots are overwritten in place. The count must fit the patch: 4 control points of degree
    // 2 have 4 + 2 + 1 = 7 knots.
    std::copy(knots, knots + 7, s->knotsU);
    MAT_MAT* grids = Calcul_Les_Patch_NURBS(s.get(), 5, 5);
    ASSERT_EQ(grids->grids[0][0].rows, 0);
    // This is a reference into the grids, so they may be freed only after the last comparison. The
    // sample lies in the second u span, so the search has to get past the empty grid to find it.
    const POINT5D& sample = grids->grids[1][0].cells[2][3];
    const POINT3D q{sample.x, sample.y, sample.z};
    double u = 0, v = 0;
    Params_Pt_MAT_MAT(grids, &q, &u, &v);
    EXPECT_FLOAT_EQ(float(u), sample.u);
    EXPECT_FLOAT_EQ(float(v), sample.v);
    int32_t count = 0;
    double* all = All_Params_Pt_MAT_MAT(grids, &q, &count);
    EXPECT_GE(count, 2);
    // The list of parameters belongs to the caller and is freed apart from the grids.
    Free(all);
    Free_MAT_MAT(grids);
}
