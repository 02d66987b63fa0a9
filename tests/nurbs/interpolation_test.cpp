// Interpolation passes through its data.
#include <array>
#include <cmath>
#include <limits>

#include "support.h"

using namespace nurbs_test;

using Interpolation = NurbsTest;

namespace {

// Consecutive points lie one angle step of 0.3 and one rise of 0.5 apart, so all chords have the
// same length up to float rounding. The centripetal parameters of this data are therefore
// practically uniform, k / (n - 1).
std::vector<POINT3D> helix(int n) {
    std::vector<POINT3D> points;
    for (int k = 0; k < n; ++k) {
        const double t = 0.3 * k;
        points.push_back({float(10 * std::cos(t)), float(10 * std::sin(t)), float(0.5 * k)});
    }
    return points;
}

/// Centripetal parameters by their definition: cumulative square roots of the chord lengths, on [0, 1].
std::vector<double> centripetal(const std::vector<POINT3D>& q) {
    // The data needs at least two points, not all coincident: an empty vector has no back(), and a
    // total of 0 would make every parameter NaN. Chords of length 1 and 4 give roots 1 and 2,
    // hence the parameters 0, 1/3, 1.
    std::vector<double> u(q.size(), 0.0);
    for (size_t k = 1; k < q.size(); ++k) u[k] = u[k - 1] + std::sqrt(dist(q[k], q[k - 1]));
    // u.back() is read afresh in each pass. It holds the full total until the last pass, which
    // divides it by itself and leaves exactly 1. Walking the vector in the other direction would
    // turn the total into 1 first and leave the rest unscaled.
    for (double& x : u) x /= u.back();
    return u;
}

/// Largest distance between each data point and the curve at the data point's parameter.
double worstAtParameters(const NURBS* c, const std::vector<POINT3D>& data) {
    // The parameters are computed here from the data and not read out of the curve. A small result
    // thus shows two things at once: the curve meets the points, and it does so at centripetal
    // parameters.
    const std::vector<double> u = centripetal(data);
    double worst = 0;
    for (size_t k = 0; k < data.size(); ++k) worst = std::max(worst, dist(at(c, u[k]), p3(data[k])));
    return worst;
}

/// Chord-length parameters of a lattice along one direction, averaged over the lines across.
std::vector<double> chordParameters(const std::vector<std::vector<POINT3D>>& g, bool alongRows) {
    // The lattice must be rectangular and not empty, since the length of row 0 stands for all
    // rows. Along the rows, n counts the points of one row and the lines are the rows; otherwise
    // the two swap.
    const size_t n = alongRows ? g[0].size() : g.size(), lines = alongRows ? g.size() : g[0].size();
    std::vector<double> u(n, 0.0);
    for (size_t l = 0; l < lines; ++l) {
        std::vector<double> run(n, 0.0);
        for (size_t k = 1; k < n; ++k)
            run[k] = run[k - 1] + (alongRows ? dist(g[l][k], g[l][k - 1]) : dist(g[k][l], g[k - 1][l]));
        // Each line is scaled to [0, 1] by its own length before averaging, so a long line weighs
        // no more than a short one. Runs 0, 1, 2 and 0, 1, 4 become 0, 0.5, 1 and 0, 0.25, 1,
        // which average to 0, 0.375, 1. A line of length 0 would bring in NaN, so no collapsed
        // lattice may be passed.
        for (size_t k = 0; k < n; ++k) u[k] += run[k] / run.back() / lines;
    }
    return u;
}

}  // namespace

TEST_F(Interpolation, CurvesPassThroughTheirPoints) {
    // Degree 1 is the polyline case, where the curve runs straight between its points; the higher
    // degrees have to solve for their control points.
    for (int degree : {1, 2, 3, 5}) {
        SCOPED_TRACE(degree);
        const std::vector<POINT3D> data = helix(40);
        Curve c(New_NURBS(degree));
        Interpoler_NURBS(c.get(), data.data(), degree, 40, nullptr, false);
        // Without slopes there is one control point per data point, and the first and last of them
        // are the end points of the data themselves.
        EXPECT_EQ(c->controlCount, 40);
        EXPECT_LT(dist(c->controls[0], data[0]), 1e-4);
        EXPECT_LT(dist(c->controls[39], data[39]), 1e-4);
        EXPECT_LT(worstAtParameters(c.get(), data), 2e-3);
        for (int k = 1; k < c->knotCount; ++k) EXPECT_LE(c->knots[k - 1], c->knots[k]);
    }
}

TEST_F(Interpolation, SlopesAreMetAndTheCurveStaysNearTheData) {
    const std::vector<POINT3D> data = helix(10);
    std::vector<POINT3D> slopes;
    for (int k = 0; k < 10; ++k) {
        const double t = 0.3 * k;
        // This is the derivative of the helix per index step: 10 * 0.3 = 3 around the axis and 0.5
        // along it.
        slopes.push_back({float(-3 * std::sin(t)), float(3 * std::cos(t)), 0.5f});
    }
    for (int degree : {2, 3, 4}) {
        SCOPED_TRACE(degree);
        Curve c(New_NURBS(degree));
        Interpoler_NURBS(c.get(), data.data(), degree, 10, slopes.data(), false);
        // Each point brings two conditions, its position and its slope, so 10 points need 20
        // control points.
        EXPECT_EQ(c->controlCount, 20);
        EXPECT_LT(worstAtParameters(c.get(), data), 2e-3);
        double far = 0;
        // The second argument is the curve point's own foot on the z axis, so the distance
        // measured is the radius of the curve there. Checking 201 samples catches loops between
        // the data points, which the check at the parameters cannot see.
        for (int k = 0; k <= 200; ++k)
            far = std::max(far, dist(at(c.get(), k / 200.0), P3{0, 0, at(c.get(), k / 200.0).z}));
        EXPECT_LT(far, 12);  // no swing far off the helix of radius 10
    }
    Curve line(New_NURBS(1));
    Interpoler_NURBS(line.get(), data.data(), 1, 10, slopes.data(), false);
    EXPECT_EQ(line->controlCount, 10);  // a polyline ignores the slopes
}

TEST_F(Interpolation, RepeatedPointsAndTooHighDegrees) {
    // The first two points coincide, so the first chord has length 0. The knots must still come
    // out in nondecreasing order.
    const std::vector<POINT3D> data{{0, 0, 0}, {0, 0, 0}, {0.25, 0, 0}, {0.5, 0, 0}};
    Curve c(New_NURBS(2));
    Interpoler_NURBS(c.get(), data.data(), 2, 4, nullptr, false);
    for (int k = 1; k < c->knotCount; ++k) EXPECT_LE(c->knots[k - 1], c->knots[k]);
    Curve d(New_NURBS(3));
    // The points double as slopes here, so the first two slopes are zero vectors on top of the
    // zero chord. The count is again two control points per point, 2 * 4 = 8.
    Interpoler_NURBS(d.get(), data.data(), 3, 4, data.data(), false);  // derivative mode must not hang
    EXPECT_EQ(d->controlCount, 8);
    // Two points determine no more than a straight line, so the requested degree 3 is lowered to 1
    // and the curve record reports the lowered degree.
    const std::vector<POINT3D> two{{0, 0, 0}, {1, 2, 3}};
    Curve e(New_NURBS(3));
    Interpoler_NURBS(e.get(), two.data(), 3, 2, nullptr, false);
    EXPECT_EQ(e->degree, 1);
    EXPECT_LT(dist(at(e.get(), 1), P3{1, 2, 3}), 1e-5);
    Curve f(New_NURBS(3));
    // The count passed is 1 although the array holds two points. A single point gives no curve,
    // which shows as a control count of 0.
    Interpoler_NURBS(f.get(), two.data(), 3, 1, nullptr, false);
    EXPECT_EQ(f->controlCount, 0);
}

TEST_F(Interpolation, RefinementInsertsEachParameterOnceMore) {
    const std::vector<POINT3D> data = helix(8);
    Curve plain(New_NURBS(3)), refined(New_NURBS(3));
    Interpoler_NURBS(plain.get(), data.data(), 3, 8, nullptr, false);
    // The last argument asks for refinement. With 8 points there are 8 - 2 = 6 inner parameters,
    // and each inserted knot adds one control point without moving the curve.
    Interpoler_NURBS(refined.get(), data.data(), 3, 8, nullptr, true);
    EXPECT_EQ(refined->controlCount, plain->controlCount + 6);  // the two end parameters are end knots
    EXPECT_LT(greatestDistance(plain.get(), refined.get()), 1e-3);
}

TEST_F(Interpolation, LatticesPassThroughTheirPoints) {
    const int r = 6, s = 7;
    std::vector<std::vector<POINT3D>> grid(r, std::vector<POINT3D>(s));
    for (int i = 0; i < r; ++i)
        for (int j = 0; j < s; ++j) grid[i][j] = {float(i), float(j * 1.5), float(std::sin(i) * std::cos(j))};
    std::vector<POINT3D*> rows;
    // The row pointers refer into grid, so grid must neither be resized nor destroyed while rows
    // is in use.
    for (auto& row : grid) rows.push_back(row.data());
    Patch p(Interpolate_Lattice(rows.data(), r, s, 3, 3, nullptr));
    ASSERT_NE(p, nullptr);
    // The index i of a row runs with u and the index j within a row with v. Hence u comes from the
    // chords down the columns (false) and v from the chords along the rows (true).
    const std::vector<double> u = chordParameters(grid, false), v = chordParameters(grid, true);
    for (int i = 0; i < r; ++i)
        for (int j = 0; j < s; ++j)
            EXPECT_LT(dist(patchAt(p.get(), u[i], v[j]), p3(grid[i][j])), 1e-4) << i << " " << j;
    // The smallest lattice: two rows of two points, one corner lifted. In each direction the
    // result has 3 control points, not 2, because a knot is placed at 0.5: 3 + 1 + 1 = 5 knots.
    POINT3D a[2] = {{0, 0, 0}, {2, 0, 0}}, b[2] = {{0, 2, 0}, {2, 2, 2}};
    POINT3D* two[2] = {a, b};
    Patch q(Interpolate_Lattice(two, 2, 2, 1, 1, nullptr));
    EXPECT_EQ(q->rowCount, 3);
    EXPECT_EQ(q->rowLength, 3);
    EXPECT_EQ(std::vector<double>(q->knotsU, q->knotsU + 5), (std::vector<double>{0, 0, 0.5, 1, 1}));
    // A single row spans no surface, so the result is null and not a degenerate patch.
    EXPECT_EQ(Interpolate_Lattice(two, 1, 2, 1, 1, nullptr), nullptr);
}

TEST_F(Interpolation, LatticeWithACollapsedRowHasNoNaN) {
    const int r = 4, s = 5;
    std::vector<std::vector<POINT3D>> grid(r, std::vector<POINT3D>(s));
    for (int i = 0; i < r; ++i)
        for (int j = 0; j < s; ++j) {
            // Row 0 has radius 0 and height 0, so its five points all coincide at the origin, like
            // the pole of a cone. Its chord total is 0, and dividing by it would carry NaN into
            // the averaged v parameters and on into the knots.
            const double radius = i == 0 ? 0 : i;
            grid[i][j] = {float(radius * std::cos(j)), float(radius * std::sin(j)), float(i)};
        }
    std::vector<POINT3D*> rows;
    for (auto& row : grid) rows.push_back(row.data());
    Patch p(Interpolate_Lattice(rows.data(), r, s, 2, 2, nullptr));
    for (int k = 0; k < p->knotCountV; ++k) EXPECT_TRUE(std::isfinite(p->knotsV[k]));
    // Finite knots alone do not show that the control points are finite, so a point inside the
    // patch is evaluated as well.
    EXPECT_TRUE(std::isfinite(patchAt(p.get(), 0.5, 0.5).x));
}

TEST_F(Interpolation, BicubicLinesByC2Splines) {
    const int lines = 4, a = 5;
    std::vector<std::vector<POINT4D>> data(lines, std::vector<POINT4D>(a));
    for (int l = 0; l < lines; ++l)
        for (int k = 0; k < a; ++k) data[l][k] = {float(k), float(l), float((k * k) % 3), 1};
    std::vector<POINT4D*> rows;
    for (auto& row : data) rows.push_back(row.data());
    // Four lines with eight knots make a single cubic span across the lines: 4 + 3 + 1 = 8.
    const double knotsU[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    Patch p(Interpol_Lines_NURBS(rows.data(), lines, a, knotsU));
    ASSERT_NE(p, nullptr);
    // A cubic C2 spline with a knot at each of its a data points has a + 2 control points; the two
    // beyond the data are settled by conditions at the ends.
    EXPECT_EQ(p->rowLength, a + 2);
    // Line l is row l of the net; its spline passes through the data at the integer parameters.
    for (int l = 0; l < lines; ++l) {
        Curve row(Colonne_Patch(p.get(), l));
        for (int k = 0; k < a; ++k) {
            POINT3D q;
            // The row is evaluated at the parameter k itself, not at a fraction of [0, 1], because
            // these splines have their knots at 0, 1, ... a - 1. The span index has to be looked
            // up first, as the evaluation takes it as an argument.
            Calcul_Point_Segment_NURBS(row.get(), Indice_Segment(row->knots, k, 3, row->controlCount), k, &q);
            EXPECT_LT(dist(q, POINT3D{data[l][k].x, data[l][k].y, data[l][k].z}), 1e-4) << l << " " << k;
        }
    }
    // Two points per line: the inner control points at the thirds of the chord.
    std::vector<POINT4D> shortA{{0, 0, 0, 1}, {3, 0, 0, 1}}, shortB{{0, 1, 0, 1}, {3, 1, 0, 1}};
    POINT4D* two[2] = {shortA.data(), shortB.data()};
    Patch q(Interpol_Lines_NURBS(two, 2, 2, knotsU));
    EXPECT_NEAR(q->controls[0][1].x, 1, 1e-6);
    EXPECT_NEAR(q->controls[0][2].x, 2, 1e-6);
}

TEST_F(Interpolation, LinesOfChosenDegree) {
    // The end weights differ, 1 and 2, so the lines are rational and the weights have to be
    // carried through the change of degree.
    std::vector<POINT4D> a{{0, 0, 0, 1}, {4, 0, 0, 2}}, b{{0, 1, 0, 1}, {4, 1, 0, 2}};
    POINT4D* two[2] = {a.data(), b.data()};
    const double knotsU[4] = {0, 0, 1, 1};
    for (int pv : {2, 3}) {
        Patch p(Interpol_Lines_NURBS_Degree(two, 2, 2, knotsU, 1, pv, nullptr, nullptr, 0));
        ASSERT_NE(p, nullptr);
        // Two points give one straight segment. Written in degree pv it is a single span with pv +
        // 1 control points, and all of them must stay on the segment for it to remain straight.
        EXPECT_EQ(p->rowLength, pv + 1);
        for (int j = 0; j <= pv; ++j) EXPECT_NEAR(p->controls[0][j].y, 0, 1e-6);  // on the segment
        EXPECT_NEAR(p->weights[0][pv], 2, 1e-5);
        for (double v : {0.2, 0.5, 0.9}) EXPECT_NEAR(patchAt(p.get(), 0, v).y, 0, 1e-5);
    }
    // Three sections of degree 3 across: the third is not dropped.
    std::vector<POINT4D> l0{{0, 0, 0, 1}, {0, 1, 1, 1}, {0, 0, 2, 1}}, l1{{1, 0, 0, 1}, {1, 1, 1, 1}, {1, 0, 2, 1}};
    POINT4D* three[2] = {l0.data(), l1.data()};
    Patch s(Interpol_Lines_NURBS_Degree(three, 2, 3, knotsU, 1, 3, nullptr, nullptr, 0));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->degreeV, 2);
    EXPECT_LT(dist(patchAt(s.get(), 0, 1), P3{0, 0, 2}), 1e-5);
    // One point per line is too little for a curve along the line, and the result is null.
    EXPECT_EQ(Interpol_Lines_NURBS_Degree(three, 2, 1, knotsU, 1, 3, nullptr, nullptr, 0), nullptr);
}

TEST_F(Interpolation, TheScratchMatrixIsReleasedOnRequest) {
    const std::vector<POINT3D> data = helix(5);
    Curve c(New_NURBS(3));
    Interpoler_NURBS(c.get(), data.data(), 3, 5, nullptr, false);
    // The matrix is kept between calls, so releasing it must leave the module able to build it
    // again. The second interpolation of the same data has to give an equal curve.
    EXPECT_EQ(Free_Interpol_NURBS(), 0);
    Curve d(New_NURBS(3));
    Interpoler_NURBS(d.get(), data.data(), 3, 5, nullptr, false);
    EXPECT_TRUE(Equal_NURBS(c.get(), d.get()));
    Free_Interpol_NURBS();
}

TEST_F(Interpolation, LatticeAndLinesMeetGivenEndTangents) {
    const int r = 4, s = 5;
    std::vector<std::vector<POINT3D>> grid(r, std::vector<POINT3D>(s));
    // The vector gets its full size before any pointer is taken; growing it later would leave the
    // entries of tangents dangling.
    std::vector<std::array<POINT3D, 2>> ends(r);
    std::vector<POINT3D*> tangents, rows;
    for (int i = 0; i < r; ++i) {
        for (int j = 0; j < s; ++j) grid[i][j] = {float(i), float(j), float(0.3 * i * j)};
        // The rows advance by 4 in y while v goes from 0 to 1, so a tangent with 4 in y fits their
        // pace. The z parts +1 and -1 differ, which tells the start tangent from the end tangent.
        ends[i] = {POINT3D{0, 4, 1}, POINT3D{0, 4, -1}};
    }
    for (int i = 0; i < r; ++i) rows.push_back(grid[i].data()), tangents.push_back(ends[i].data());
    Patch p(Interpolate_Lattice(rows.data(), r, s, 3, 3, tangents.data()));
    ASSERT_NE(p, nullptr);
    // Each of the two end tangents is one more condition per row, and so one more control point.
    EXPECT_EQ(p->rowLength, s + 2);
    const std::vector<double> u = chordParameters(grid, false), v = chordParameters(grid, true);
    for (int i = 0; i < r; ++i) {
        for (int j = 0; j < s; ++j) EXPECT_LT(dist(patchAt(p.get(), u[i], v[j]), p3(grid[i][j])), 1e-4);
        for (int end = 0; end < 2; ++end) {
            POINT3D d;
            const double at = end ? 1.0 : 0.0;
            Calcul_Tan_Patch_NURBS(p.get(), Indice_Segment(p->knotsU, u[i], 3, p->rowCount),
                                   Indice_Segment(p->knotsV, at, 3, p->rowLength), u[i], at, 3, &d);
            // The whole vector is compared, so the length of the tangent must be met as well as
            // its direction.
            EXPECT_LT(dist(d, ends[i][end]), 1e-3) << i << " " << end;
        }
    }
    std::vector<std::vector<POINT4D>> lines(2, std::vector<POINT4D>(4));
    for (int l = 0; l < 2; ++l)
        for (int k = 0; k < 4; ++k) lines[l][k] = {float(l), float(k), float(k % 2), 1};
    POINT4D* l4[2] = {lines[0].data(), lines[1].data()};
    const POINT3D starts[2] = {{0, 2, 0}, {0, 2, 0}}, finishes[2] = {{0, 2, 1}, {0, 2, 1}};
    const double knotsU[4] = {0, 0, 1, 1};
    Patch q(Interpol_Lines_NURBS_Degree(l4, 2, 4, knotsU, 1, 3, starts, finishes, 1));
    ASSERT_NE(q, nullptr);
    // Four points and two end tangents per line give 4 + 2 = 6 control points.
    EXPECT_EQ(q->rowLength, 6);
    POINT3D d;
    // The span indices are written out: at u = 0 and v = 0 the first span that is not empty starts
    // at the index of the degree, 1 across the lines and 3 along them.
    Calcul_Tan_Patch_NURBS(q.get(), 1, 3, 0, 0, 3, &d);
    EXPECT_LT(dist(d, starts[0]), 1e-3);
    EXPECT_LT(dist(patchAt(q.get(), 0, 1), P3{0, 3, 1}), 1e-5);
}

TEST_F(Interpolation, ParametersKeepTheStepOfShortChordsWhileTheyIncrease) {
    // Points 0, 0, 1, 2, ... 8 on a line: the coincident pair counts 1/n in the total and steps 1/S; the
    // parameters still increase, so the first inner knot of a degree-1 curve is that parameter.
    std::vector<POINT3D> data{{0, 0, 0}};
    for (int k = 0; k <= 8; ++k) data.push_back({float(k), 0, 0});
    const int n = int(data.size());
    // With n = 10 points, S = 0.1 + 8 = 8.1, so the first two inner knots are about 0.1235 and
    // 0.2469. Eight steps reach 8 / 8.1, about 0.988, which is still below the end value 1.
    double S = 1.0 / n;
    for (int k = 1; k <= 8; ++k) S += 1;  // centripetal chords of unit length
    Curve line(New_NURBS(1));
    Interpoler_NURBS(line.get(), data.data(), 1, n, nullptr, false);
    ASSERT_EQ(line->knotCount, n + 2);
    EXPECT_NEAR(line->knots[2], 1 / S, 1e-12);
    EXPECT_NEAR(line->knots[3], 2 / S, 1e-12);
    for (int k = 1; k < line->knotCount; ++k) EXPECT_LE(line->knots[k - 1], line->knots[k]);
}

TEST_F(Interpolation, CurvesThroughManyCloselySpacedPointsPassThroughThem) {
    // Spans fall far below the knot tolerance: 1,000 points on [0, 1] give spans of about 0.001, 100,000 about
    // 1e-5. The control points are floats, so a point is met to a few units of its last place.
    struct Case {
        const char* name;
        int degree;
        std::vector<POINT3D> points;
    };
    // x grows by 1 per point, so the chords stay close to unit length and coordinates reach 99,999
    // in the largest case.
    auto bench = [](int n) {
        std::vector<POINT3D> q;
        for (int k = 0; k < n; ++k) q.push_back({float(k), float(10 * std::sin(0.05 * k)), float(std::cos(0.03 * k))});
        return q;
    };
    auto wideHelix = [](int n) {
        std::vector<POINT3D> q;
        for (int k = 0; k < n; ++k)
            q.push_back({float(20 * std::cos(0.1 * k)), float(20 * std::sin(0.1 * k)), float(0.05 * k)});
        return q;
    };
    const Case cases[] = {{"10 points", 3, bench(10)},
                          {"1,000 points", 3, bench(1000)},
                          {"700 points, degree 2", 2, bench(700)},
                          {"2,000-point helix", 3, wideHelix(2000)},
                          {"degree 5", 5, bench(3000)},
                          {"100,000 points", 3, bench(100000)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = int(c.points.size());
        Curve curve(New_NURBS(c.degree));
        Interpoler_NURBS(curve.get(), c.points.data(), c.degree, n, nullptr, false);
        // This has to stop the test on failure, since an empty curve could not be evaluated in the
        // loop below.
        ASSERT_EQ(curve->controlCount, n);
        const std::vector<double> u = centripetal(c.points);
        double worst = 0;
        for (int k = 0; k < n; ++k) {
            const P3 q = p3(c.points[k]);
            // The error is measured against the size of the point because float spacing grows with
            // the coordinate: near 100,000 neighbouring floats are about 0.008 apart, so one
            // absolute bound could not serve both ends of the curve. Adding 1 keeps the divisor
            // away from 0 near the origin.
            const double size = 1 + std::max({std::fabs(q.x), std::fabs(q.y), std::fabs(q.z)});
            worst = std::max(worst, dist(at(curve.get(), u[k]), q) / size);
        }
        EXPECT_LT(worst, 1e-6);
    }
    Free_Interpol_NURBS();
}

TEST_F(Interpolation, SlopesAndLatticesAtCloseSpacings) {
    // 21 points of a curve, two of them 0.001 apart, with the slope at every point.
    std::vector<POINT3D> points, slopes;
    for (int k = 0; k < 21; ++k) {
        // The points run 9, 10, 10.001, 12: the parameter still increases, but one chord is far
        // shorter than its neighbours.
        const double t = k == 11 ? 10.001 : k;
        points.push_back({float(t), float(std::sin(t)), 0});
        // The slopes have 0.5 in z although all points lie in the plane z = 0. They can only be
        // met if the values passed in are used, not slopes estimated from the points.
        slopes.push_back({1, float(std::cos(t)), 0.5f});
    }
    Curve c(New_NURBS(3));
    Interpoler_NURBS(c.get(), points.data(), 3, 21, slopes.data(), false);
    ASSERT_EQ(c->controlCount, 42);
    const std::vector<double> u = centripetal(points);
    for (int k = 0; k < 21; ++k) {
        EXPECT_LT(dist(at(c.get(), u[k]), p3(points[k])), 1e-5) << k;
        // The slopes are compared at the inner points only.
        if (k == 0 || k == 20) continue;
        POINT3D d;
        Calcul_Tan_Segment_NURBS(c.get(), Indice_Segment(c->knots, u[k], 3, 42), u[k], &d);
        // The bound grows with the length of the tangent, since its rounding error does too.
        EXPECT_LT(dist(d, slopes[k]), 1e-4 * (1 + std::hypot(d.x, d.y, d.z))) << k;
    }
    // Three rows of 1,000 points.
    const int r = 3, s = 1000;
    std::vector<std::vector<POINT3D>> grid(r, std::vector<POINT3D>(s));
    for (int i = 0; i < r; ++i)
        for (int j = 0; j < s; ++j)
            grid[i][j] = {float(j), float(10 * std::sin(0.05 * j)), float(std::cos(0.03 * j) + 4 * i)};
    std::vector<POINT3D*> rows;
    for (auto& row : grid) rows.push_back(row.data());
    Patch p(Interpolate_Lattice(rows.data(), r, s, 3, 3, nullptr));
    ASSERT_NE(p, nullptr);
    // The rows differ only by a shift of 4 in z, so the columns are evenly spaced and pu is 0,
    // 0.5, 1 up to rounding.
    const std::vector<double> pu = chordParameters(grid, false), pv = chordParameters(grid, true);
    double worst = 0;
    for (int i = 0; i < r; ++i)
        for (int j = 0; j < s; ++j)
            worst = std::max(worst, dist(patchAt(p.get(), pu[i], pv[j]), p3(grid[i][j])) / (1 + j));
    EXPECT_LT(worst, 1e-6);
}

TEST_F(Interpolation, DataNoCurvePassesThroughLeaveItEmpty) {
    std::vector<POINT3D> data = helix(12);
    // One NaN coordinate makes the two chords next to it NaN, and with them the total that every
    // parameter is divided by.
    data[5].y = std::numeric_limits<float>::quiet_NaN();
    Curve c(New_NURBS(3));
    Interpoler_NURBS(c.get(), data.data(), 3, 12, nullptr, false);
    EXPECT_EQ(c->controlCount, 0);
    // The record itself survives as an empty curve with no control array, so the caller must look
    // at the count before evaluating it.
    EXPECT_EQ(c->controls, nullptr);
    // The three rows share one array, so each of them holds the NaN in its sixth point. Here
    // failure is reported as null, there being no record passed in that could be left empty.
    std::vector<POINT3D*> rows{data.data(), data.data(), data.data()};
    EXPECT_EQ(Interpolate_Lattice(rows.data(), 3, 12, 3, 3, nullptr), nullptr);
}
