// Every allocation of a command may raise: the command then leaves nothing behind and the next one works.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "dalvex/geometry.h"
#include "dalvex/linalg.h"
#include "dalvex/measures.h"
#include "host/host.h"
#include "meshes.h"

using geometry_test::TestMesh;

namespace {

class Raises : public dvxtest::HostTest {
  protected:
    // A command proved under faults, named in the failures.
    void failEachAllocation(const char* name, const std::function<void()>& command) {
        SCOPED_TRACE(name);
        // A count of zero would mean that the sweep had no allocation to refuse and so proved
        // nothing.
        EXPECT_GT(refuseEachAllocation(command), 0);
    }
};

}  // namespace

TEST_F(Raises, CommandsThatAllocateLeaveNothingBehind) {
    std::vector<POINT3D> a0, b0;
    for (int i = 0; i < 300; ++i) {
        // Points of one mesh are 0.01 apart and b's are shifted by about 0.0022, so at a tolerance
        // of 0.005 each point has its partner in reach but not the partner's neighbour, 0.008
        // away.
        a0.push_back({i * 0.01f, 0, 0});
        b0.push_back({i * 0.01f + 0.002f, 0.001f, 0});
    }
    // The meshes are built outside the commands because a raise jumps out without running
    // destructors.
    TestMesh a(GEN3D_SHAPE, a0), b(GEN3D_SHAPE, b0);
    failEachAllocation("AutoSnapping", [&] {
        // The sweep runs this body many times and snapping moves points, so each run starts again
        // from the saved positions.
        a.points = a0;
        b.points = b0;
        a.sync();
        b.sync();
        GEN3D* shapes[2] = {a.get(), b.get()};
        AutoSnapping(shapes, 2, 0.005);
    });
    failEachAllocation("CommonPtGEN3D", [&] {
        int32_t ia, ib;
        CommonPtGEN3D(a.get(), b.get(), &ia, &ib);
    });
    failEachAllocation("Moindre_carres", [] {
        float m[12] = {1, 0, 0, 1, 1, 1, 2, 1, 1, 2, 3, 3};
        POINT3D r[6] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}, {6, 6, 6}};
        // The caller owns the result. Without this Free the block would move to the test's table
        // and fail the leak check.
        Free(Moindre_carres(6, 2, m, r));
    });
    failEachAllocation("PseudoInverse", [] {
        double m[6] = {1, 2, 3, 4, 5, 7};
        Free(PseudoInverse(m, 3, 2));
    });
    TestMesh curve(GEN3D_CURVE, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}});
    failEachAllocation("OsculatorPlanes", [&] { Free(OsculatorPlanes(curve.get())); });
    failEachAllocation("Change_ordre", [&] { Change_ordre(curve.get(), 1); });
    failEachAllocation("Normal_BOX_GEN3D", [&] {
        POINT3D n;
        Normal_BOX_GEN3D(&n, curve.get(), BOXtoFACES());
    });
}

TEST_F(Raises, SolverBuffersSurviveTheCleanUpRegistry) {
    for (int round = 0; round < 2; ++round) {
        float a[4] = {2, 0, 0, 4}, b[2] = {2, 8};
        // The system is 2x = 2 and 4y = 8, so x[1] must be 2. The solution is not freed here and
        // is read before TrashRegister drops the solver's buffers.
        ASSERT_TRUE(Triangularise_matrice(a, b, 2));
        bool ok = false;
        const float* x = Resoud_matrice(a, b, 2, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(x[1], 2);
        TrashRegister(nullptr, nullptr);  // what shut-down does: the buffers go, the next call makes them again
    }
}
