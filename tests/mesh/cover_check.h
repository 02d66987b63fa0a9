// The exact-cover check of a triangulation: its triangles cover an outline once, computed apart from the code.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "dalvex.h"
#include "polygons.h"

namespace covertest {

using Triangles = std::vector<std::array<POINT3D, 3>>;

/// The corners of count triangles given as positions (through map when not NULL) in the outline; an empty list
/// when a position is out of range or count is not positive.
inline Triangles cornersOf(const std::vector<POINT3D>& outline, const int32_t* triangles, int32_t count,
                           const int32_t* map) {
    Triangles corners;
    for (int32_t t = 0; t < count; ++t) {
        std::array<POINT3D, 3> c;
        for (int32_t k = 0; k < 3; ++k) {
            const int32_t position = triangles[3 * t + k];
            const int32_t index = map ? map[position] : position;
            if (index < 0 || index >= static_cast<int32_t>(outline.size())) return {};
            c[k] = outline[static_cast<size_t>(index)];
        }
        corners.push_back(c);
    }
    return corners;
}

/// The triangles of a shape's facets (each facet must be a triangle).
inline Triangles trianglesOf(const GEN3D* shape) {
    Triangles corners;
    const REP3D& mesh = shape->mesh;
    for (int32_t at = 0, f = 0; f < mesh.facetCount; ++f) {
        const int32_t n = mesh.facets[at];
        if (n == 3)
            corners.push_back(
                {mesh.points[mesh.facets[at + 1]], mesh.points[mesh.facets[at + 2]], mesh.points[mesh.facets[at + 3]]});
        at += 1 + n;
    }
    return corners;
}

// Whether the triangles of an outline cover it exactly once: their signed areas, all of the outline's sense, add
// up to its shoelace area, and sample points inside the outline (by the even-odd rule, away from its edges) lie
// in exactly one triangle, those outside in none. Points the triangulation left out (on a straight side within
// the tolerance) may take a sliver of at most the tolerance times the perimeter.
inline ::testing::AssertionResult coversOnce(const std::vector<POINT3D>& outline, const Triangles& corners,
                                             uint64_t seed) {
    const size_t n = outline.size();
    if (corners.empty()) return ::testing::AssertionFailure() << "no triangle";
    auto twice = [](const POINT3D& a, const POINT3D& b, const POINT3D& c) {
        return (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
    };
    double area = 0, perimeter = 0, xmin = HUGE_VAL, xmax = -HUGE_VAL, ymin = HUGE_VAL, ymax = -HUGE_VAL;
    for (size_t k = 0; k < n; ++k) {
        const POINT3D &a = outline[k], &b = outline[(k + 1) % n];
        area += (double(a.x) * b.y - double(a.y) * b.x) / 2;
        perimeter += std::hypot(double(b.x) - a.x, double(b.y) - a.y);
        xmin = std::min(xmin, double(a.x));
        xmax = std::max(xmax, double(a.x));
        ymin = std::min(ymin, double(a.y));
        ymax = std::max(ymax, double(a.y));
    }
    const double sense = area >= 0 ? 1 : -1;
    double covered = 0;
    for (size_t t = 0; t < corners.size(); ++t) {
        const double a = sense * twice(corners[t][0], corners[t][1], corners[t][2]) / 2;
        if (a < -1e-9 * std::fabs(area)) return ::testing::AssertionFailure() << "triangle " << t << " turns back";
        covered += a;
    }
    const double slack = 1e-4 * perimeter + 1e-9 * std::fabs(area);
    if (std::fabs(covered - std::fabs(area)) > slack)
        return ::testing::AssertionFailure() << "triangles cover " << covered << " of " << std::fabs(area);
    // Samples, each counted in the triangles that hold it.
    polygons::Random random(seed);
    const double size = std::max(xmax - xmin, ymax - ymin);
    int32_t asked = 0;
    for (int32_t s = 0; s < 400; ++s) {
        const double x = xmin + (xmax - xmin) * random.next(), y = ymin + (ymax - ymin) * random.next();
        bool inside = false, near = false;
        for (size_t k = 0; k < n && !near; ++k) {
            const POINT3D &a = outline[k], &b = outline[(k + 1) % n];
            const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, l2 = dx * dx + dy * dy;
            const double u = l2 > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / l2, 0.0, 1.0) : 0;
            near = std::hypot(a.x + u * dx - x, a.y + u * dy - y) < 1e-4 + 1e-6 * size;
            if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * dx / dy) inside = !inside;
        }
        if (near) continue;
        ++asked;
        const POINT3D p = {static_cast<float>(x), static_cast<float>(y), 0};
        int32_t holding = 0;
        for (const auto& c : corners) {
            const double d0 = sense * twice(c[0], c[1], p), d1 = sense * twice(c[1], c[2], p),
                         d2 = sense * twice(c[2], c[0], p);
            if (d0 >= 0 && d1 >= 0 && d2 >= 0) ++holding;
        }
        if (holding != (inside ? 1 : 0))
            return ::testing::AssertionFailure() << "(" << x << ", " << y << ") " << (inside ? "inside" : "outside")
                                                 << " lies in " << holding << " triangles";
    }
    if (asked < 100) return ::testing::AssertionFailure() << "only " << asked << " samples away from the edges";
    return ::testing::AssertionSuccess();
}

}  // namespace covertest
