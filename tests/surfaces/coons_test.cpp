// Coons grids and patches: a filled surface passes through its boundaries, moves with them, and does not depend on
// where the world origin lies.
#include <cmath>

#include "nurbs/support.h"

using namespace nurbs_test;

namespace {

using Coons = NurbsTest;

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
Sides rectangle(int r, int c, float z, float bulge, float shift) {
    Sides s;
    for (int i = 0; i < r; ++i) {
        const float y = 3.0f * i / (r - 1);
        s.left.push_back({shift, y + shift, z});
        s.right.push_back({4 + shift, y + shift, z});
    }
    for (int j = 0; j < c; ++j) {
        const float x = 4.0f * j / (c - 1), lift = bulge * std::sin(float(M_PI) * j / (c - 1));
        s.bottom.push_back({x + shift, shift, z + lift});
        s.top.push_back({x + shift, 3 + shift, z});
    }
    return s;
}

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
        for (int j = 0; j < c; ++j) EXPECT_LT(dist(a.rows[0][j], near.bottom[size_t(j)]), 1e-6);
        for (int i = 1; i < r - 1; ++i) EXPECT_LT(dist(a.rows[i][0], near.left[size_t(i)]), 1e-6);
        if (type == 1) {  // flat sides and a linear blend: the bilinear grid, the bulge fading towards the top
            EXPECT_NEAR(a.rows[2][3].x, 2, 1e-4);
            EXPECT_NEAR(a.rows[2][3].y, 1.5, 1e-4);
            EXPECT_NEAR(a.rows[2][3].z, 1.5 * 0.5, 1e-4);
        }
    }
}

/// Largest distance from the patch's boundary at the first v (u running) to the curve.
double boundaryGap(const Patch_NURBS* s, const NURBS* curve, bool alongU, bool atEnd) {
    double worst = 0;
    const double* knots = alongU ? s->knotsU : s->knotsV;
    const int32_t n = alongU ? s->rowCount : s->rowLength;
    const int32_t p = alongU ? s->degreeU : s->degreeV;
    const double fixed = alongU ? (atEnd ? s->knotsV[s->rowLength] : s->knotsV[s->degreeV])
                                : (atEnd ? s->knotsU[s->rowCount] : s->knotsU[s->degreeU]);
    for (int k = 0; k <= 50; ++k) {
        const double t = knots[p] + (knots[n] - knots[p]) * k / 50;
        const P3 q = alongU ? patchAt(s, t, fixed) : patchAt(s, fixed, t);
        double best = 1e30;
        for (int m = 0; m <= 4000; ++m) best = std::min(best, dist(q, at(curve, m / 4000.0)));
        worst = std::max(worst, best);
    }
    return worst;
}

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
