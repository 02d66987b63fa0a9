// Booleans of closed solids checked against volumes that do not come from the engine: closed-form volumes of
// boxes, and the identities vol(A u B) + vol(A n B) = vol(A) + vol(B), vol(A - B) = vol(A) - vol(A n B).
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "boolean/results.h"
#include "boolean/shapes.h"
#include "host/host.h"
#include "host/mesh_checker.h"

using namespace booltest;

namespace {

using Booleans = BooleanTest;

// Each box is its low corner and then its high corner, x0 y0 z0 x1 y1 z1; the volume helpers
// subtract entry k from entry k + 3 and need that order.
struct BoxPair {
    const char* name;
    double a[6], b[6];
};

double boxVolume(const double* b) {
    return (b[3] - b[0]) * (b[4] - b[1]) * (b[5] - b[2]);
}
// Multiplies the overlaps of the two boxes along x, y and z. "poking through" gives 20 * 20 * 40 =
// 16000. The clamp at zero matters for boxes that are apart: two negative gaps would otherwise
// multiply into a positive volume.
double overlapVolume(const double* a, const double* b) {
    double v = 1;
    for (int k = 0; k < 3; ++k) v *= std::max(0.0, std::min(a[k + 3], b[k + 3]) - std::max(a[k], b[k]));
    return v;
}

}  // namespace

TEST_F(Booleans, AxisAlignedBoxesGiveTheirArithmeticVolumes) {
    const BoxPair pairs[] = {
        {"crossing corner", {0, 0, 0, 20, 20, 20}, {10, 10, 10, 30, 30, 30}},
        {"poking through", {0, 0, 0, 40, 40, 40}, {10, 10, -10, 30, 30, 50}},
        {"shared floor", {0, 0, 0, 20, 20, 20}, {10, 10, 0, 30, 30, 20}},
        {"one face flush", {0, 0, 0, 20, 20, 20}, {10, 5, 5, 30, 15, 15}},
        {"nested", {0, 0, 0, 40, 40, 40}, {10, 10, 10, 20, 20, 20}},
        {"apart", {0, 0, 0, 20, 20, 20}, {30, 30, 30, 50, 50, 50}},
        {"touching faces", {0, 0, 0, 20, 20, 20}, {20, 5, 5, 30, 15, 15}},
        {"equal", {0, 0, 0, 20, 20, 20}, {0, 0, 0, 20, 20, 20}},
    };
    for (const BoxPair& p : pairs) {
        SCOPED_TRACE(p.name);
        GEN3D* a = box(p.a[0], p.a[1], p.a[2], p.a[3], p.a[4], p.a[5]);
        GEN3D* b = box(p.b[0], p.b[1], p.b[2], p.b[3], p.b[4], p.b[5]);
        const double va = boxVolume(p.a), vb = boxVolume(p.b), vi = overlapVolume(p.a, p.b);
        // Scaled by the expected union, so an expected volume of 0 still has some slack: 1.5 for
        // "crossing corner", whose union is 15000.
        const double tolerance = 1e-4 * (va + vb - vi);
        EXPECT_NEAR(resultVolume(a, b, BOOL_UNION), va + vb - vi, tolerance);
        EXPECT_NEAR(resultVolume(a, b, BOOL_INTERSECTION), vi, tolerance);
        EXPECT_NEAR(resultVolume(a, b, BOOL_FIRST_MINUS_SECOND), va - vi, tolerance);
        EXPECT_NEAR(resultVolume(a, b, BOOL_SECOND_MINUS_FIRST), vb - vi, tolerance);
        Free_GEN3D(a);
        Free_GEN3D(b);
    }
}

TEST_F(Booleans, RandomSolidsKeepTheVolumeIdentities) {
    std::mt19937 rng(12345);
    int32_t right = 0, total = 0;
    for (int k = 0; k < 24; ++k) {
        GEN3D* a = randomSolid(rng, k);
        // The second argument equals k for the first four cases, then runs ahead by one more every
        // four: k = 5 gives 6, k = 23 gives 28.
        GEN3D* b = randomSolid(rng, k / 4 + k);
        const double va = dvxtest::signedVolume(a), vb = dvxtest::signedVolume(b);
        bool r0 = false, r1 = false, r2 = false, r3 = false;
        const double vu = resultVolume(a, b, BOOL_UNION, &r0), vi = resultVolume(a, b, BOOL_INTERSECTION, &r1);
        const double vd = resultVolume(a, b, BOOL_FIRST_MINUS_SECOND, &r2),
                     ve = resultVolume(a, b, BOOL_SECOND_MINUS_FIRST, &r3);
        ++total;
        // A case in which any of the four operations raised skips the identities but stays in the
        // total, so it counts against the share required below.
        if (!(r0 || r1 || r2 || r3)) {
            const double tolerance = 1e-4 * vu;
            const bool ok = std::fabs(vu + vi - va - vb) < tolerance && std::fabs(vd - (va - vi)) < tolerance &&
                            std::fabs(ve - (vb - vi)) < tolerance;
            EXPECT_TRUE(ok) << "case " << k << ": " << vu << " " << vi << " " << vd << " " << ve << " / " << va << " "
                            << vb;
            if (ok) ++right;
        }
        Free_GEN3D(a);
        Free_GEN3D(b);
    }
    // Integer arithmetic makes this 24 * 9 / 10 = 21, so at most three cases may raise; a broken
    // identity has already failed the test above.
    EXPECT_GE(right, total * 9 / 10);
}
