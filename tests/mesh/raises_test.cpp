// A command that runs out of memory anywhere inside triangulation, convexification, welding, tessellation or the
// closing of a section leaves nothing behind, and the next command works.
#include <functional>
#include <vector>

#include "dalvex.h"
#include "host/host.h"
#include "shapes.h"

namespace {

using MeshRaises = dvxtest::HostTest;
using meshtest::makeShape;

// Runs each command once unhindered to count its allocations, then once for each of them with that
// one refused, and once more with refusals off. The inputs are built once and shared by all the
// runs, so a command must leave them fit for use even when it is cut short.
TEST_F(MeshRaises, EveryFailedAllocationLeavesNothingBehind) {
    const std::vector<POINT3D> l = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
    GEN3D* shape = makeShape(l, {{0, 1, 2, 3, 4, 5}});
    GEN3D* other = makeShape({{2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}}, {{0, 1, 2, 3}});
    GEN3D* cube = Creer_cube(1, 1, 1, &zero3D);
    Cree_aretes_forme(cube);
    const std::vector<std::pair<const char*, std::function<void()>>> commands = {
        {"Trianguler_forme", [&] { Free_GEN3D(Trianguler_forme(shape, nullptr, nullptr, 0, 1)); }},
        {"fans", [&] { Free_GEN3D(Trianguler_forme(shape, nullptr, nullptr, 1, 0)); }},
        {"Weld_REP3D",
         [&] {
             GEN3D* objects[] = {shape, other};
             GEN3D** weld = Weld_REP3D(objects, 2);
             Free_GEN3D(weld[0]);
             // The weld hands back an array as well as the shape in it, so the shape goes first,
             // while the array can still be read.
             Free(weld);
         }},
        {"TesselateGEN3D", [&] { Free_GEN3D(TesselateGEN3D(cube, 1, 4)); }},
        {"CleanUp_forme", [&] { Free_GEN3D(CleanUp_forme(shape, 0)); }},
    };
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        const int32_t start = allocationCount();
        ASSERT_FALSE(run(command).raised);
        // The total is fixed before the first refusal, so allocations made by the refused runs
        // don't lengthen the loop. Counts of 10 before and 25 after the plain run give n from 1 to
        // 15.
        for (int32_t n = 1, total = allocationCount() - start; n <= total; ++n) {
            failAllocation(n);
            EXPECT_TRUE(run(command).raised || refusalPending()) << n;
        }
        // Without this, a refusal still pending from the last pass could strike the plain run
        // below.
        stopFailing();
        EXPECT_FALSE(run(command).raised);
    }
    Free_GEN3D(shape);
    Free_GEN3D(other);
    Free_GEN3D(cube);
}

}  // namespace
