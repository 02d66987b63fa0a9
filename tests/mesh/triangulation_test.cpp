// Triangulation: the triangles of an outline cover it exactly once, whatever the outline, its start point and
// the plane it lies in; the index triangulator and the scan-line inside test.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "cover_check.h"
#include "dalvex.h"
#include "dalvex/triangulation.h"
#include "host/host.h"
#include "polygons.h"

namespace {

using Triangulation = dvxtest::HostTest;

struct Outline2D {
    std::string name;
    std::vector<std::pair<double, double>> corners;
    double area;
};

std::vector<std::pair<double, double>> star(int32_t tips, double outer, double inner) {
    std::vector<std::pair<double, double>> corners;
    for (int32_t k = 0; k < 2 * tips; ++k) {
        const double r = k % 2 ? inner : outer, a = M_PI * k / tips;
        corners.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return corners;
}

// A square of side 10 with a square hole of side 1 at (2, 2), entered along a bridge from the corner (0, 0):
// the outline walks the hole against the outer loop and comes back over the same bridge.
std::vector<std::pair<double, double>> holedSquare() {
    return {{0, 0}, {2, 2}, {2, 3}, {3, 3}, {3, 2}, {2, 2}, {0, 0}, {10, 0}, {10, 10}, {0, 10}};
}

std::vector<Outline2D> outlines() {
    const double starArea = 16 * 0.5 * 0.4 * std::sin(M_PI / 8);  // centre, tip, notch
    return {
        {"L", {{0, 2}, {0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}}, 3},
        {"T", {{0, 2}, {0, 3}, {3, 3}, {3, 2}, {2, 2}, {2, 0}, {1, 0}, {1, 2}}, 5},
        {"comb", {{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}, 11},
        {"star", star(8, 1.0, 0.4), starArea},
        {"holed", holedSquare(), 99},
        {"side points", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {0, 2}}, 4},
    };
}

// The plane z' = 0 turned about a slanted axis and moved away from the origin.
POINT3D tilted(double x, double y) {
    const double a = 0.7, b = 0.4;
    const double x1 = x, y1 = y * std::cos(a), z1 = y * std::sin(a);
    return POINT3D{static_cast<float>(x1 * std::cos(b) - z1 * std::sin(b) + 5), static_cast<float>(y1 - 3),
                   static_cast<float>(x1 * std::sin(b) + z1 * std::cos(b) + 2)};
}

POINT3D minus(const POINT3D& a, const POINT3D& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
POINT3D crossOf(const POINT3D& a, const POINT3D& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

TEST_F(Triangulation, TrianglesCoverTheOutlineExactlyOnceFromEveryStart) {
    const POINT3D normal = crossOf(minus(tilted(1, 0), tilted(0, 0)), minus(tilted(0, 1), tilted(0, 0)));
    for (const Outline2D& outline : outlines()) {
        const int32_t n = static_cast<int32_t>(outline.corners.size());
        for (int32_t start = 0; start < n; ++start) {
            SCOPED_TRACE(outline.name + " from " + std::to_string(start));
            std::vector<POINT3D> points;
            for (int32_t k = 0; k < n; ++k) {
                const auto& c = outline.corners[(start + k) % n];
                points.push_back(tilted(c.first, c.second));
            }
            int32_t count = 0;
            int32_t* map = nullptr;
            int32_t* triangles = Trianguler(points.data(), n, &count, &map);
            ASSERT_GT(count, 0);
            double unsigned_ = 0, signed_ = 0;
            for (int32_t t = 0; t < count; ++t) {
                POINT3D corner[3];
                for (int32_t k = 0; k < 3; ++k) {
                    const int32_t position = triangles[3 * t + k];
                    const int32_t index = map ? map[position] : position;
                    ASSERT_GE(index, 0);
                    ASSERT_LT(index, n);
                    corner[k] = points[index];
                }
                const POINT3D c = crossOf(minus(corner[1], corner[0]), minus(corner[2], corner[0]));
                const double area = 0.5 * std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
                const double side = c.x * normal.x + c.y * normal.y + c.z * normal.z;
                unsigned_ += area;
                signed_ += side >= 0 ? area : -area;
            }
            // All of one sense (the outline's) and of the outline's area: no triangle overlaps another or leaves it.
            EXPECT_NEAR(unsigned_, outline.area, 1e-3 * outline.area);
            EXPECT_NEAR(std::fabs(signed_), outline.area, 1e-3 * outline.area);
            Free(triangles);
            Free(map);
        }
    }
}

// Outlines that users reach, from a few corners to a hundred thousand, at sizes from 0.001 to 10,000: each is
// covered exactly once.
TEST_F(Triangulation, EverySimpleOutlineIsCoveredExactlyOnceAtEverySizeAndScale) {
    struct Case {
        std::string name;
        polygons::Ring ring;
        std::vector<double> scales;
    };
    const std::vector<double> all = {0.001, 0.1, 1, 100, 10000};
    const polygons::Ring comb = {{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1},
                                 {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
    const std::vector<Case> cases = {
        {"comb", comb, all},
        {"star of 16", polygons::star(16, 1, 0.4), all},
        {"star of 1000", polygons::star(1000), {0.1, 1, 100, 10000}},
        {"star of 10000", polygons::star(10000), {1}},
        {"wavy circle of 10000", polygons::wavyCircle(10000), {1, 100}},
        {"random star of 2000", polygons::randomStar(2000, 5), {0.1, 1, 10000}},
        {"maze of 10000", polygons::maze(86, 3), {0.01, 1, 100}},
        {"maze of 300", polygons::maze(15, 8, 0.01), {0.1, 1, 10000}},
        {"spiral of 30000", polygons::spiral(30000), {1}},
        {"spiral of 100000", polygons::spiral(100000), {1}},
        {"wavy circle with 10 holes", polygons::bridged(polygons::wavyCircleWithHoles(4000)), {0.1, 1, 100}},
    };
    for (const Case& c : cases)
        for (const double scale : c.scales) {
            SCOPED_TRACE(c.name + " at " + std::to_string(scale));
            std::vector<POINT3D> points;
            for (const auto& [x, y] : c.ring)
                points.push_back({static_cast<float>(x * scale), static_cast<float>(y * scale), 0});
            int32_t count = 0;
            int32_t* map = nullptr;
            int32_t* triangles = Trianguler(points.data(), static_cast<int32_t>(points.size()), &count, &map);
            EXPECT_TRUE(covertest::coversOnce(points, covertest::cornersOf(points, triangles, count, map), 17));
            Free(triangles);
            Free(map);
        }
}

TEST_F(Triangulation, RedundantPointsAreLeftOutAndMappedBack) {
    const POINT3D points[] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    int32_t count = 0;
    int32_t* map = nullptr;
    int32_t* triangles = Trianguler(points, 6, &count, &map);
    ASSERT_EQ(count, 2);
    ASSERT_NE(map, nullptr);
    // The square's corners survive, in order.
    EXPECT_EQ(map[0], 0);
    EXPECT_EQ(map[1], 3);
    EXPECT_EQ(map[2], 4);
    EXPECT_EQ(map[3], 5);
    Free(triangles);
    Free(map);
}

TEST_F(Triangulation, QuadsSplitAlongTheDiagonalThatSeparates) {
    // Reflex corner at p1: p0 p2 does not separate p1 and p3, so the split runs along p1 p3.
    const POINT3D dart[] = {{0, 0, 0}, {1, 0.3f, 0}, {2, 0, 0}, {1, 2, 0}};
    int32_t count = 0;
    int32_t* map = nullptr;
    int32_t* triangles = Trianguler(dart, 4, &count, &map);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::vector<int32_t>(triangles, triangles + 6), (std::vector<int32_t>{0, 1, 3, 1, 2, 3}));
    Free(triangles);
    const POINT3D square[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    triangles = Trianguler(square, 4, &count, &map);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::vector<int32_t>(triangles, triangles + 6), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
    Free(triangles);
}

TEST_F(Triangulation, FailuresReportMinusOne) {
    const POINT3D points[] = {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}};
    for (int32_t n : {0, 2, 3}) {
        int32_t count = 0;
        int32_t* map = nullptr;
        int32_t* triangles = Trianguler(points, n, &count, &map);
        EXPECT_EQ(count, -1) << n;
        EXPECT_EQ(map, nullptr);
        Free(triangles);
    }
    // Three to six points on a line, in order or back and forth, enclose nothing.
    const POINT3D line[] = {{0, 0, 0}, {1, 2, 3}, {3, 6, 9}, {2, 4, 6}, {4, 8, 12}, {0.5f, 1, 1.5f}};
    for (int32_t n = 3; n <= 6; ++n) {
        int32_t count = 0;
        int32_t* map = nullptr;
        int32_t* triangles = Trianguler(line, n, &count, &map);
        EXPECT_EQ(count, -1) << n;
        Free(triangles);
        Free(map);
    }
}

TEST_F(Triangulation, ThinPolygonsAreTriangulatedAfterTheDilation) {
    // A sliver whose corners are within the tolerance of its long sides at its own scale.
    const POINT3D sliver[] = {
        {0, 0, 0}, {0.0004f, 0, 0}, {0.0005f, 0.00005f, 0}, {0.0004f, 0.0001f, 0}, {0, 0.0001f, 0}};
    int32_t count = 0;
    int32_t* map = nullptr;
    int32_t* triangles = Trianguler(sliver, 5, &count, &map);
    EXPECT_GT(count, 0);
    Free(triangles);
    Free(map);
}

// ---------------------------------------------------------------- index polygons

const POINT3D* gCorners = nullptr;
double turnOf(int32_t a, int32_t b, int32_t c) {
    const POINT3D &p = gCorners[a], &q = gCorners[b], &r = gCorners[c];
    const double t = (double(q.x) - p.x) * (double(r.y) - q.y) - (double(q.y) - p.y) * (double(r.x) - q.x);
    return std::fabs(t) < 1e-9 ? 0 : t;
}

TEST_F(Triangulation, IndexPolygonsBecomeFansWhenConvexAndEarsOtherwise) {
    const POINT3D hexagon[] = {{2, 0, 0}, {1, 1.7f, 0}, {-1, 1.7f, 0}, {-2, 0, 0}, {-1, -1.7f, 0}, {1, -1.7f, 0}};
    gCorners = hexagon;
    int32_t indices[] = {0, 1, 2, 3, 4, 5};
    int32_t triangles[12];
    ASSERT_EQ(triangul(indices, 6, triangles, turnOf), 4);
    EXPECT_EQ(std::vector<int32_t>(triangles, triangles + 12),
              (std::vector<int32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5}));

    // An L with a collinear point on its long side: the point is dropped, the rest clipped into triangles of the
    // L's sense whose area is the L's.
    const POINT3D l[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
    gCorners = l;
    int32_t lIndices[] = {0, 1, 2, 3, 4, 5, 6};
    int32_t lTriangles[15];
    const int32_t made = triangul(lIndices, 7, lTriangles, turnOf);
    ASSERT_GT(made, 0);
    EXPECT_EQ(std::vector<int32_t>(lIndices, lIndices + 6), (std::vector<int32_t>{0, 2, 3, 4, 5, 6}));
    double area = 0;
    for (int32_t t = 0; t < made; ++t) {
        const double turn = turnOf(lTriangles[3 * t], lTriangles[3 * t + 1], lTriangles[3 * t + 2]);
        EXPECT_GT(turn, 0);
        area += turn / 2;
    }
    EXPECT_NEAR(area, 3, 1e-6);

    // Turned the other way, after a flat corner is dropped, three reflex corners remain: no ear, no triangle,
    // and nothing read outside the three.
    const POINT3D clockwise[] = {{0, 0, 0}, {0, 2, 0}, {2, 0, 0}, {1, 0, 0}};
    gCorners = clockwise;
    int32_t cw[] = {0, 1, 2, 3};
    EXPECT_EQ(triangul(cw, 4, lTriangles, turnOf), 0);

    int32_t two[] = {0, 1};
    EXPECT_EQ(triangul(two, 2, lTriangles, turnOf), -1);
    const POINT3D line[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    gCorners = line;
    int32_t flat[] = {0, 1, 2, 3};
    EXPECT_EQ(triangul(flat, 4, lTriangles, turnOf), -1);
}

// ---------------------------------------------------------------- inside test

TEST_F(Triangulation, BoundaryPointsAreInsideAndPointsBeyondAHorizontalSideOutside) {
    const int32_t square[] = {0, 0, 1, 0, 1, 1, 0, 1};
    Make_seg_list(square, 4);
    struct Probe {
        double x, y;
        uint8_t inside;
    } probes[] = {{0.5, 0.5, 1},   {0.5, 1, 1}, {0.5, 0, 1},  {0, 0.5, 1}, {1, 1, 1},
                  {0.5, 1.001, 0}, {1.5, 1, 0}, {-0.5, 0, 0}, {2, 0.5, 0}, {0.99995, 0.5, 1}};
    for (const Probe& p : probes) EXPECT_EQ(Inside_seg_list_FLOAT(p.x, p.y), p.inside) << p.x << ", " << p.y;
    const int32_t point[] = {1, 1};
    EXPECT_EQ(Inside_seg_list(point), 1);

    // A lowest apex is on the boundary, so inside; a point under it is not.
    const POINT3D triangle[] = {{0, 0, 0}, {2, 2, 0}, {-2, 2, 0}};
    Make_seg_list_POINT3D(triangle, 3);
    EXPECT_EQ(Inside_seg_list_FLOAT(0, 0), 1);
    EXPECT_EQ(Inside_seg_list_FLOAT(0, -0.01), 0);
    EXPECT_EQ(Inside_seg_list_FLOAT(0, 1), 1);
    EXPECT_EQ(Inside_seg_list_FLOAT(1.5, 1), 0);
    Release_seg_list();
    EXPECT_EQ(Inside_seg_list_FLOAT(0, 1), 0);
}

// Away from the boundary and from the heights of the corners, where the scan line's tolerance decides, the inside
// test is the even-odd rule; a star of many thin spikes, whose scan lines each cross hundreds of sides, checks it
// against a plain count of crossings.
TEST_F(Triangulation, TheInsideTestOfAManySpikedStarFollowsTheEvenOddRule) {
    const std::vector<std::pair<double, double>> corners = star(500, 100, 40);
    std::vector<POINT3D> outline;
    for (const auto& [x, y] : corners) outline.push_back({static_cast<float>(x), static_cast<float>(y), 0});
    const size_t n = outline.size();
    auto evenOdd = [&](double x, double y) {
        bool in = false;
        for (size_t k = 0; k < n; ++k) {
            const POINT3D &a = outline[k], &b = outline[(k + 1) % n];
            if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y)) in = !in;
        }
        return in;
    };
    auto clear = [&](double x, double y) {
        for (size_t k = 0; k < n; ++k) {
            const POINT3D &a = outline[k], &b = outline[(k + 1) % n];
            if (std::fabs(a.y - y) < 0.01) return false;
            const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
            const double t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            if (std::hypot(a.x + t * dx - x, a.y + t * dy - y) < 0.01) return false;
        }
        return true;
    };
    Make_seg_list_POINT3D(outline.data(), static_cast<int32_t>(n));
    int32_t asked = 0, inside = 0;
    for (int32_t i = 0; i < 120; ++i)
        for (int32_t j = 0; j < 120; ++j) {
            const double x = -105 + 210 * (i + 0.37) / 120, y = -105 + 210 * (j + 0.61) / 120;
            if (!clear(x, y)) continue;
            ++asked;
            inside += evenOdd(x, y) ? 1 : 0;
            EXPECT_EQ(Inside_seg_list_FLOAT(x, y), evenOdd(x, y) ? 1 : 0) << x << ", " << y;
        }
    Release_seg_list();
    EXPECT_GT(asked, 10000);
    EXPECT_GT(inside, 3000);
}

// A scan line that passes within the tolerance above a top corner, where two nearly level edges meet going down,
// meets them there and not where their lines run on past the corner: a point beside the corner, thirty tolerances
// inside the outline, is inside (the midpoint of two notches of a star of 1,000 corners, on the line of the notch
// between them).
TEST_F(Triangulation, APointBesideATopCornerIsInsideWhenTheScanLinePassesJustAboveIt) {
    std::vector<POINT3D> outline;
    for (const auto& [x, y] : polygons::star(1000))
        outline.push_back({static_cast<float>(x), static_cast<float>(y), 0});
    Make_seg_list_POINT3D(outline.data(), static_cast<int32_t>(outline.size()));
    const POINT3D &a = outline[993], &notch = outline[995], &b = outline[997];
    const double x = (double(a.x) + b.x) / 2, y = (double(a.y) + b.y) / 2;
    ASSERT_LT(std::fabs(y - notch.y), 0.0001);
    ASSERT_GT(notch.x - x, 30 * 0.0001);
    EXPECT_EQ(Inside_seg_list_FLOAT(x, y), 1);
    // Right of the corner, in the gap between the two spikes, is outside.
    EXPECT_EQ(Inside_seg_list_FLOAT(notch.x + 0.5, notch.y - 0.015), 0);
    Release_seg_list();
}

// An outline whose making runs out of memory is left empty: nothing is inside it, and testing it reads nothing
// that was not made.
TEST_F(Triangulation, AnOutlineThatRanOutOfMemoryHoldsNothing) {
    const std::vector<std::pair<double, double>> corners = star(50, 10, 4);
    std::vector<POINT3D> outline;
    for (const auto& [x, y] : corners) outline.push_back({static_cast<float>(x), static_cast<float>(y), 0});
    const auto make = [&] { Make_seg_list_POINT3D(outline.data(), static_cast<int32_t>(outline.size())); };
    for (int32_t refused = 1;; ++refused) {
        failAllocation(refused);
        if (!run(make).raised) break;
        EXPECT_EQ(Inside_seg_list_FLOAT(0, 0), 0) << refused;
        ASSERT_LT(refused, 1000);
    }
    EXPECT_EQ(Inside_seg_list_FLOAT(0, 0), 1);
    Release_seg_list();
}

}  // namespace
