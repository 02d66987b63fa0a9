// Dense solvers, checked by residuals and products.
#include <gtest/gtest.h>

#include "host/host.h"

#include <cmath>
#include <random>
#include <vector>

#include "dalvex/geometry.h"
#include "dalvex/linalg.h"
#include "dalvex/memory.h"

namespace {

std::vector<float> randomSystem(std::mt19937& rng, int n) {
    std::uniform_real_distribution<float> at(-2, 2);
    std::vector<float> a(n * n);
    for (float& v : a) v = at(rng);
    for (int i = 0; i < n; ++i) a[i * n + i] += 4;  // well conditioned
    return a;
}

}  // namespace

using DoubleMatrices = dvxtest::HostTest;
using FloatSystems = dvxtest::HostTest;
using LeastSquares = dvxtest::HostTest;

TEST_F(FloatSystems, SolutionsLeaveASmallResidual) {
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> at(-5, 5);
    for (int n : {1, 2, 3, 7, 16}) {
        SCOPED_TRACE(n);
        const std::vector<float> a0 = randomSystem(rng, n);
        std::vector<float> b0(n);
        for (float& v : b0) v = at(rng);
        std::vector<float> a = a0, b = b0;
        ASSERT_TRUE(Triangularise_matrice(a.data(), b.data(), n));
        for (int r = 1; r < n; ++r)
            for (int c = 0; c < r; ++c) EXPECT_EQ(a[r * n + c], 0);
        bool ok = false;
        const float* x = Resoud_matrice(a.data(), b.data(), n, &ok);
        ASSERT_TRUE(ok);
        for (int r = 0; r < n; ++r) {
            double residual = -b0[r];
            for (int c = 0; c < n; ++c) residual += double(a0[r * n + c]) * x[c];
            EXPECT_NEAR(residual, 0, 1e-4);
        }
        // Three right-hand sides at once.
        std::vector<POINT3D> pb(n);
        for (POINT3D& p : pb) p = POINT3D{at(rng), at(rng), at(rng)};
        std::vector<float> pa = a0;
        std::vector<POINT3D> pb0 = pb;
        Triangularise_Pmatrice(pa.data(), pb.data(), n);
        POINT3D* px = Resoud_Pmatrice(pa.data(), pb.data(), n, &ok);
        ASSERT_TRUE(ok);
        for (int r = 0; r < n; ++r) {
            double rx = -pb0[r].x, ry = -pb0[r].y, rz = -pb0[r].z;
            for (int c = 0; c < n; ++c) {
                rx += double(a0[r * n + c]) * px[c].x;
                ry += double(a0[r * n + c]) * px[c].y;
                rz += double(a0[r * n + c]) * px[c].z;
            }
            EXPECT_NEAR(rx, 0, 1e-4);
            EXPECT_NEAR(ry, 0, 1e-4);
            EXPECT_NEAR(rz, 0, 1e-4);
        }
        Free(px);
    }
}

TEST_F(FloatSystems, PivotsAreExchangedOnlyWhenTooSmall) {
    const struct {
        float a[4];
        bool swapped;
    } cases[] = {{{0, 1, 1, 0}, true}, {{0.00005f, 1, 1, 1}, true}, {{0.001f, 1, 1, 1}, false}};
    for (const auto& c : cases) {
        float a[4] = {c.a[0], c.a[1], c.a[2], c.a[3]};
        float b[2] = {1, 2};
        EXPECT_TRUE(Triangularise_matrice(a, b, 2));
        EXPECT_EQ(a[0] == 1, c.swapped);
        EXPECT_EQ(b[0] == 2, c.swapped);
    }
    float zeroColumn[4] = {0, 1, 0, 2};
    float b[2] = {1, 1};
    EXPECT_FALSE(Triangularise_matrice(zeroColumn, b, 2));
    float diagonal[4] = {2, 0, 0, 4};
    float rhs[2] = {2, 8};
    ASSERT_TRUE(Triangularise_matrice(diagonal, rhs, 2));
    bool ok = false;
    const float* x = Resoud_matrice(diagonal, rhs, 2, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(x[0], 1);
    EXPECT_EQ(x[1], 2);
}

TEST_F(FloatSystems, SingularSystemsAreReportedNotSolved) {
    const float lastZero[4] = {1, 1, 0, 0};
    const float b[2] = {1, 1};
    bool ok = true;
    const float* x = Resoud_matrice(lastZero, b, 2, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(std::isfinite(x[0]) && std::isfinite(x[1]));
    const float smallAbove[4] = {0.00001f, 1, 0, 1};
    Resoud_matrice(smallAbove, b, 2, &ok);
    EXPECT_FALSE(ok);
    const POINT3D pb[2] = {{1, 1, 1}, {1, 1, 1}};
    POINT3D* px = Resoud_Pmatrice(lastZero, pb, 2, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(px[0].x, 0);
    EXPECT_EQ(px[1].x, 0);
    Free(px);
}

TEST_F(LeastSquares, RecoversAnExactFitAndMatchesTheSquareSolve) {
    // Points on the line p = c0 + c1 t sampled at 6 parameters: the fit must give c0 and c1 back.
    const POINT3D c0{1, -2, 3}, c1{0.5f, 2, -1};
    const int m = 6, n = 2;
    std::vector<float> a(m * n);
    std::vector<POINT3D> b(m);
    for (int k = 0; k < m; ++k) {
        const float t = k * 0.7f - 1;
        a[k * n] = 1;
        a[k * n + 1] = t;
        b[k] = POINT3D{c0.x + c1.x * t, c0.y + c1.y * t, c0.z + c1.z * t};
    }
    POINT3D* fit = Moindre_carres(m, n, a.data(), b.data());
    EXPECT_NEAR(fit[0].x, c0.x, 1e-4);
    EXPECT_NEAR(fit[0].y, c0.y, 1e-4);
    EXPECT_NEAR(fit[1].z, c1.z, 1e-4);
    Free(fit);
    float sq[4] = {2, 1, 1, 3};
    POINT3D rhs[2] = {{3, 3, 3}, {4, 4, 4}};
    POINT3D* x = Moindre_carres(2, 2, sq, rhs);
    EXPECT_NEAR(x[0].x, 1, 1e-5);
    EXPECT_NEAR(x[1].y, 1, 1e-5);
    EXPECT_EQ(sq[2], 0);  // the caller's matrix was triangulated in place
    Free(x);
}

TEST_F(DoubleMatrices, InverseTimesMatrixIsTheIdentity) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> at(-3, 3);
    for (int n : {1, 2, 4, 9}) {
        std::vector<double> a(n * n);
        for (double& v : a) v = at(rng);
        if (n > 1) a[0] = 0;
        std::vector<double> copy = a;
        double* inverse = Inverse_Matrix(copy.data(), n);
        ASSERT_NE(inverse, nullptr);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) {
                double s = 0;
                for (int k = 0; k < n; ++k) s += a[r * n + k] * inverse[k * n + c];
                EXPECT_NEAR(s, r == c ? 1 : 0, 1e-9);
            }
        Free(inverse);
    }
    double swap[4] = {0, 1, 1, 0};
    double* inverse = Inverse_Matrix(swap, 2);
    EXPECT_EQ(inverse[0], 0);
    EXPECT_EQ(inverse[1], 1);
    EXPECT_EQ(inverse[2], 1);
    EXPECT_EQ(inverse[3], 0);
    Free(inverse);
    double zeroRow[4] = {0, 0, 1, 1};
    EXPECT_EQ(Inverse_Matrix(zeroRow, 2), nullptr);
}

TEST_F(DoubleMatrices, PseudoInverseIsARightInverse) {
    double row[2] = {1, 1};
    double* p = PseudoInverse(row, 2, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_DOUBLE_EQ(p[0], 0.5);
    EXPECT_DOUBLE_EQ(p[1], 0.5);
    Free(p);
    std::mt19937 rng(6);
    std::uniform_real_distribution<double> at(-2, 2);
    const int rows = 3, cols = 5;
    std::vector<double> a(rows * cols);
    for (double& v : a) v = at(rng);
    const std::vector<double> kept = a;
    p = PseudoInverse(a.data(), cols, rows);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(a, kept);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < rows; ++c) {
            double s = 0;
            for (int k = 0; k < cols; ++k) s += a[r * cols + k] * p[k * rows + c];
            EXPECT_NEAR(s, r == c ? 1 : 0, 1e-3);  // entries below 0.0001 are dropped
        }
    Free(p);
}

TEST_F(DoubleMatrices, ProductWithAColumnOfPoints) {
    const double m[6] = {1, 2, 0, -1, 0.5, 3};
    const POINT3D v[3] = {{1, 0, 0}, {0, 1, 0}, {1, 1, 1}};
    POINT3D* out = MulMatVec(m, 2, 3, v);
    EXPECT_FLOAT_EQ(out[0].x, 1);
    EXPECT_FLOAT_EQ(out[0].y, 2);
    EXPECT_FLOAT_EQ(out[1].x, 2);
    EXPECT_FLOAT_EQ(out[1].y, 3.5f);
    EXPECT_FLOAT_EQ(out[1].z, 3);
    Free(out);
    POINT3D pts[3] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    Permut_POINT3D(pts, 0, 2);
    EXPECT_EQ(pts[0].x, 3);
    float rows[6] = {1, 2, 3, 4, 5, 6};
    Permut_lignes(rows, 2, 3, 0, 1, 1);
    EXPECT_EQ(rows[0], 1);
    EXPECT_EQ(rows[1], 5);
    EXPECT_EQ(rows[4], 2);
}
