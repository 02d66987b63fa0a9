// Coons grids and patches: a filled surface passes through its boundaries, moves with them, and does not depend on
// where the world origin lies.
#include <cmath>
#include <random>
#include <string>

#include "host/mesh_checker.h"
#include "nurbs/support.h"

using namespace nurbs_test;

namespace {

using Coons = NurbsTest;

// Owns a grid of r separately allocated rows plus the array that points to them. The destructor
// frees the rows before the array that holds their addresses, and the loop does nothing when rows
// is null. A copy would free the same memory twice, so a Grid must stay in the scope that created
// it.
struct Grid {
    POINT3D** rows;
    int32_t r;
    ~Grid() {
        for (int32_t i = 0; rows && i < r; ++i) Free(rows[i]);
        Free(rows);
    }
};

/// The four sides of the rectangle [0, 4] x [0, 3] at height z, bent upwards by `bulge` along the bottom.
struct Sides {
    std::vector<POINT3D> left, right, bottom, top;
};
// Left and right get r points each, running up in y, and bottom and top get c points each, running
// along x. Both counts must be at least 2 because the steps divide by r - 1 and c - 1. The shift
// moves x and y only; the height comes from z alone.
Sides rectangle(int r, int c, float z, float bulge, float shift) {
    Sides s;
    for (int i = 0; i < r; ++i) {
        const float y = 3.0f * i / (r - 1);
        s.left.push_back({shift, y + shift, z});
        s.right.push_back({4 + shift, y + shift, z});
    }
    for (int j = 0; j < c; ++j) {
        // The sine is zero at both ends, up to float rounding, so a bent bottom still meets the
        // left and right sides at the corners. With c = 7 and a bulge of 1.5, j = 3 gives the full
        // lift of 1.5 at x = 2.
        const float x = 4.0f * j / (c - 1), lift = bulge * std::sin(float(M_PI) * j / (c - 1));
        s.bottom.push_back({x + shift, shift, z + lift});
        s.top.push_back({x + shift, 3 + shift, z});
    }
    return s;
}

// Builds the same bent rectangle twice, once at the origin and once moved by (40, 40, 100), and
// expects equal grids after the move is subtracted. A blend whose weights do not sum to one would
// pull the far grid towards the origin and show up here.
TEST_F(Coons, GridKeepsItsBordersAndIgnoresTheOrigin) {
    const int r = 5, c = 7;
    for (int type = 1; type <= 3; ++type) {
        SCOPED_TRACE(type);
        const Sides near = rectangle(r, c, 0, 1.5f, 0), far = rectangle(r, c, 100, 1.5f, 40);
        Grid a{
            Reseau_Coons_3D(near.left.data(), near.right.data(), near.bottom.data(), near.top.data(), r, c, type, type),
            r};
        Grid b{Reseau_Coons_3D(far.left.data(), far.right.data(), far.bottom.data(), far.top.data(), r, c, type, type),
               r};
        ASSERT_NE(a.rows, nullptr);
        for (int i = 0; i < r; ++i)
            for (int j = 0; j < c; ++j) {
                const POINT3D& p = a.rows[i][j];
                const POINT3D& q = b.rows[i][j];
                EXPECT_LT(dist(P3{q.x - 40, q.y - 40, q.z - 100}, p3(p)), 1e-3) << i << "," << j;
            }
        // Row 0 is the bottom side and column 0 the left one. The loop over the left side skips
        // its first and last point; the first corner is already covered by the bottom row.
        for (int j = 0; j < c; ++j) EXPECT_LT(dist(a.rows[0][j], near.bottom[size_t(j)]), 1e-6);
        for (int i = 1; i < r - 1; ++i) EXPECT_LT(dist(a.rows[i][0], near.left[size_t(i)]), 1e-6);
        if (type == 1) {  // flat sides and a linear blend: the bilinear grid, the bulge fading towards the top
            // Row 2 of 5 and column 3 of 7 is the middle of the grid: x = 4 * 3 / 6 = 2 and y = 3
            // * 2 / 4 = 1.5. The bottom is lifted by 1.5 there and the top by 0, so the linear
            // blend leaves 0.75.
            EXPECT_NEAR(a.rows[2][3].x, 2, 1e-4);
            EXPECT_NEAR(a.rows[2][3].y, 1.5, 1e-4);
            EXPECT_NEAR(a.rows[2][3].z, 1.5 * 0.5, 1e-4);
        }
    }
}

/// Largest distance from the patch's boundary at the first v (u running) to the curve.
double boundaryGap(const Patch_NURBS* s, const NURBS* curve, bool alongU, bool atEnd) {
    // The patch border is sampled at 51 parameters and each sample is matched to its nearest curve
    // point, so the curve and the border may run at different speeds. The check goes one way only:
    // it shows that the border lies on the curve, not that it covers the whole curve.
    double worst = 0;
    const double* knots = alongU ? s->knotsU : s->knotsV;
    const int32_t n = alongU ? s->rowCount : s->rowLength;
    const int32_t p = alongU ? s->degreeU : s->degreeV;
    // The usable range of a knot vector runs from knots[degree] to knots[control count], so these
    // entries select the first or last border in the direction that is held fixed.
    const double fixed = alongU ? (atEnd ? s->knotsV[s->rowLength] : s->knotsV[s->degreeV])
                                : (atEnd ? s->knotsU[s->rowCount] : s->knotsU[s->degreeU]);
    for (int k = 0; k <= 50; ++k) {
        const double t = knots[p] + (knots[n] - knots[p]) * k / 50;
        const P3 q = alongU ? patchAt(s, t, fixed) : patchAt(s, fixed, t);
        double best = 1e30;
        // Sampling the curve can only overstate the distance. On a curve of length 10 run at even
        // speed the samples are 0.0025 apart, so a point exactly on it may still measure up to
        // 0.00125, which is why callers allow 2e-3.
        for (int m = 0; m <= 4000; ++m) best = std::min(best, dist(q, at(curve, m / 4000.0)));
        worst = std::max(worst, best);
    }
    return worst;
}

// Opposite curves run the same way: c1 from a to b faces c3 from d to c, and c4 from a to d faces
// c2 from b to c. The checks expect c1 and c3 at the start and end of v, and c4 and c2 at the
// start and end of u. Only the middle point of the arc changes between the two lifts.
TEST_F(Coons, PatchPassesThroughItsCurvesAndMovesWithThem) {
    const POINT3D a{0, 0, 0}, b{10, 0, 0}, c{10, 8, 0}, d{0, 8, 0};
    for (const float lift : {3.0f, -6.0f}) {
        SCOPED_TRACE(lift);
        const Curve c1(Arc_3_Pts_NURBS(&a, ptr(POINT3D{5, -2, lift}), &b));  // an arc opposite a line
        const Curve c2(Droite_NURBS(&b, &c, 3, 2));
        const Curve c3(Droite_NURBS(&d, &c, 1, 0));
        const Curve c4 = makeCurve(3, {a, {-1, 3, 1}, {1, 5, -1}, d});
        const Patch s(Patch_Coons(c1.get(), c2.get(), c3.get(), c4.get(), 1, 1));
        ASSERT_NE(s, nullptr);
        EXPECT_LT(boundaryGap(s.get(), c1.get(), true, false), 2e-3);
        EXPECT_LT(boundaryGap(s.get(), c3.get(), true, true), 2e-3);
        EXPECT_LT(boundaryGap(s.get(), c4.get(), false, false), 2e-3);
        EXPECT_LT(boundaryGap(s.get(), c2.get(), false, true), 2e-3);
    }
}

}  // namespace

namespace {

TEST_F(Coons, BezierBoundariesFillTheirGrid) {
    const int a = 6, b = 4;
    // Straight boundaries: evenly spaced control points make a Bezier that runs at constant speed.
    auto line = [](POINT3D p, POINT3D q, int count) {
        std::vector<POINT3D> out;
        for (int k = 0; k < count; ++k) {
            const float t = float(k) / (count - 1);
            out.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z)});
        }
        return out;
    };
    const POINT3D p00{0, 0, 7}, p0a{5, 0, 7}, pb0{0, 3, 7}, pba{5, 3, 7};
    for (const bool bezier : {true, false}) {
        SCOPED_TRACE(bezier);
        // In Bezier mode each side is given by 4 control points whatever the grid size. Otherwise
        // the sides are the border points themselves, so their counts must equal the grid's, 6
        // along and 4 up.
        const int ca = bezier ? 4 : a, cb = bezier ? 4 : b;
        const auto bottom = line(p00, p0a, ca), top = line(pb0, pba, ca), left = line(p00, pb0, cb),
                   right = line(p0a, pba, cb);
        std::vector<POINT3D> grid(a * b);
        Reseau_Coons_Bezier(grid.data(), bottom.data(), top.data(), left.data(), right.data(), a, b, 2, 2, bezier);
        // Rows of a points follow one another in the flat array. For k = 1 and i = 2 the index is
        // 8 and the expected point is (2, 1, 7), the same in both modes.
        for (int k = 0; k < b; ++k)
            for (int i = 0; i < a; ++i)
                EXPECT_LT(dist(grid[k * a + i], POINT3D{5.0f * i / (a - 1), 3.0f * k / (b - 1), 7}), 2e-4) << k << i;
    }
}

TEST_F(Coons, NSidedGridsMeetAtTheCentreWithoutGaps) {
    const int n = 5, a = 4;
    std::vector<POINT3D> border;
    for (int j = 0; j < n; ++j) {
        const double t0 = 2 * M_PI * j / n, t1 = 2 * M_PI * (j + 1) / n;
        const POINT3D p{float(10 * std::cos(t0)), float(10 * std::sin(t0)), 2},
            q{float(10 * std::cos(t1)), float(10 * std::sin(t1)), 2};
        // Each side contributes its start vertex but not its end, which is the first point of the
        // next side. Five sides of 4 points make a closed border of 20 points without duplicates,
        // at fractions 0, 0.25, 0.5 and 0.75 of each side.
        for (int k = 0; k < a; ++k) {
            const float t = float(k) / a;
            border.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), 2});
        }
    }
    POINT3D** grids = NSidedCoons(border.data(), n, a, 3, 3);
    ASSERT_NE(grids, nullptr);
    // Each grid covers half a side in either direction, so it has a / 2 + 1 = 3 points per row.
    // The expected centre is the mean of the five side middles, found at offset a / 2 = 2 within
    // each side.
    const int s = a / 2 + 1;
    P3 centre{};
    for (int j = 0; j < n; ++j) {
        const P3 m = p3(border[size_t(j * a + a / 2)]);
        centre = {centre.x + m.x / n, centre.y + m.y / n, centre.z + m.z / n};
    }
    for (int j = 0; j < n; ++j) {
        const POINT3D* g = grids[j];
        const POINT3D* next = grids[(j + 1) % n];
        EXPECT_LT(dist(p3(g[s - 1]), centre), 1e-4);  // bottom row ends at the centre
        // The first point of the last row is a border vertex. The modulo closes the loop: for j =
        // 4 the index 20 wraps to 0.
        EXPECT_LT(dist(g[(s - 1) * s], border[size_t(((j + 1) * a) % (n * a))]), 1e-6);  // the vertex after side j
        for (int k = 0; k < s; ++k) {
            // The last column of one grid is the first row of the next, read backwards. With s =
            // 3, k = 0 pairs g[2] with next[2], both at the centre, and k = 2 pairs g[8] with
            // next[0].
            EXPECT_LT(dist(g[k * s + s - 1], next[s - 1 - k]), 1e-4) << j << "," << k;  // shared with the next grid
            EXPECT_NEAR(g[k * s + 1].z, 2, 1e-4);
        }
    }
    for (int j = 0; j < n; ++j) Free(grids[j]);
    Free(grids);
    // With 3 points per side the samples fall at 0, 1/3 and 2/3, so no sample marks the middle of
    // a side, and the call must return null.
    EXPECT_EQ(NSidedCoons(border.data(), n, 3, 1, 1), nullptr);
}

TEST_F(Coons, GridShapeHoldsItsRowsAsQuads) {
    // 3 rows of 5 points of a bent sheet: 15 points row by row, 8 quads [4, ic + j, ic + j + 1, (i + 1)c + j + 1,
    // (i + 1)c + j], one projected point per point, the rows left as they were.
    POINT3D cells[3][5];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 5; ++j) cells[i][j] = {float(j), float(i), float(i * j) / 4};
    POINT3D* rows[3] = {cells[0], cells[1], cells[2]};
    const POINT3D kept = cells[2][4];
    GEN3D* g = RectMeshREP3D(rows, 3, 5);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(dvxtest::meshIsSound(g));
    EXPECT_EQ(g->mesh.pointCount, 15);
    EXPECT_EQ(g->mesh.pointsPerRow, 5);
    EXPECT_EQ(g->mesh.facetCount, 8);
    // Each quad takes five entries, its corner count and four indices, so 8 quads need 40. The
    // first one is [4, 0, 1, 6, 5].
    EXPECT_EQ(g->mesh.facetListLength, 40);
    EXPECT_NE(g->mesh.projected, nullptr);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 5; ++j) EXPECT_EQ(dist(g->mesh.points[i * 5 + j], cells[i][j]), 0) << i << j;
    const int32_t* f = g->mesh.facets;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 4; ++j, f += 5) {
            const int32_t want[5] = {4, i * 5 + j, i * 5 + j + 1, (i + 1) * 5 + j + 1, (i + 1) * 5 + j};
            for (int k = 0; k < 5; ++k) EXPECT_EQ(f[k], want[k]) << i << j << k;
        }
    EXPECT_EQ(dist(cells[2][4], kept), 0);
    Free_GEN3D(g);
}

}  // namespace

namespace {

/// Distance from q to a curve: the nearest of 2000 de Boor points, refined by a ternary search around it.
double distanceToCurve(const NURBS* c, const P3& q) {
    // The coarse pass finds the best of 2001 even parameters and the ternary search then narrows
    // the interval between its two neighbours. Samples alone would be too coarse for the 1e-4
    // tolerance: on a curve of length 10 they lie about 0.005 apart.
    const double a = c->knots[c->degree], b = c->knots[c->controlCount];
    auto d = [&](double u) { return dist(q, deBoor(c, u)); };
    int best = 0;
    for (int m = 1; m <= 2000; ++m)
        if (d(a + (b - a) * m / 2000) < d(a + (b - a) * best / 2000)) best = m;
    // The clamps keep the bracket inside the curve's range when the best sample is an end point.
    // For best = 0 the search covers only the first step.
    double lo = a + (b - a) * std::max(best - 1, 0) / 2000, hi = a + (b - a) * std::min(best + 1, 2000) / 2000;
    // Each pass keeps two thirds of the interval, so 100 passes shrink it by a factor of about
    // 2.5e-18, down to the resolution of a double.
    for (int k = 0; k < 100; ++k) {
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        if (d(m1) < d(m2))
            hi = m2;
        else
            lo = m1;
    }
    return d((lo + hi) / 2);
}

/// Largest distance from the patch's border (the given direction, at the start or end of the other) to the curve.
double borderGap(const Patch_NURBS* s, const NURBS* curve, bool alongU, bool atEnd) {
    const double* knots = alongU ? s->knotsU : s->knotsV;
    const int32_t n = alongU ? s->rowCount : s->rowLength, p = alongU ? s->degreeU : s->degreeV;
    const double fixed = alongU ? (atEnd ? s->knotsV[s->rowLength] : s->knotsV[s->degreeV])
                                : (atEnd ? s->knotsU[s->rowCount] : s->knotsU[s->degreeU]);
    double worst = 0;
    for (int k = 0; k <= 40; ++k) {
        const double t = knots[p] + (knots[n] - knots[p]) * k / 40;
        worst = std::max(worst, distanceToCurve(curve, alongU ? patchAt(s, t, fixed) : patchAt(s, fixed, t)));
    }
    return worst;
}

/// A rational curve from a to b through random inner control points, weights from 0.1 to 10.
Curve randomBorder(std::mt19937& rng, const POINT3D& a, const POINT3D& b) {
    // Weights are drawn evenly in their logarithm, so values below 1 are as likely as values above
    // it.
    std::uniform_real_distribution<double> offset(-3, 3), logWeight(std::log(0.1), std::log(10.0));
    const int p = 2 + int(rng() % 2), n = p + 1 + int(rng() % 3);
    std::vector<POINT3D> points;
    std::vector<double> weights;
    for (int k = 0; k < n; ++k) {
        const double t = double(k) / (n - 1);
        // The offset is added to inner control points only. The ends stay exactly at a and b, so
        // four such borders meet at shared corners, while their end weights are still random and
        // usually differ there.
        points.push_back({float(a.x + t * (b.x - a.x) + (k && k < n - 1 ? offset(rng) : 0)),
                          float(a.y + t * (b.y - a.y) + (k && k < n - 1 ? offset(rng) : 0)),
                          float(a.z + t * (b.z - a.z) + (k && k < n - 1 ? offset(rng) : 0))});
        weights.push_back(std::exp(logWeight(rng)));
    }
    return makeCurve(p, points, {}, weights);
}

}  // namespace

TEST_F(Coons, PatchHoldsRationalBordersWhateverTheirEndWeights) {
    struct Case {
        std::string name;
        Curve c1, c2, c3, c4;
    };
    std::vector<Case> cases;
    {
        // A quarter circle of radius 10 with every weight doubled (the same curve) against curves of weight 1.
        const POINT3D a{10, 0, 0}, b{0, 10, 0}, d{10, 0, 5}, c{0, 10, 5};
        // The middle weight cos 45° turns the three control points into an exact quarter circle;
        // halfway along, x = y = 7.071. Multiplying all weights by 2 cancels in the rational
        // quotient, so only the end weights differ from those of the adjoining lines.
        const double h = std::sqrt(0.5);
        Case k{"doubled arc", makeCurve(2, {a, {10, 10, 0}, b}, {}, {2, 2 * h, 2}), Curve(Droite_NURBS(&b, &c, 1, 0)),
               makeCurve(2, {d, {10, 10, 5}, c}, {}, {1, h, 1}), Curve(Droite_NURBS(&a, &d, 1, 0))};
        cases.push_back(std::move(k));
    }
    // The fixed seed repeats the same engine sequence in each run, so a failing trial can be found
    // again by its name.
    std::mt19937 rng(3125);
    for (int trial = 0; trial < 8; ++trial) {
        const POINT3D a{0, 0, 0}, b{10, 0, 1}, c{10, 8, -1}, d{0, 8, 2};
        Case k{"random " + std::to_string(trial), randomBorder(rng, a, b), randomBorder(rng, b, c),
               randomBorder(rng, d, c), randomBorder(rng, a, d)};
        cases.push_back(std::move(k));
    }
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Patch s(Patch_Coons(k.c1.get(), k.c2.get(), k.c3.get(), k.c4.get(), 1, 1));
        ASSERT_NE(s, nullptr);
        EXPECT_LT(borderGap(s.get(), k.c1.get(), true, false), 1e-4);
        EXPECT_LT(borderGap(s.get(), k.c3.get(), true, true), 1e-4);
        EXPECT_LT(borderGap(s.get(), k.c4.get(), false, false), 1e-4);
        EXPECT_LT(borderGap(s.get(), k.c2.get(), false, true), 1e-4);
    }
}
