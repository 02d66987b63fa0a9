// The other entry points and the mended faults: operands of several shells, nested and apart operands,
// coplanar contacts counted once, the interactive boolean and its misuse, curves, the plane cut, and a command
// after a raise.
#include <gtest/gtest.h>

#include <cmath>

#include "boolean/results.h"
#include "boolean/shapes.h"
#include "host/host.h"
#include "host/mesh_checker.h"

using namespace booltest;

namespace {

using BooleanInterface = BooleanTest;

}  // namespace

TEST_F(BooleanInterface, ShellsThatAreNotCrossedAreSortedByWhereTheyLie) {
    struct Case {
        const char* name;
        double b[6];
        double volumes[4];  // union, intersection, A minus B, B minus A
    };
    // A: two boxes of 64,000 (0..40 and 100..140 along x); B placed against them.
    const Case cases[] = {
        {"B crosses the first shell", {20, 20, 20, 60, 60, 60}, {184000, 8000, 120000, 56000}},
        {"B holds the second shell whole and crosses none",
         {90, -10, -10, 150, 50, 50},
         {280000, 64000, 64000, 152000}},
        {"B crosses the first and holds the second", {20, -10, -10, 150, 50, 50}, {500000, 96000, 32000, 372000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GEN3D* a = dvxtest::groupOf({box(0, 0, 0, 40, 40, 40), box(100, 0, 0, 140, 40, 40)});
        GEN3D* b = box(c.b[0], c.b[1], c.b[2], c.b[3], c.b[4], c.b[5]);
        expectVolumes(a, b, c.volumes, 0.5);
        Free_GEN3D(a);
        Free_GEN3D(b);
    }
}

TEST_F(BooleanInterface, NestedOperandsAnswerByInclusion) {
    GEN3D* outer = box(0, 0, 0, 100, 100, 100);
    GEN3D* inner = sphere(30, 24, 12, Pose{{0, 0, 0}, {50, 50, 50}});
    const double vo = 1e6, vi = dvxtest::signedVolume(inner);
    EXPECT_NEAR(resultVolume(outer, inner, BOOL_UNION), vo, 1);
    EXPECT_NEAR(resultVolume(outer, inner, BOOL_INTERSECTION), vi, 1);
    // The cavity faces into its void: the volume is the difference.
    EXPECT_NEAR(resultVolume(outer, inner, BOOL_FIRST_MINUS_SECOND), vo - vi, 1);
    EXPECT_NEAR(resultVolume(inner, outer, BOOL_SECOND_MINUS_FIRST), vo - vi, 1);
    EXPECT_NEAR(resultVolume(inner, outer, BOOL_FIRST_MINUS_SECOND), 0, 1e-9);
    Free_GEN3D(outer);
    Free_GEN3D(inner);
}

TEST_F(BooleanInterface, CoplanarContactsAreCountedOnce) {
    struct Case {
        const char* name;
        double a[6], b[6];
        double volumes[4];
    };
    const Case cases[] = {
        // The example of the difference that used to leave a square on both floors.
        {"half overlap on one floor", {0, 0, 0, 2, 2, 2}, {1, 1, 0, 3, 3, 2}, {14, 2, 6, 6}},
        {"abutting faces", {0, 0, 0, 2, 2, 2}, {2, 0.5, 0.5, 3, 1.5, 1.5}, {9, 0, 8, 1}},
        {"standing on top", {0, 0, 0, 4, 4, 2}, {1, 1, 2, 3, 3, 3}, {36, 0, 32, 4}},
        {"same outline", {0, 0, 0, 2, 2, 2}, {0, 0, 0, 2, 2, 2}, {8, 8, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GEN3D* a = box(c.a[0], c.a[1], c.a[2], c.a[3], c.a[4], c.a[5]);
        GEN3D* b = box(c.b[0], c.b[1], c.b[2], c.b[3], c.b[4], c.b[5]);
        expectVolumes(a, b, c.volumes, 1e-3);
        Free_GEN3D(a);
        Free_GEN3D(b);
    }
}

TEST_F(BooleanInterface, FirstInsideAndOutsideOfOperandsApart) {
    GEN3D* a = box(0, 0, 0, 10, 10, 10);
    GEN3D* b = box(20, 0, 0, 30, 10, 10);
    GEN3D* inside = nullptr;
    GEN3D* outside = nullptr;
    GEN3D* merged = nullptr;
    ASSERT_FALSE(run([&] {
                     inside = boolGEN3DwithGEN3D2(a, b, BOOL_FIRST_INSIDE);
                     outside = boolGEN3DwithGEN3D2(a, b, BOOL_FIRST_OUTSIDE);
                     merged = boolGEN3DwithGEN3D2(a, b, BOOL_MERGE);
                 }).raised);
    EXPECT_EQ(inside, nullptr);
    ASSERT_NE(outside, nullptr);
    EXPECT_NEAR(dvxtest::signedVolume(outside), 1000, 1e-3);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->mesh.facetCount, 12);
    EXPECT_EQ(boolGEN3DwithGEN3D2(a, b, 7), nullptr);  // no such operation
    Free_GEN3D(outside);
    Free_GEN3D(merged);
    Free_GEN3D(a);
    Free_GEN3D(b);
}

TEST_F(BooleanInterface, InteractiveBooleanCombinesTwoOfItsFiveParts) {
    GEN3D* a = box(0, 0, 0, 20, 20, 20);
    GEN3D* b = box(10, 10, 10, 30, 30, 30);
    struct Pair {
        int32_t i, j;
        double volume;
    };
    const Pair pairs[] = {{2, 3, 15000}, {0, 1, 1000}, {1, 2, 7000}, {0, 3, 7000}};
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.i * 10 + p.j);
        GEN3D* curves = nullptr;
        const Combination c = combine(a, b, p.i, p.j, &curves);
        ASSERT_NE(c.parts, nullptr);
        EXPECT_EQ(c.count, 5);
        EXPECT_NE(c.parts[4], nullptr);  // the intersection curves
        expectSolid(c.combined, p.volume);
        EXPECT_EQ(curves, nullptr);
        freeParts(c.parts);
        if (c.combined != nullptr) Free_GEN3D(c.combined);
    }
    Free_GEN3D(a);
    Free_GEN3D(b);
}

TEST_F(BooleanInterface, InteractiveBooleanRefusesMisuse) {
    GEN3D* a = box(0, 0, 0, 20, 20, 20);
    GEN3D* b = box(10, 10, 10, 30, 30, 30);
    GEN3D* curves = nullptr;
    GEN3D* results[3] = {};
    int32_t count = 0;
    GEN3D** parts = nullptr;
    ASSERT_FALSE(run([&] {
                     results[0] = boolREP3DdoIT(2, 3, &curves);  // no first step
                     parts = boolGEN3DwithGEN3D(a, b, &count);
                     results[1] = boolREP3DdoIT(7, 2, &curves);  // out of range: NULL, and the step ends
                     results[2] = boolREP3DdoIT(2, 3, &curves);  // a second call
                 }).raised);
    for (GEN3D* r : results) EXPECT_EQ(r, nullptr);
    EXPECT_EQ(curves, nullptr);
    freeParts(parts);
    // The same part twice is that part once.
    GEN3D* same = nullptr;
    ASSERT_FALSE(run([&] {
                     parts = boolGEN3DwithGEN3D(a, b, &count);
                     same = boolREP3DdoIT(2, 2, &curves);
                 }).raised);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->mesh.facetCount, parts[2]->mesh.facetCount);
    Free_GEN3D(same);
    freeParts(parts);
    Free_GEN3D(a);
    Free_GEN3D(b);
}

TEST_F(BooleanInterface, CurvesUniteAndOtherwiseGiveNothing) {
    GEN3D* c1 = closedCurve({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    GEN3D* c2 = closedCurve({{0, 0, 5}, {10, 0, 5}, {0, 10, 5}, {-5, 5, 5}});
    GEN3D* solid = box(0, 0, 0, 10, 10, 10);
    GEN3D* both = nullptr;
    GEN3D* none = nullptr;
    ASSERT_FALSE(run([&] {
                     both = boolGEN3DwithGEN3D2(c1, c2, BOOL_UNION);
                     none = boolGEN3DwithGEN3D2(c1, solid, BOOL_INTERSECTION);
                 }).raised);
    ASSERT_NE(both, nullptr);
    EXPECT_TRUE(both->flags & GEN3D_GROUP);
    int32_t members = 0, points = 0;
    for (const GEN3D* c = both->firstChild; c != nullptr; c = c->next) ++members, points += c->mesh.pointCount;
    EXPECT_EQ(members, 2);
    EXPECT_EQ(points, 7);  // each closed curve comes back without its repeated first point
    EXPECT_EQ(none, nullptr);
    Free_GEN3D(both);
    Free_GEN3D(c1);
    Free_GEN3D(c2);
    Free_GEN3D(solid);
}

TEST_F(BooleanInterface, PlaneCutGivesBothPiecesOfAClosedMesh) {
    GEN3D* target = box(0, 0, 0, 20, 20, 20);
    const POINT3D p0{-5, -5, 5}, p1{25, -5, 5}, p2{25, 25, 5};
    const POINT3D q0{0, 0, 0}, q1{1, 1, 1}, q2{2, 2, 2};
    GEN3D** pieces = nullptr;
    GEN3D** collinear = nullptr;
    ASSERT_FALSE(run([&] {
                     pieces = BoolPunchWithPlane(target, &p0, &p1, &p2);
                     collinear = BoolPunchWithPlane(target, &q0, &q1, &q2);
                 }).raised);
    EXPECT_EQ(collinear, nullptr);
    ASSERT_NE(pieces, nullptr);
    ASSERT_EQ(arraySize(reinterpret_cast<void* const*>(pieces)), 2);
    // The quad of the plane is flat, so each piece is the target on one side of z = 5, closed by the cut.
    double total = 0;
    for (int k = 0; k < 2; ++k) total += std::fabs(dvxtest::signedVolume(pieces[k]));
    EXPECT_NEAR(total, 8000, 1e-2);
    arrayFunc(reinterpret_cast<void* const*>(pieces), [](void* o) { Free_GEN3D(static_cast<GEN3D*>(o)); });
    Free(pieces);  // the objects are freed already: Free on them again would free twice
    Free_GEN3D(target);
}

TEST_F(BooleanInterface, DrilledPlateLosesEachHoleExactly) {
    GEN3D* plate = box(0, 0, 0, 100, 40, 10);
    const double radius = 6, hole = 0.5 * 24 * radius * radius * std::sin(2 * M_PI / 24) * 10;
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        GEN3D* drill = prism(polygon(24, radius, 15 + 22 * k, 20), -5, 15);
        plate = drillOnce(plate, drill, 40000 - (k + 1) * hole);
        ASSERT_NE(plate, nullptr);
    }
    Free_GEN3D(plate);
}

TEST_F(BooleanInterface, ARaiseLeavesTheNextCommandWorking) {
    GEN3D* a = box(0, 0, 0, 20, 20, 20);
    GEN3D* b = box(10, 10, 10, 30, 30, 30);
    // Each allocation of the command refused in turn: it raises, and the next one succeeds.
    const int32_t start = allocationCount();
    GEN3D* r = nullptr;
    ASSERT_FALSE(run([&] { r = boolGEN3DwithGEN3D2(a, b, BOOL_UNION); }).raised);
    Free_GEN3D(r);
    const int32_t total = allocationCount() - start;
    for (int32_t n = 1; n <= total; n += std::max(1, total / 40)) {
        failAllocation(n);
        r = nullptr;
        const bool raised = run([&] { r = boolGEN3DwithGEN3D2(a, b, BOOL_UNION); }).raised;
        EXPECT_TRUE(raised || refusalPending());
        // A run that made fewer allocations than the first leaves the refusal pending: the next must not meet it.
        stopFailing();
        if (!raised && r != nullptr) Free_GEN3D(r);
        ASSERT_FALSE(run([&] { r = boolGEN3DwithGEN3D2(a, b, BOOL_UNION); }).raised);
        EXPECT_NEAR(dvxtest::signedVolume(r), 15000, 1e-2);
        Free_GEN3D(r);
    }
    Free_GEN3D(a);
    Free_GEN3D(b);
}

TEST_F(BooleanInterface, PunchByAProfileRemovesItsPrism) {
    GEN3D* target = box(0, 0, 0, 20, 20, 20);
    GEN3D* profile = closedCurve({{5, 5, 30}, {10, 5, 30}, {10, 10, 30}, {5, 10, 30}});
    Update_Box_GEN3D(target);  // as a host's object has it
    GEN3D** pieces = nullptr;
    ASSERT_FALSE(run([&] { pieces = BoolPunch2REP3D(target, profile); }).raised);
    ASSERT_NE(pieces, nullptr);
    ASSERT_EQ(arraySize(reinterpret_cast<void* const*>(pieces)), 2);
    EXPECT_NEAR(dvxtest::signedVolume(pieces[0]), 8000 - 500, 1e-2);  // the remainder
    EXPECT_NEAR(dvxtest::signedVolume(pieces[1]), 500, 1e-2);         // the punched piece
    arrayFunc(reinterpret_cast<void* const*>(pieces), [](void* o) { Free_GEN3D(static_cast<GEN3D*>(o)); });
    Free(pieces);  // the objects are freed already: Free on them again would free twice
    Free_GEN3D(profile);
    Free_GEN3D(target);
}
