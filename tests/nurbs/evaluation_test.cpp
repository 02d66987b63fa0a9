// Basis functions, the span search, evaluation and sampling.
#include <cmath>
#include <limits>
#include <random>

#include "support.h"

using namespace nurbs_test;

using Basis = NurbsTest;
using Evaluation = NurbsTest;
using Length = NurbsTest;
using Sampling = NurbsTest;
using SpanSearch = NurbsTest;

namespace {

// Degree 2 knots for five functions (5 + 2 + 1 = 8 entries). The spans with a length are numbers
// 2, 3 and 4, counted by the index of their left knot.
const double kKnots[] = {0, 0, 0, 1, 2, 3, 3, 3};

// A curve with uneven spans, one of them only 0.2 long, and unequal weights, so that an evaluation
// which mishandles either the knots or the division by the weight shows up.
Curve rationalCubic() {
    return makeCurve(3, {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {4, 3, 0}, {5, 0, 2}, {7, 1, 1}, {8, 4, 0}},
                     {0, 0, 0, 0, 0.5, 1.5, 1.7, 3, 3, 3, 3}, {1, 0.5, 2, 1, 0.7, 1.3, 1});
}

}  // namespace

TEST_F(Basis, ValuesAndDerivativesOfTheQuadraticExample) {
    double N[3];
    BasisFuns(3, 1.5, 2, kKnots, N);
    // At u = 1.5 in span 3 the three results belong to functions 1, 2 and 3. The first is (2 -
    // u)^2 / 2 = 0.25 / 2 = 0.125.
    EXPECT_DOUBLE_EQ(N[0], 0.125);
    EXPECT_DOUBLE_EQ(N[1], 0.75);
    EXPECT_DOUBLE_EQ(N[2], 0.125);
    // The result is a flat table whose rows are always 10 apart, whatever the degree: row 0 holds
    // the values and row k the k-th derivatives. Two rows need 20 entries.
    double D[20];
    DersBasisFuns(3, 1.5, 2, 1, kKnots, D);
    const double expected[2][3] = {{0.125, 0.75, 0.125}, {-0.5, 0, 0.5}};
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(D[10 * k + j], expected[k][j], 1e-12);
    // Starts at 7 so that the check proves the entry was written; at degree 0 the only function is
    // 1.
    double zero[1] = {7};
    BasisFuns(0, 0.3, 0, kKnots, zero);
    EXPECT_EQ(zero[0], 1.0);
}

TEST_F(Basis, SingleFunctionsSumToOneAndCloseAtTheLastKnot) {
    const double values[5] = {0, 0.5, 0.5, 0, 0};
    for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(B(i, 2, 1.0, kKnots), values[i]);
    for (double u : {0.0, 0.3, 1.0, 2.7, 3.0}) {
        double sum = 0;
        for (int i = 0; i < 5; ++i) sum += B(i, 2, u, kKnots);
        EXPECT_NEAR(sum, 1.0, 1e-12) << u;
    }
    EXPECT_EQ(B(0, 2, 0.0, kKnots), 1.0);
    // With spans closed on the left and open on the right, each function would be 0 at the last
    // knot. The last function has to take the value 1 there or the sum check above fails at u = 3.
    EXPECT_EQ(B(4, 2, 3.0, kKnots), 1.0);
    EXPECT_EQ(B(3, 2, 3.0, kKnots), 0.0);
    EXPECT_EQ(B(3, 0, 1.0, kKnots), 1.0);  // right of the common knot
    EXPECT_EQ(B(2, 0, 1.0, kKnots), 0.0);
}

TEST_F(Basis, DerivativesMatchDifferencesOfValues) {
    const double U[] = {0, 0, 0, 0, 0.4, 1.1, 2, 2, 2, 2};
    const double h = 1e-6;
    // Each parameter is at least 0.1 from the nearest knot, so u - h and u + h stay in the span
    // found for u and one index serves all three calls.
    for (double u : {0.1, 0.5, 1.3, 1.9}) {
        const int span = Indice_Segment(U, u, 3, 6);
        double D[40], lo[4], hi[4];
        DersBasisFuns(span, u, 3, 3, U, D);
        BasisFuns(span, u - h, 3, U, lo);
        BasisFuns(span, u + h, 3, U, hi);
        for (int j = 0; j <= 3; ++j) EXPECT_NEAR(D[10 + j], (hi[j] - lo[j]) / (2 * h), 1e-5);
    }
}

TEST_F(SpanSearch, FindsTheSpanAndStaysInRangeForAnyInput) {
    // A parameter just under a knot counts as on it: 0.9995 already gives the span that starts at
    // 1, while 0.998 does not. Values outside the range go to the first or last span, the end 3
    // belongs to span 4, the last with a length, and NaN falls back to the first, so the index can
    // always be used to read the knots.
    struct Case {
        double u;
        int span;
    } cases[] = {{3, 4},
                 {0, 2},
                 {1, 3},
                 {0.9995, 3},
                 {0.998, 2},
                 {2.5, 4},
                 {-0.42, 2},
                 {-1e9, 2},
                 {1e9, 4},
                 {3.0004, 4},
                 {std::numeric_limits<double>::quiet_NaN(), 2},
                 {std::numeric_limits<double>::infinity(), 4}};
    for (const Case& c : cases) EXPECT_EQ(Indice_Segment(kKnots, c.u, 2, 5), c.span) << c.u;
}

TEST_F(Evaluation, AgreesWithDeBoorOnARationalCubic) {
    Curve c = rationalCubic();
    for (int k = 0; k <= 300; ++k) {
        // Steps of 0.01 land on the inner knots 0.5, 1.5 and 1.7 as well as on both ends.
        const double u = 3.0 * k / 300;
        POINT3D q;
        Calcul_Point_Segment_NURBS(c.get(), Indice_Segment(c->knots, u, 3, 7), u, &q);
        EXPECT_LT(dist(p3(q), deBoor(c.get(), u)), 1e-5) << u;
    }
    POINT3D end;
    Calcul_Point_Segment_NURBS(c.get(), 6, 3.0, &end);
    EXPECT_LT(dist(end, c->controls[6]), 1e-6);
}

TEST_F(Evaluation, QuadraticSegmentIsTheBernsteinCombination) {
    Curve c = makeCurve(2, {{0, 0, 0}, {2, 4, 0}, {4, 0, 8}});
    POINT3D q;
    // The Bernstein weights at 0.5 are 1/4, 1/2 and 1/4, so x = 1 + 1, y = 4 / 2 and z = 8 / 4,
    // all 2.
    Calcul_Point_Segment_NURBS(c.get(), 2, 0.5, &q);
    EXPECT_FLOAT_EQ(q.x, 2);
    EXPECT_FLOAT_EQ(q.y, 2);
    EXPECT_FLOAT_EQ(q.z, 2);
    for (int i = 0; i < 3; ++i) c->weights[i] = 0;
    Calcul_Point_Segment_NURBS(c.get(), 2, 0.5, &q);  // undivided: zero, not infinite
    EXPECT_EQ(q.x, 0);
}

TEST_F(Evaluation, ParameterOnAKnotIsEvaluatedInTheFollowingSpan) {
    Curve c = makeCurve(2, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 0, 0}});
    POINT3D a, b;
    // Parameter 1 ends span 2 and starts span 3. Both calls must give exactly the same point,
    // hence the comparison with 0 and no tolerance.
    Calcul_Point_Segment_NURBS(c.get(), 2, 1.0, &a);
    Calcul_Point_Segment_NURBS(c.get(), 3, 1.0, &b);
    EXPECT_EQ(dist(a, b), 0);
}

TEST_F(Evaluation, DerivativesMatchFiniteDifferencesForEqualWeights) {
    Curve c = rationalCubic();
    // Equal weights cancel in the curve itself, so they must cancel in the tangent too: a factor
    // of 2.5 left in it would fail against the differences.
    for (int i = 0; i < 7; ++i) c->weights[i] = 2.5;
    const double h = 1e-4;
    for (double u : {0.2, 0.7, 1.6, 2.4}) {
        const int span = Indice_Segment(c->knots, u, 3, 7);
        POINT3D t;
        Calcul_Tan_Segment_NURBS(c.get(), span, u, &t);
        const P3 lo = deBoor(c.get(), u - h), hi = deBoor(c.get(), u + h);
        const P3 fd{(hi.x - lo.x) / (2 * h), (hi.y - lo.y) / (2 * h), (hi.z - lo.z) / (2 * h)};
        EXPECT_LT(dist(p3(t), fd), 1e-2 * (1 + std::hypot(fd.x, fd.y, fd.z))) << u;
    }
}

TEST_F(Evaluation, PatchDerivativesMatchFiniteDifferences) {
    Patch s(patchOf(3, 2, 5, 4, [](int i, int j) {
        return POINT4D{float(i), float(j), float((i * 7 + j * 3) % 5), 1};
    }));
    const double h = 1e-4, u = 0.3, v = 0.6;
    const int i = Indice_Segment(s->knotsU, u, 3, 5), j = Indice_Segment(s->knotsV, v, 2, 4);
    POINT3D du, dv, duv, none;
    // The number before the output picks the derivative: 2 is along u, 3 along v, 4 the mixed one.
    // For 5 the result is the zero vector.
    Calcul_Tan_Patch_NURBS(s.get(), i, j, u, v, 2, &du);
    Calcul_Tan_Patch_NURBS(s.get(), i, j, u, v, 3, &dv);
    Calcul_Tan_Patch_NURBS(s.get(), i, j, u, v, 4, &duv);
    Calcul_Tan_Patch_NURBS(s.get(), i, j, u, v, 5, &none);
    auto diff = [&](double a, double b, double c, double d) {
        const P3 x = patchAt(s.get(), a, b), y = patchAt(s.get(), c, d);
        return P3{(x.x - y.x) / (2 * h), (x.y - y.y) / (2 * h), (x.z - y.z) / (2 * h)};
    };
    EXPECT_LT(dist(p3(du), diff(u + h, v, u - h, v)), 1e-2);
    EXPECT_LT(dist(p3(dv), diff(u, v + h, u, v - h)), 1e-2);
    // The mixed derivative by a wider difference: float samples do not stand a second difference of 1e-4.
    const double k = 1e-2;
    const P3 a = diff(u + k, v + k, u - k, v + k), b = diff(u + k, v - k, u - k, v - k);
    // diff divides by 2h although these points are 2k apart, so h / k corrects that first step and
    // 1 / (2k) completes the second: 0.01 / 0.02 = 0.5.
    const double scale = (h / k) / (2 * k);
    EXPECT_LT(dist(p3(duv), P3{(a.x - b.x) * scale, (a.y - b.y) * scale, (a.z - b.z) * scale}), 0.05);
    EXPECT_EQ(dist(none, POINT3D{0, 0, 0}), 0);
}

TEST_F(Sampling, CurveSamplesPerSpanAndPointsAtKnots) {
    Curve c = makeCurve(2, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 0, 0}});
    TAB t;
    Init_TAB(&t);
    Calcul2_NURBS_Par_Segments(c.get(), 5, &t);
    // Three spans of 5 samples plus the closing end point make 16. A span does not include its own
    // end, which is the first sample of the next one.
    ASSERT_EQ(t.count, 16);
    EXPECT_EQ(t.samples[0].t, 0);
    EXPECT_EQ(t.samples[15].t, 3);
    for (int k = 2; k <= 5; ++k) {
        POINT3D q;
        // Sampling also fills knotPoints for the knots from the degree to the control count, here
        // 2 to 5; each must agree with the point computed directly.
        Calcul_Point_Noeud(c.get(), k, &q);
        EXPECT_LT(dist(c->knotPoints[k], q), 1e-6) << k;
    }
    // Sample 5 is the first of the second span, which starts at knot 3, where t = 1.
    EXPECT_LT(dist(p3(c->knotPoints[3]), P3{t.samples[5].x, t.samples[5].y, t.samples[5].z}), 1e-6);
    Calcul2_NURBS_Par_Segments(c.get(), -4, &t);  // counts below 1 count as 1
    // The same TAB is used again and its old 16 samples are replaced: 3 spans of one sample plus
    // the end.
    EXPECT_EQ(t.count, 4);
    Free_Tab_TAB(&t);
}

TEST_F(Sampling, ShortAndEmptySpans) {
    Curve c = makeCurve(1, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 0, 0.0025, 1, 1});
    TAB* first = Calcul_Segment_NURBS(c.get(), 1, 5);
    // Five samples on a span of 0.0025 would be 0.0005 apart. The step is held at 0.001 instead,
    // which leaves two samples.
    ASSERT_EQ(first->count, 2);
    EXPECT_FLOAT_EQ(first->samples[1].t, 0.001f);
    Free_TAB(first);
    Curve d = makeCurve(1, {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 0, 1, 1, 2, 2});
    TAB* none = Calcul_Segment_NURBS(d.get(), 2, 5);
    // An empty span gives a table with no samples, not null, and it still has to be freed.
    EXPECT_EQ(none->count, 0);
    Free_TAB(none);
    // An empty last span still ends the curve with its end point.
    Curve e = makeCurve(1, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 0, 1, 1, 1});
    TAB* all = Calcul_NURBS_Par_Segments(e.get(), 4);
    // Four samples from span 0 to 1, none from the empty one, and the end point.
    ASSERT_EQ(all->count, 5);
    EXPECT_EQ(all->samples[4].t, 1);
    Free_TAB(all);
}

TEST_F(Sampling, WholePatchAndSpanPairs) {
    const auto flat = [](int i, int j) { return POINT4D{float(i), float(j), 0, 1}; };
    Patch s(patchOf(3, 3, 4, 4, flat));
    MAT m;
    Calcul_Whole_Patch_NURBS(&m, s.get(), 5, 5);
    ASSERT_EQ(m.rows, 6);
    EXPECT_EQ(m.columns, 6);
    EXPECT_EQ(m.cells[0][0].u, 0);
    EXPECT_EQ(m.cells[0][0].v, 0);
    EXPECT_EQ(m.cells[5][5].u, 1);
    EXPECT_EQ(m.cells[5][5].v, 1);
    EXPECT_NEAR(m.cells[0][5].x, 3, 1e-6);  // a row advances in u
    // The cells are released before m is filled again; m was handed over without being
    // initialised, so the call cannot be counted on to free what it held.
    Free_Matrice_MAT(&m);
    Calcul_Whole_Patch_NURBS(&m, s.get(), 0, -3);
    EXPECT_EQ(m.rows, 2);
    Free_Matrice_MAT(&m);
    Patch big(patchOf(3, 3, 6, 6, flat));
    MAT inner;
    Calcul_Patch_NURBS(&inner, big.get(), 3, 3, 4, 5);
    // Rows follow the v count and columns the u count. A single inner span pair has no closing row
    // or column, so 4 by 5 samples stay 5 rows of 4.
    EXPECT_EQ(inner.rows, 5);
    EXPECT_EQ(inner.columns, 4);
    Free_Matrice_MAT(&inner);
    MAT_MAT* grids = Calcul_Les_Patch_NURBS(big.get(), 4, 5);
    EXPECT_EQ(grids->rows, 3);
    EXPECT_EQ(grids->columns, 3);
    // The last grid in both directions closes the patch and therefore has one more row and one
    // more column than the inner ones.
    EXPECT_EQ(grids->grids[2][2].rows, 6);
    EXPECT_EQ(grids->grids[2][2].columns, 5);
    Free_MAT_MAT(grids);
}

TEST_F(Length, StraightLineAndClosedCurves) {
    Curve line = makeCurve(1, {{0, 0, 0}, {10, 0, 0}});
    EXPECT_NEAR(CurveLength(line.get(), 0.01), 10, 1e-5);
    // A closed one-span cubic: its first polyline has no length, yet the curve has one.
    Curve loop = makeCurve(3, {{0, 0, 0}, {10, 10, 0}, {-10, 10, 0}, {0, 0, 0}});
    const double measured = CurveLength(loop.get(), 0.001);
    // The reference is a sum of 20000 chords. Chords never exceed the arc they span, so it
    // approaches the length from below.
    double fine = 0;
    P3 prev = deBoor(loop.get(), 0);
    for (int k = 1; k <= 20000; ++k) {
        const P3 q = deBoor(loop.get(), k / 20000.0);
        fine += dist(prev, q);
        prev = q;
    }
    EXPECT_NEAR(measured, fine, 0.05);
}

TEST_F(Length, ArcLengthPlacementStopsOnUnreachableLengths) {
    Curve line = makeCurve(1, {{0, 0, 0}, {10, 0, 0}});
    // Distances from one point to the next, not from the start: on a line of length 10 they lead
    // to 0.25 and then (2.5 + 4) / 10 = 0.65. The count of 4 in the call includes the start point,
    // and the result is read up to index 4.
    const double lengths[3] = {2.5, 4, 50};
    double* params = ArcLengthCurvePts(line.get(), lengths, 4, 0.001);
    EXPECT_EQ(params[0], 0);
    EXPECT_NEAR(params[1], 0.25, 1e-3);
    EXPECT_NEAR(params[2], 0.65, 1e-3);
    EXPECT_EQ(params[3], 1);  // 50 cannot be reached: the walk stops at the end
    EXPECT_EQ(params[4], 1);
    Free(params);
    // A tolerance of 0 can never be met by refining, yet the call must end and still place the
    // point well.
    double* zeroTolerance = ArcLengthCurvePts(line.get(), lengths, 2, 0);
    EXPECT_NEAR(zeroTolerance[1], 0.25, 1e-3);
    Free(zeroTolerance);
}

TEST_F(Evaluation, VeryShortSpansStillSumToOne) {
    // 2000 spans on [0, 1]: every span is shorter than the basis guard.
    std::vector<POINT3D> points;
    for (int k = 0; k < 2003; ++k) points.push_back({float(k), float(std::sin(0.01 * k)), 0});
    Curve c(Creer_NURBS(3, points.data(), 2003));
    // Creer_NURBS gives 2003 cubic points 2000 spans with knots 0 to 2000; dividing them in place
    // makes each span 0.0005 long.
    for (int k = 0; k < c->knotCount; ++k) c->knots[k] /= 2000;
    for (double u : {0.0001, 0.2503, 0.77777, 0.9999}) {
        POINT3D q;
        Calcul_Point_Segment_NURBS(c.get(), Indice_Segment(c->knots, u, 3, 2003), u, &q);
        EXPECT_LT(dist(p3(q), deBoor(c.get(), u)), 1e-3) << u;
    }
}

TEST_F(Length, PlacementLeavesThePointsAtKnotsAlone) {
    Curve c = makeCurve(2, {{0, 0, 0}, {2, 3, 0}, {4, 0, 0}, {6, 3, 0}, {8, 0, 0}});
    TAB t;
    Init_TAB(&t);
    // Run only to fill the points at the knots; the samples themselves are dropped at once.
    Calcul2_NURBS_Par_Segments(c.get(), 4, &t);
    Free_Tab_TAB(&t);
    // The copy serves as a snapshot of those points. Placement samples the curve on its way and
    // must not leave its own results in knotPoints.
    Curve before(Affecter_NURBS(c.get()));
    const double lengths[3] = {1.5, 2.5, 3};
    double* params = ArcLengthCurvePts(c.get(), lengths, 4, 0.001);
    Free(params);
    for (int k = c->degree; k <= c->controlCount; ++k) EXPECT_EQ(dist(c->knotPoints[k], before->knotPoints[k]), 0) << k;
}

TEST_F(Evaluation, AFailedAllocationRaisesAndLeavesNothing) {
    Curve c = makeCurve(3, {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {4, 3, 0}, {5, 0, 2}, {7, 1, 1}, {8, 4, 0}});
    std::vector<POINT3D> data;
    for (int k = 0; k < 50; ++k) data.push_back({float(k), float(k % 7), 0});
    // Each round makes a later allocation fail, so the raise comes at a different depth of the
    // same work. Since every round has to raise, the body must make at least six allocations.
    for (int n = 1; n <= 6; ++n) {
        failAllocation(n);
        const dvxtest::Outcome outcome = run([&] {
            NURBS* copy = Affecter_NURBS(c.get());
            Raffiner_NURBS(copy, 1.5);
            Augmenter_Degre_NURBS(copy);
            NURBS* fit = New_NURBS(3);
            Interpoler_NURBS(fit, data.data(), 3, 50, nullptr, true);
            // Not reached when an earlier call raises, so whatever was allocated up to then cannot
            // depend on these two lines for its release.
            Free_NURBS(fit);
            Free_NURBS(copy);
        });
        // Comes before the check so that no allocation after the body is made to fail.
        stopFailing();
        EXPECT_TRUE(outcome.raised) << n;
    }
    // After the raises everything works again.
    NURBS* fit = New_NURBS(3);
    Interpoler_NURBS(fit, data.data(), 3, 50, nullptr, false);
    EXPECT_EQ(fit->controlCount, 50);
    Free_NURBS(fit);
    // Takes no curve: it releases what interpolation keeps outside the curves between calls.
    Free_Interpol_NURBS();
}

TEST_F(Evaluation, AnEmptyLastSpanEndsTheCurveWhereTheLastFullSpanEnds) {
    // Knots 0 0 0 0 1 1 1 2 2 on five points (the Bezier spans of five points): the last span is empty and the
    // curve ends at the fourth point.
    Curve c = makeCurve(3, {{0, 0, 0}, {1, 2, 0}, {2, 2, 0}, {3, 0, 0}, {9, 9, 9}}, {0, 0, 0, 0, 1, 1, 1, 2, 2});
    POINT3D end;
    Calcul_Point_Segment_NURBS(c.get(), 4, 1.0, &end);
    EXPECT_LT(dist(end, POINT3D{3, 0, 0}), 1e-5);
    TAB t;
    Init_TAB(&t);
    Calcul2_NURBS_Par_Segments(c.get(), 5, &t);
    // Five samples from the full span, none from the empty one, and the end point.
    ASSERT_EQ(t.count, 6);
    EXPECT_LT(dist(POINT3D{t.samples[5].x, t.samples[5].y, t.samples[5].z}, POINT3D{3, 0, 0}), 1e-5);
    Free_Tab_TAB(&t);
}

namespace {

/// Length of a curve computed apart from the library: polylines of de Boor points with N and 2N steps per span,
/// extrapolated (the chord error falls as the square of the step).
double extrapolatedLength(const NURBS* c, int steps) {
    auto polyline = [&](int N) {
        double total = 0;
        for (int i = c->degree; i < c->controlCount; ++i) {
            const double a = c->knots[i], b = c->knots[i + 1];
            // Empty spans add no length and would give deBoor no interval to work in.
            if (!(b > a)) continue;
            P3 previous = deBoor(c, a);
            for (int k = 1; k <= N; ++k) {
                const double u = k == N ? b : a + (b - a) * k / N;
                // The end of a span is the start of the next: evaluated just inside the span.
                const P3 q = deBoor(c, k == N ? std::nextafter(b, a) : u);
                total += dist(previous, q);
                previous = q;
            }
        }
        return total;
    };
    const double coarse = polyline(steps), fine = polyline(2 * steps);
    // Doubling the steps cuts the error to a quarter, so the difference of the two sums is three
    // times the error left in the finer one. With 9.96 and 9.99 the result is 9.99 + 0.03 / 3 =
    // 10.
    return fine + (fine - coarse) / 3;
}

}  // namespace

TEST_F(Length, MeetsItsToleranceOnCirclesAndRationalCurves) {
    Curve circle(Cercle_NURBS(ptr(POINT3D{0, 0, 0}), ptr(POINT3D{10, 0, 0}), PLANE_XY));
    // The allowed error never goes below 1e-9, which leaves room for rounding in a sum near 62.8.
    for (double tolerance : {1e-2, 1e-4, 1e-6, 1e-8})
        EXPECT_NEAR(CurveLength(circle.get(), tolerance), 20 * M_PI, std::max(tolerance, 1e-9)) << tolerance;
    // The fixed seed repeats the same curves on each run with one standard library; the
    // distributions may turn the same seed into other numbers in another.
    std::mt19937 rng(3141);
    // Weights are drawn evenly on a log scale between 0.1 and 10, so values below 1 are as likely
    // as values above it.
    std::uniform_real_distribution<double> coordinate(-10, 10), logWeight(std::log(0.1), std::log(10.0));
    for (int trial = 0; trial < 20; ++trial) {
        // Degrees run from 1 to 5 and point counts from a single span up to seven: trial 6 has p =
        // 2 and n = 9. As 5 and 7 share no factor, the 20 trials are 20 different pairs.
        const int p = 1 + trial % 5, n = p + 1 + trial % 7;
        std::vector<POINT3D> points;
        std::vector<double> weights;
        for (int k = 0; k < n; ++k) {
            points.push_back({float(coordinate(rng)), float(coordinate(rng)), float(coordinate(rng))});
            weights.push_back(std::exp(logWeight(rng)));
        }
        Curve c = makeCurve(p, points, {}, weights);
        const double truth = extrapolatedLength(c.get(), 4000);
        for (double tolerance : {1e-3, 1e-6}) EXPECT_NEAR(CurveLength(c.get(), tolerance), truth, tolerance) << trial;
    }
}
