// The operations and the side selection read against what they promise: every operation code with curve and
// solid operands, the combinations of the interactive boolean (crossing and apart), the shells a cut leaves
// untouched, a cut that leaves and rejoins one edge, punches of closed and open targets, and the refusal of a
// curve that bounds nothing. Truths are closed-form volumes and areas.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "boolean/results.h"
#include "boolean/shapes.h"
#include "host/host.h"
#include "host/mesh_checker.h"

using namespace booltest;

namespace {

using OperationsReading = BooleanTest;

// The rings of an axis-aligned box, counter-clockwise seen from outside.
void addBoxRings(std::vector<Ring>& faces, double x0, double y0, double z0, double x1, double y1, double z1,
                 bool withTop = true) {
    auto P = [&](int i) {
        return POINT4D{static_cast<float>(i & 1 ? x1 : x0), static_cast<float>(i & 2 ? y1 : y0),
                       static_cast<float>(i & 4 ? z1 : z0), 0};
    };
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (int k = 0; k < 6; ++k) {
        if (k == 1 && !withTop) continue;
        faces.push_back({P(quads[k][0]), P(quads[k][1]), P(quads[k][2]), P(quads[k][3])});
    }
}

const uint32_t kAllCodes[] = {BOOL_UNION, BOOL_INTERSECTION,  BOOL_SECOND_MINUS_FIRST, BOOL_FIRST_INSIDE,
                              BOOL_MERGE, BOOL_FIRST_OUTSIDE, BOOL_FIRST_MINUS_SECOND};

}  // namespace

TEST_F(OperationsReading, CurveOperandsUniteOnlyWithCurves) {
    GEN3D* curve = closedCurve({{0, 0, 5}, {10, 0, 5}, {10, 10, 5}, {0, 10, 5}});
    GEN3D* other = closedCurve({{20, 0, 5}, {30, 0, 5}, {25, 10, 5}});
    GEN3D* solid = box(0, 0, 0, 10, 10, 10);
    struct Case {
        const char* name;
        const GEN3D* a;
        const GEN3D* b;
    };
    const Case cases[] = {
        {"curve, solid", curve, solid}, {"solid, curve", solid, curve}, {"curve, curve", curve, other}};
    for (const Case& c : cases) {
        for (uint32_t code : kAllCodes) {
            SCOPED_TRACE(std::string(c.name) + ", code " + std::to_string(code));
            GEN3D* r = nullptr;
            ASSERT_FALSE(run([&] { r = boolGEN3DwithGEN3D2(c.a, c.b, code); }).raised);
            const bool bothCurves = c.a == curve && c.b == other;
            if (code == BOOL_UNION && bothCurves) {
                ASSERT_NE(r, nullptr);
                EXPECT_TRUE(r->flags & GEN3D_GROUP);
                int32_t points = 0;
                for (const GEN3D* m = r->firstChild; m != nullptr; m = m->next) points += m->mesh.pointCount;
                EXPECT_EQ(points, 7);
            } else {
                EXPECT_EQ(r, nullptr);
            }
            if (r != nullptr) Free_GEN3D(r);
        }
    }
    Free_GEN3D(curve);
    Free_GEN3D(other);
    Free_GEN3D(solid);
}

TEST_F(OperationsReading, ACurveThatBoundsNothingIsRefusedAndTheNextCommandWorks) {
    GEN3D* straight = closedCurve({{0, 0, 0}, {5, 5, 5}, {10, 10, 10}});
    GEN3D* a = box(0, 0, 0, 20, 20, 20);
    GEN3D* b = box(10, 10, 10, 30, 30, 30);
    GEN3D* r = nullptr;
    EXPECT_TRUE(run([&] { r = boolGEN3DwithGEN3D2(a, straight, BOOL_UNION); }).raised);
    // The operands are untouched and the engine starts afresh.
    EXPECT_NEAR(dvxtest::signedVolume(a), 8000, 1e-3);
    EXPECT_EQ(a->mesh.facetCount, 6);
    EXPECT_NEAR(resultVolume(a, b, BOOL_UNION), 15000, 1e-2);
    Free_GEN3D(straight);
    Free_GEN3D(a);
    Free_GEN3D(b);
}

// Each case once gave the wrong solid: shells of A that B does not cross vanished, or a cut that leaves and
// rejoins one edge of a face (a notch) kept the wrong pocket.
TEST_F(OperationsReading, ShellsAndPocketsOfOneMeshAreKeptByWhereTheyLie) {
    struct Case {
        const char* name;
        double b[6];
        double volumes[4];  // union, intersection, A minus B, B minus A
    };
    // A: one mesh of two box shells of 8000 each, [0,20]^3 and [50,70]x[0,20]x[0,20].
    const Case cases[] = {
        {"B notches an edge of the first", {5, -5, 15, 15, 5, 25}, {16750, 250, 15750, 750}},
        {"B crosses the first", {10, 10, 10, 30, 30, 30}, {23000, 1000, 15000, 7000}},
        {"B holds the second, crosses none", {45, -5, -5, 75, 25, 25}, {35000, 8000, 8000, 19000}},
        {"B apart from both", {100, 0, 0, 110, 10, 10}, {17000, 0, 16000, 1000}},
    };
    std::vector<Ring> rings;
    addBoxRings(rings, 0, 0, 0, 20, 20, 20);
    addBoxRings(rings, 50, 0, 0, 70, 20, 20);
    GEN3D* a = meshOf(rings);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GEN3D* b = box(c.b[0], c.b[1], c.b[2], c.b[3], c.b[4], c.b[5]);
        expectVolumes(a, b, c.volumes, 0.05);
        Free_GEN3D(b);
    }
    Free_GEN3D(a);
}

TEST_F(OperationsReading, APlaneCutKeepsTheShellItDoesNotCross) {
    std::vector<Ring> rings;
    addBoxRings(rings, 0, 0, 0, 20, 20, 20);
    addBoxRings(rings, 50, 0, 10, 70, 20, 30);
    GEN3D* target = meshOf(rings);
    // The plane z = 5, normal +z, through the first shell; the second lies wholly above it.
    const POINT3D p0{-5, -5, 5}, p1{25, -5, 5}, p2{25, 25, 5};
    GEN3D** pieces = nullptr;
    ASSERT_FALSE(run([&] { pieces = BoolPunchWithPlane(target, &p0, &p1, &p2); }).raised);
    ASSERT_NE(pieces, nullptr);
    ASSERT_EQ(arraySize(reinterpret_cast<void* const*>(pieces)), 2);
    for (int k = 0; k < 2; ++k) EXPECT_TRUE(dvxtest::meshIsSound(pieces[k], {.closed = true, .wound = true}));
    // The remainder: the first shell above the plane and all of the second; the piece cut off: the first below.
    // (The cutting quad is finite, but reaches far beyond both.)
    EXPECT_NEAR(dvxtest::signedVolume(pieces[0]), 6000 + 8000, 0.05);
    EXPECT_NEAR(dvxtest::signedVolume(pieces[1]), 2000, 0.05);
    freeResults(pieces);
    Free_GEN3D(target);
}

TEST_F(OperationsReading, PunchOfAnOpenTargetGivesItsOutsideThenItsInside) {
    // A box without its top, punched from above by a square: only the floor is crossed.
    std::vector<Ring> rings;
    addBoxRings(rings, 0, 0, 0, 20, 20, 20, false);
    GEN3D* target = meshOf(rings);
    Update_Box_GEN3D(target);
    GEN3D* profile = closedCurve({{5, 5, 30}, {10, 5, 30}, {10, 10, 30}, {5, 10, 30}});
    GEN3D** pieces = nullptr;
    GEN3D** again = nullptr;
    // A second punch starts its own array: the caller's first one stays theirs, whole.
    ASSERT_FALSE(run([&] {
                     pieces = BoolPunch2REP3D(target, profile);
                     again = BoolPunch2REP3D(target, profile);
                 }).raised);
    for (GEN3D** result : {pieces, again}) {
        ASSERT_NE(result, nullptr);
        ASSERT_EQ(arraySize(reinterpret_cast<void* const*>(result)), 2);
        EXPECT_NEAR(dvxtest::surfaceArea(result[0]), 5 * 400 - 25, 1e-2);
        EXPECT_NEAR(dvxtest::surfaceArea(result[1]), 25, 1e-3);
    }
    EXPECT_NE(pieces, again);
    freeResults(pieces);
    freeResults(again);
    Free_GEN3D(profile);
    Free_GEN3D(target);
}

TEST_F(OperationsReading, InteractivePairsCombineAsNamed) {
    GEN3D* curvesSentinel = reinterpret_cast<GEN3D*>(static_cast<uintptr_t>(0x10));
    struct Pair {
        const char* name;
        double b[6];  // A is [0,20]^3
        int32_t i, j;
        int32_t count;           // non-NULL parts of the first step
        double volume;           // of the combination, 0 for NULL; negative: the area of an open combination
        int32_t curves;          // -1 left alone, 0 handed out as NULL, 1 handed out
        bool combinationCurves;  // the combination is the curves themselves
    };
    const Pair pairs[] = {
        {"crossing: curves alone", {10, 10, 10, 30, 30, 30}, 4, -1, 5, 0, 1, false},
        {"crossing: A outside B and the curves", {10, 10, 10, 30, 30, 30}, 2, 4, 5, -2100, 1, false},
        {"crossing: the curves named twice", {10, 10, 10, 30, 30, 30}, 4, 4, 5, 0, 1, false},
        {"crossing: the curves as the combination", {10, 10, 10, 30, 30, 30}, -1, 4, 5, 0, -1, true},
        {"crossing: nothing named", {10, 10, 10, 30, 30, 30}, -1, -1, 5, 0, -1, false},
        {"crossing: index past the parts", {10, 10, 10, 30, 30, 30}, 5, 0, 5, 0, -1, false},
        {"apart: both", {40, 0, 0, 50, 10, 10}, 2, 3, 2, 9000, -1, false},
        {"apart: A minus B is A", {40, 0, 0, 50, 10, 10}, 1, 2, 2, 8000, -1, false},
        {"apart: B minus A is B", {40, 0, 0, 50, 10, 10}, 0, 3, 2, 1000, -1, false},
        {"apart: the intersection is empty", {40, 0, 0, 50, 10, 10}, 0, 1, 2, 0, -1, false},
        {"apart: no curves to hand out", {40, 0, 0, 50, 10, 10}, 3, 4, 2, 1000, 0, false},
    };
    GEN3D* a = box(0, 0, 0, 20, 20, 20);
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.name);
        GEN3D* b = box(p.b[0], p.b[1], p.b[2], p.b[3], p.b[4], p.b[5]);
        GEN3D* curves = curvesSentinel;
        const Combination c = combine(a, b, p.i, p.j, &curves);
        GEN3D* combined = c.combined;
        ASSERT_NE(c.parts, nullptr);
        EXPECT_EQ(c.count, p.count);
        if (p.combinationCurves) {
            ASSERT_NE(combined, nullptr);
            EXPECT_TRUE(combined->flags & (GEN3D_CURVE | GEN3D_GROUP));
        } else if (p.volume < 0) {
            // Three whole faces of A and three with B's corner square cut away.
            ASSERT_NE(combined, nullptr);
            EXPECT_TRUE(dvxtest::meshIsSound(combined, {.closed = false, .wound = true}));
            EXPECT_NEAR(dvxtest::surfaceArea(combined), -p.volume, 1e-2);
        } else {
            expectSolid(combined, p.volume);
        }
        if (p.curves < 0) {
            EXPECT_EQ(curves, curvesSentinel);
        } else if (p.curves == 0) {
            EXPECT_EQ(curves, nullptr);
        } else {
            ASSERT_NE(curves, curvesSentinel);
            ASSERT_NE(curves, nullptr);
            EXPECT_TRUE(curves->flags & (GEN3D_CURVE | GEN3D_GROUP));
        }
        if (curves != curvesSentinel && curves != nullptr) Free_GEN3D(curves);
        if (combined != nullptr) Free_GEN3D(combined);
        freeParts(c.parts);
        // Whatever was asked, the step ended: a second combination answers NULL.
        GEN3D* again = nullptr;
        ASSERT_FALSE(run([&] { again = boolREP3DdoIT(2, 3, nullptr); }).raised);
        EXPECT_EQ(again, nullptr);
        Free_GEN3D(b);
    }
    Free_GEN3D(a);
}

TEST_F(OperationsReading, ACombinationWithoutAFirstStepAnswersNull) {
    GEN3D* a = box(0, 0, 0, 20, 20, 20);
    GEN3D** parts = nullptr;
    int32_t count = -1;
    GEN3D* combined = nullptr;
    ASSERT_FALSE(run([&] {
                     parts = boolGEN3DwithGEN3D(a, nullptr, &count);
                     combined = boolREP3DdoIT(2, 3, nullptr);
                 }).raised);
    EXPECT_EQ(parts, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(combined, nullptr);
    Free_GEN3D(a);
}

TEST_F(OperationsReading, APlaneThroughAFineSphereChainsEveryCutOnItsOneFace) {
    // Every segment of the cut lies on the one face of the cutting quad; the plane z = 7 misses the sphere's
    // rings of points, so the cut crosses each facet it meets.
    GEN3D* target = sphere(100, 120, 60);
    const POINT3D p0{-150, -150, 7}, p1{150, -150, 7}, p2{150, 150, 7};
    GEN3D** pieces = nullptr;
    ASSERT_FALSE(run([&] { pieces = BoolPunchWithPlane(target, &p0, &p1, &p2); }).raised);
    ASSERT_NE(pieces, nullptr);
    ASSERT_EQ(arraySize(reinterpret_cast<void* const*>(pieces)), 2);
    double total = 0;
    for (int k = 0; k < 2; ++k) {
        EXPECT_TRUE(dvxtest::meshIsSound(pieces[k], {.closed = true, .wound = true}));
        total += dvxtest::signedVolume(pieces[k]);
    }
    const double whole = dvxtest::signedVolume(target);
    EXPECT_NEAR(total, whole, 1e-4 * whole);
    // The part above the plane is the smaller.
    EXPECT_LT(dvxtest::signedVolume(pieces[0]), whole / 2);
    freeResults(pieces);
    Free_GEN3D(target);
}

TEST_F(OperationsReading, TheInteractiveCurvesTraceWhereTheSurfacesMeet) {
    // B's corner [10,30]^3 enters A = [0,20]^3: on each of B's three faces inside A the surfaces meet along an
    // open L of two sides of 10, ending on the face's edges.
    GEN3D* a = box(0, 0, 0, 20, 20, 20);
    GEN3D* b = box(10, 10, 10, 30, 30, 30);
    GEN3D* curves = nullptr;
    const Combination combination = combine(a, b, 4, -1, &curves);
    EXPECT_EQ(combination.combined, nullptr);
    ASSERT_NE(curves, nullptr);
    ASSERT_TRUE(curves->flags & GEN3D_GROUP);
    int32_t loops = 0;
    double length = 0;
    for (const GEN3D* c = curves->firstChild; c != nullptr; c = c->next) {
        ++loops;
        EXPECT_TRUE(c->flags & GEN3D_CURVE);
        EXPECT_TRUE(c->flags & GEN3D_OPEN);
        for (int32_t k = 0; k + 1 < c->mesh.pointCount; ++k) {
            const POINT3D& p = c->mesh.points[k];
            const POINT3D& q = c->mesh.points[k + 1];
            length += std::sqrt(double(q.x - p.x) * (q.x - p.x) + double(q.y - p.y) * (q.y - p.y) +
                                double(q.z - p.z) * (q.z - p.z));
        }
    }
    EXPECT_EQ(loops, 3);
    EXPECT_NEAR(length, 60, 1e-3);
    Free_GEN3D(curves);
    freeParts(combination.parts);
    Free_GEN3D(a);
    Free_GEN3D(b);
}

TEST_F(OperationsReading, InteractiveCombinationsOfOperandsLyingOnEachOtherAreClosed) {
    // Where the operands share part of a face (a floor, the whole surface, a contact), that area belongs to no
    // part: each combination gives it back as its operation does.
    struct Pair {
        const char* name;
        double b[6];  // A is [0,20]^3
        int32_t i, j;
        double volume;  // 0 for NULL
    };
    const double floorB[6] = {10, 10, 0, 30, 30, 20}, equal[6] = {0, 0, 0, 20, 20, 20},
                 contact[6] = {20, 5, 5, 30, 15, 15};
    auto row = [](const char* name, const double* b, int32_t i, int32_t j, double volume) {
        Pair p{name, {}, i, j, volume};
        for (int k = 0; k < 6; ++k) p.b[k] = b[k];
        return p;
    };
    const Pair pairs[] = {
        row("shared floor: union", floorB, 2, 3, 14000),
        row("shared floor: intersection", floorB, 0, 1, 2000),
        row("shared floor: A minus B", floorB, 1, 2, 6000),
        row("shared floor: B minus A", floorB, 3, 0, 6000),
        row("shared floor: A", floorB, 0, 2, 8000),
        row("shared floor: B", floorB, 3, 1, 8000),
        row("equal: union", equal, 2, 3, 8000),
        row("equal: intersection", equal, 0, 1, 8000),
        row("equal: A minus B", equal, 1, 2, 0),
        row("equal: A", equal, 2, 0, 8000),
        row("contact: union", contact, 2, 3, 9000),
        row("contact: intersection", contact, 0, 1, 0),
        row("contact: A minus B", contact, 2, 1, 8000),
        row("contact: B minus A", contact, 0, 3, 1000),
    };
    GEN3D* a = box(0, 0, 0, 20, 20, 20);
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.name);
        GEN3D* b = box(p.b[0], p.b[1], p.b[2], p.b[3], p.b[4], p.b[5]);
        const Combination c = combine(a, b, p.i, p.j);
        expectSolid(c.combined, p.volume);
        if (c.combined != nullptr) Free_GEN3D(c.combined);
        freeParts(c.parts);
        Free_GEN3D(b);
    }
    Free_GEN3D(a);
}
