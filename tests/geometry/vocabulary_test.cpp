// The shared vocabulary: point operators, tolerant comparison, the point grid, the box tree and the tolerant
// sort, each against the plain definition it replaces.
#include <gtest/gtest.h>

#include "host/host.h"

#include <algorithm>
#include <random>
#include <vector>

#include "dalvex/geometry.h"
#include "geometry/spatial_index.h"
#include "geometry/tolerant_sort.h"
#include "geometry/vector.h"

using namespace dalvex;

using BoxIndex = dvxtest::HostTest;
using PointIndex = dvxtest::HostTest;
using TolerantSort = dvxtest::HostTest;
using Vocabulary = dvxtest::HostTest;

TEST_F(Vocabulary, OperatorsFollowTheVectorIdentities) {
    const POINT3D a{1, 2, 3}, b{-4, 0.5f, 2};
    EXPECT_TRUE(samePoint(a + b - b, a));
    EXPECT_TRUE(samePoint((a * 4.0) / 4.0, a));
    EXPECT_NEAR(dot(cross(a, b), a), 0, 1e-5);
    EXPECT_NEAR(dot(cross(a, b), b), 0, 1e-5);
    // Lagrange's identity, here with numbers: the cross product (2.5, -14, 8.5) has squared length
    // 274.5, the dot product is 3, and 274.5 + 9 = 14 * 20.25 = 283.5.
    EXPECT_NEAR(lengthSquared(cross(a, b)) + dot(a, b) * dot(a, b), lengthSquared(a) * lengthSquared(b), 1e-3);
    EXPECT_NEAR(length(normalised(b)), 1, 1e-6);
    const POINT3D tiny{0.00005f, 0, 0};
    EXPECT_EQ(normalised(tiny).x, tiny.x);  // too short to normalise: kept as it is
}

TEST_F(Vocabulary, ComparePointsFollowsTheSortRules) {
    // The differences are first added up, and a sum below 0.0003 makes the points equal. Otherwise
    // the first of x, y and z that differs enough decides. In the fifth case the sum is 0.00033, x
    // and y differ by only 0.00009 each, and so z gives -1. The last case sits at the limit of the
    // sum and must not count as equal.
    struct Case {
        POINT3D a, b;
        int expected;
    } cases[] = {
        {{0, 0, 0}, {0.0002f, 0, 0}, 0},                 // sum below 0.0003
        {{0, 0, 0}, {0.00005f, 0.00005f, 0.0003f}, -1},  // x and y too close to decide: z decides
        {{1, 0, 0}, {0, 5, 5}, 1},                       // x decides first
        {{0, 1, 0}, {0.00009f, 0, 9}, 1},                // x below 0.0001: y decides
        {{0, 0, 0}, {0.00009f, 0.00009f, 0.00015f}, -1},
        {{0, 0, -0.0f}, {0.0003f, 0, 0}, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(comparePoints(c.a, c.b), c.expected) << c.b.x << " " << c.b.y << " " << c.b.z;
        // The pointer form must agree with the reference form on every case.
        EXPECT_EQ(Compare_POINT3D(&c.a, &c.b), c.expected);
    }
    // This is the first pair of the table: comparePoints calls it equal because 0.0002 is below
    // 0.0003, but samePoint with its default tolerance does not.
    const POINT3D o{0, 0, 0}, near{0.0002f, 0, 0};
    EXPECT_FALSE(samePoint(o, near));  // the two equalities differ, as documented
}

namespace {

// Returns the lowest matching index, or -1 when nothing is near enough. PointGrid::find is held to
// the same answer, even when several stored points match.
int32_t firstEqualByScan(const std::vector<POINT3D>& pts, const POINT3D& p, double tolerance) {
    for (size_t i = 0; i < pts.size(); ++i)
        if (samePoint(pts[i], p, tolerance)) return static_cast<int32_t>(i);
    return -1;
}

// Points on a coarse lattice with jitter around the tolerance, so that many queries sit on cell borders.
std::vector<POINT3D> clusteredPoints(std::mt19937& rng, int count, double tolerance) {
    // Lattice sites are 3 tolerances apart and the jitter reaches 1.5 either way, so neighbouring
    // clusters just meet and near misses are common.
    std::uniform_int_distribution<int> cell(-5, 5);
    std::uniform_real_distribution<double> jitter(-1.5 * tolerance, 1.5 * tolerance);
    std::vector<POINT3D> pts;
    for (int i = 0; i < count; ++i)
        pts.push_back(point(cell(rng) * 3 * tolerance + jitter(rng), cell(rng) * 3 * tolerance + jitter(rng),
                            cell(rng) * 3 * tolerance + jitter(rng)));
    return pts;
}

}  // namespace

TEST_F(PointIndex, FindsTheSamePointAsALinearScan) {
    std::mt19937 rng(7);
    for (double tolerance : {kPointTolerance, 0.01, 2.5}) {
        SCOPED_TRACE(tolerance);
        const std::vector<POINT3D> stored = clusteredPoints(rng, 600, tolerance);
        PointGrid grid(tolerance);
        // Each id is the point's position in stored, which lets find be compared directly with the
        // scan's index.
        for (size_t i = 0; i < stored.size(); ++i) grid.add(stored[i], static_cast<int32_t>(i));
        // The queries are fresh draws from the same lattice, so they hit some stored points and
        // miss others.
        const std::vector<POINT3D> queries = clusteredPoints(rng, 600, tolerance);
        for (const POINT3D& q : queries) ASSERT_EQ(grid.find(q), firstEqualByScan(stored, q, tolerance));
    }
}

TEST_F(PointIndex, FollowsMovedPointsAndBuildsAsItDeduplicates) {
    std::mt19937 rng(11);
    std::vector<POINT3D> pts = clusteredPoints(rng, 400, kPointTolerance);
    // The grid is built without a tolerance and then compared with scans at kPointTolerance, so
    // its default has to match that value.
    PointGrid grid;
    std::vector<POINT3D> distinct;
    for (const POINT3D& p : pts) {
        const int32_t same = grid.find(p);
        ASSERT_EQ(same, firstEqualByScan(distinct, p, kPointTolerance));
        if (same < 0) {
            // The id is the size before the push, which keeps the grid's ids and the positions in
            // distinct in step.
            grid.add(p, static_cast<int32_t>(distinct.size()));
            distinct.push_back(p);
        }
    }
    for (int32_t e = 0; e < grid.count(); e += 3) {
        // The vector and the grid must receive the same new position. Moved points may land within
        // the tolerance of others, and the lowest index still has to win.
        distinct[e] = distinct[e] + POINT3D{0.001f, -0.0007f, 0.0002f};
        grid.moveTo(e, distinct[e]);
    }
    for (const POINT3D& q : clusteredPoints(rng, 400, kPointTolerance))
        ASSERT_EQ(grid.find(q), firstEqualByScan(distinct, q, kPointTolerance));
}

TEST_F(BoxIndex, ReportsWhatIntersectBoxReportsOnEveryBox) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> at(-10, 10), size(0, 2), tiny(-0.0002f, 0.0002f);
    auto randomBox = [&](bool mayInvert) {
        const float x = at(rng), y = at(rng), z = at(rng);
        BOX b{x, x + size(rng), y, y + size(rng), z, z + size(rng)};
        // About one box in ten has its y limits swapped, so the tree must treat inverted boxes
        // just as IntersectBox does.
        if (mayInvert && rng() % 10 == 0) std::swap(b.ymin, b.ymax);
        if (rng() % 4 == 0) b.xmax = b.xmin + tiny(rng);  // flat boxes and boxes a hair inverted
        return b;
    };
    std::vector<BOX> boxes;
    for (int i = 0; i < 700; ++i) boxes.push_back(randomBox(true));
    // An empty box with its limits at the extremes of float must not upset the bounds of the rest
    // of the tree.
    boxes.push_back(BOX{3.4028235e38f, -3.4028235e38f, 3.4028235e38f, -3.4028235e38f, 3.4028235e38f, -3.4028235e38f});
    BoxTree tree;
    tree.build(boxes.data(), static_cast<int32_t>(boxes.size()));
    // One buffer serves all queries, so each call has to replace the previous result and not
    // append to it.
    TrackedBuffer<int32_t> found;
    for (int q = 0; q < 300; ++q) {
        const BOX query = randomBox(true);
        // The expected indices are gathered in ascending order and the tree's answer is compared
        // unsorted, so its order is tested too.
        std::vector<int32_t> expected;
        for (size_t i = 0; i < boxes.size(); ++i)
            if (IntersectBox(&boxes[i], &query)) expected.push_back(static_cast<int32_t>(i));
        tree.overlappingInOrder(query, found);
        ASSERT_EQ(std::vector<int32_t>(found.begin(), found.end()), expected);
    }
}

TEST_F(TolerantSort, SortsByAConsistentOrderAndStaysInBoundsWithAnInconsistentOne) {
    std::mt19937 rng(5);
    std::vector<int32_t> values(1000);
    for (int32_t& v : values) v = static_cast<int32_t>(rng() % 100);
    std::vector<int32_t> sorted = values;
    // The values lie between 0 and 99, so the subtraction cannot overflow. With 1000 entries there
    // are many duplicates.
    sortTolerant(sorted.data(), static_cast<int32_t>(sorted.size()), [](int32_t a, int32_t b) { return a - b; });
    std::vector<int32_t> reference = values;
    std::sort(reference.begin(), reference.end());
    EXPECT_EQ(sorted, reference);

    // Points spaced just under the sort tolerance: each compares equal to its neighbours but not to points
    // further off, which no strict weak order allows.
    std::vector<POINT3D> pts;
    // At equal y, x = 0 equals 0.00025 and 0.00025 equals 0.0005, yet 0 sorts before 0.0005
    // because their difference is above 0.0003.
    for (int i = 0; i < 2000; ++i) pts.push_back(point((rng() % 50) * 0.00025, (rng() % 3) * 0.0001, 0));
    std::vector<POINT3D> copy = pts;
    sortTolerantBytes(copy.data(), static_cast<int32_t>(copy.size()), sizeof(POINT3D),
                      [](const void* a, const void* b) { return static_cast<int>(Compare_POINT3D(a, b)); });
    // The key compares coordinates exactly. Sorting both lists by it shows whether a point was
    // lost, doubled or altered, which the tolerant comparison could hide.
    auto key = [](const POINT3D& p) { return std::make_tuple(p.x, p.y, p.z); };
    std::vector<std::tuple<float, float, float>> before, after;
    for (const POINT3D& p : pts) before.push_back(key(p));
    for (const POINT3D& p : copy) after.push_back(key(p));
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after);  // a permutation of the input
    // Only neighbours are checked, because with a comparison that is not transitive their order
    // implies nothing about points further apart.
    for (size_t i = 1; i < copy.size(); ++i) EXPECT_LE(Compare_POINT3D(&copy[i - 1], &copy[i]), 0) << i;
}
