// The fixture of the boolean tests: one boolean run as a host command, its result checked as every result of two
// closed operands must be (closed and consistently wound) and measured.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "dalvex.h"
#include "host/host.h"
#include "host/mesh_checker.h"

namespace booltest {

/// The four operations whose volumes the tests know: union, intersection, A minus B, B minus A.
inline constexpr uint32_t kFourCodes[4] = {BOOL_UNION, BOOL_INTERSECTION, BOOL_FIRST_MINUS_SECOND,
                                           BOOL_SECOND_MINUS_FIRST};

/// What the interactive boolean gave: the five parts, their count and the combination asked for.
struct Combination {
    GEN3D** parts = nullptr;
    int32_t count = 0;
    GEN3D* combined = nullptr;
};

class BooleanTest : public dvxtest::HostTest {
  protected:
    /// The volume of the result of `code` (0 for NULL), or NAN when the command raised; a raise fails the test
    /// unless `raised` is given to receive it.
    double resultVolume(const GEN3D* a, const GEN3D* b, uint32_t code, bool* raised = nullptr) {
        GEN3D* r = nullptr;
        const dvxtest::Outcome outcome = run([&] { r = boolGEN3DwithGEN3D2(a, b, code); });
        if (raised != nullptr)
            *raised = outcome.raised;
        else
            EXPECT_FALSE(outcome.raised) << "code " << code << ": " << outcome.text;
        if (outcome.raised) return NAN;
        if (r == nullptr) return 0;
        EXPECT_TRUE(dvxtest::meshIsSound(r, {.closed = true, .wound = true})) << "code " << code;
        const double v = dvxtest::signedVolume(r);
        Free_GEN3D(r);
        return v;
    }

    /// Expects the volumes of union, intersection, A minus B and B minus A, in that order, within `tolerance`.
    void expectVolumes(const GEN3D* a, const GEN3D* b, const double (&volumes)[4], double tolerance) {
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(resultVolume(a, b, kFourCodes[k]), volumes[k], tolerance) << "code " << kFourCodes[k];
    }

    /// Drills `plate` with `drill` (both freed) and expects a closed, outward solid of `volume`; the drilled
    /// plate, or NULL after a failure.
    GEN3D* drillOnce(GEN3D* plate, GEN3D* drill, double volume) {
        GEN3D* next = nullptr;
        const dvxtest::Outcome outcome =
            run([&] { next = boolGEN3DwithGEN3D2(plate, drill, BOOL_FIRST_MINUS_SECOND); });
        Free_GEN3D(drill);
        Free_GEN3D(plate);
        EXPECT_FALSE(outcome.raised) << outcome.text;
        EXPECT_NE(next, nullptr);
        if (next == nullptr) return nullptr;
        EXPECT_TRUE(dvxtest::meshIsSound(next, {.closed = true, .wound = true}));
        EXPECT_NEAR(dvxtest::signedVolume(next), volume, 0.05);
        return next;
    }

    /// The interactive boolean as one command: the five parts of a and b, then the combination (i, j), its curves
    /// asked for when `curves` is given. A raise fails the test.
    Combination combine(const GEN3D* a, const GEN3D* b, int32_t i, int32_t j, GEN3D** curves = nullptr) {
        Combination c;
        const dvxtest::Outcome outcome = run([&] {
            c.parts = boolGEN3DwithGEN3D(a, b, &c.count);
            c.combined = boolREP3DdoIT(i, j, curves);
        });
        EXPECT_FALSE(outcome.raised) << outcome.text;
        EXPECT_NE(c.parts, nullptr);
        return c;
    }
};

/// Expects NULL for a volume of 0, otherwise a closed, outward solid of that volume.
inline void expectSolid(const GEN3D* solid, double volume) {
    if (volume == 0) {
        EXPECT_EQ(solid, nullptr);
        return;
    }
    ASSERT_NE(solid, nullptr);
    EXPECT_TRUE(dvxtest::meshIsSound(solid, {.closed = true, .wound = true}));
    EXPECT_NEAR(dvxtest::signedVolume(solid), volume, 1e-2);
}

/// Frees the five parts of the interactive boolean and their array.
inline void freeParts(GEN3D** parts) {
    if (parts == nullptr) return;
    for (int k = 0; k < 5; ++k)
        if (parts[k] != nullptr) Free_GEN3D(parts[k]);
    Free(parts);
}

/// Frees the pieces of a punch and their array.
inline void freeResults(GEN3D** pieces) {
    if (pieces == nullptr) return;
    arrayFunc(reinterpret_cast<void* const*>(pieces), [](void* o) { Free_GEN3D(static_cast<GEN3D*>(o)); });
    Free(pieces);  // the objects are freed already: Free on them again would free twice
}

}  // namespace booltest
