// The fixture of the boolean tests: one boolean run as a host command, its result checked as every result of two
// closed operands must be (closed and consistently wound) and measured.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "dalvex.h"
#include "host/host.h"
#include "host/mesh_checker.h"

namespace booltest {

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
};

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
    arrayFreeArray(reinterpret_cast<void**>(pieces));
}

}  // namespace booltest
