// Simple polygons of every size for the triangulation tests and benches: many-spiked stars, wavy circles, random
// star-shaped outlines, random mazes, spirals, and outlines with holes. Each is a list of rings (the outer ring
// counter-clockwise first, then the holes clockwise); `bridged` joins them into the one outline of a holed facet.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace polygons {

using Ring = std::vector<std::pair<double, double>>;
using Rings = std::vector<Ring>;

/// A deterministic generator: the same outlines on every machine and run.
struct Random {
    uint64_t state;
    explicit Random(uint64_t seed) : state(seed * 2862933555777941757ULL + 3037000493ULL) {}
    /// A value in [0, 1).
    double next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(state >> 11) * (1.0 / 9007199254740992.0);
    }
};

/// A star of n corners (n even) between radii outer and inner.
inline Ring star(int32_t n, double outer = 100, double inner = 40) {
    Ring r;
    for (int32_t k = 0; k < n; ++k) {
        const double radius = k % 2 ? inner : outer, a = 2 * M_PI * k / n;
        r.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
    return r;
}

/// A circle of radius 100 with radial waves of amplitude 10, one wave every 50 points.
inline Ring wavyCircle(int32_t n, double radius = 100) {
    Ring r;
    const int32_t waves = std::max(n / 50, 3);
    for (int32_t k = 0; k < n; ++k) {
        const double a = 2 * M_PI * k / n, rho = radius * (1 + 0.1 * std::sin(waves * a));
        r.push_back({rho * std::cos(a), rho * std::sin(a)});
    }
    return r;
}

/// A comb of `teeth` teeth, each a unit wide and 3 long with a unit gap, on a back a unit high: 4 teeth corners.
inline Ring comb(int32_t teeth) {
    Ring r = {{0, 0}, {2.0 * teeth - 1, 0}};
    for (int32_t t = teeth - 1; t >= 0; --t) {
        const double x = 2.0 * t;
        r.push_back({x + 1, 4});
        r.push_back({x, 4});
        if (t > 0) {
            r.push_back({x, 1});
            r.push_back({x - 1, 1});
        }
    }
    return r;
}

/// A random outline that every ray from the centre crosses once: n corners at random radii, in angle order.
inline Ring randomStar(int32_t n, uint64_t seed, double radius = 100) {
    Random random(seed);
    Ring r;
    for (int32_t k = 0; k < n; ++k) {
        const double a = 2 * M_PI * (k + 0.8 * random.next()) / n, rho = radius * (0.2 + 0.8 * random.next());
        r.push_back({rho * std::cos(a), rho * std::sin(a)});
    }
    return r;
}

/// The outline of a random spanning tree of a side x side grid of cells, its corridors a cell wide (a maze):
/// every corner a right angle, half of them reflex. About 3 side^2 corners.
inline Ring maze(int32_t side, uint64_t seed, double cell = 1) {
    Random random(seed);
    // Cells of the doubled grid: nodes at even coordinates, the passages between them at odd ones.
    const int32_t size = 2 * side - 1;
    std::vector<uint8_t> filled(size_t(size) * size, 0);
    auto at = [&](int32_t i, int32_t j) -> uint8_t& { return filled[size_t(j) * size + i]; };
    std::vector<uint8_t> visited(size_t(side) * side, 0);
    std::vector<std::pair<int32_t, int32_t>> stack = {{0, 0}};
    visited[0] = 1;
    at(0, 0) = 1;
    while (!stack.empty()) {
        const auto [i, j] = stack.back();
        const int32_t moves[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        int32_t open[4], count = 0;
        for (int32_t m = 0; m < 4; ++m) {
            const int32_t a = i + moves[m][0], b = j + moves[m][1];
            if (a >= 0 && b >= 0 && a < side && b < side && !visited[size_t(b) * side + a]) open[count++] = m;
        }
        if (count == 0) {
            stack.pop_back();
            continue;
        }
        const int32_t m = open[std::min(count - 1, int32_t(random.next() * count))];
        const int32_t a = i + moves[m][0], b = j + moves[m][1];
        visited[size_t(b) * side + a] = 1;
        at(2 * i + moves[m][0], 2 * j + moves[m][1]) = 1;
        at(2 * a, 2 * b) = 1;
        stack.push_back({a, b});
    }
    // The border walked with the filled cells on the left: one directed side per filled cell and empty neighbour.
    auto isFilled = [&](int32_t i, int32_t j) { return i >= 0 && j >= 0 && i < size && j < size && at(i, j); };
    std::map<std::pair<int32_t, int32_t>, std::pair<int32_t, int32_t>> nextCorner;
    for (int32_t j = 0; j < size; ++j)
        for (int32_t i = 0; i < size; ++i) {
            if (!at(i, j)) continue;
            if (!isFilled(i, j - 1)) nextCorner[{i, j}] = {i + 1, j};
            if (!isFilled(i + 1, j)) nextCorner[{i + 1, j}] = {i + 1, j + 1};
            if (!isFilled(i, j + 1)) nextCorner[{i + 1, j + 1}] = {i, j + 1};
            if (!isFilled(i - 1, j)) nextCorner[{i, j + 1}] = {i, j};
        }
    std::vector<std::pair<int32_t, int32_t>> walk;
    const std::pair<int32_t, int32_t> start = {0, 0};
    for (auto p = start;;) {
        walk.push_back(p);
        p = nextCorner.at(p);
        if (p == start) break;
    }
    // Corners only: the points where the border turns.
    Ring r;
    const size_t n = walk.size();
    for (size_t k = 0; k < n; ++k) {
        const auto &p = walk[(k + n - 1) % n], &q = walk[k], &s = walk[(k + 1) % n];
        const int64_t turn =
            int64_t(q.first - p.first) * (s.second - q.second) - int64_t(q.second - p.second) * (s.first - q.first);
        if (turn != 0) r.push_back({q.first * cell, q.second * cell});
    }
    return r;
}

/// A band wound `turns` times about the origin: n corners, half along its outer side and half back along its
/// inner side, the band as wide as the gap between its turns.
inline Ring spiral(int32_t n, double turns = 10) {
    Ring r;
    const int32_t half = n / 2;
    const double pitch = 10;  // growth of the radius per turn
    auto point = [&](double t, double offset) {
        const double a = 2 * M_PI * turns * t, rho = 10 + pitch * turns * t + offset;
        return std::pair<double, double>{rho * std::cos(a), rho * std::sin(a)};
    };
    for (int32_t k = 0; k < half; ++k) r.push_back(point(double(k) / (half - 1), pitch / 2));
    for (int32_t k = half - 1; k >= 0; --k) r.push_back(point(double(k) / (half - 1), 0));
    return r;
}

/// Twice the signed area of a ring (positive counter-clockwise).
inline double twiceArea(const Ring& r) {
    double a = 0;
    for (size_t k = 0; k < r.size(); ++k) {
        const auto &p = r[k], &q = r[(k + 1) % r.size()];
        a += p.first * q.second - p.second * q.first;
    }
    return a;
}

/// A wavy circle of n / 2 corners with `holes` holes of n / (2 holes) corners each, small wavy circles in a row
/// along the x axis, clockwise.
inline Rings wavyCircleWithHoles(int32_t n, int32_t holes = 10) {
    Rings rings = {wavyCircle(n / 2)};
    const int32_t each = n / (2 * holes);
    const double spacing = 160.0 / holes, radius = 0.3 * spacing;
    for (int32_t h = 0; h < holes; ++h) {
        const double cx = -80 + spacing * (h + 0.5);
        Ring hole;
        for (int32_t k = 0; k < each; ++k) {
            // Starting at the hole's rightmost point and turning clockwise.
            const double a = -2 * M_PI * k / each, rho = radius * (1 + 0.1 * std::sin(5 * a));
            hole.push_back({cx + rho * std::cos(a), rho * std::sin(a)});
        }
        rings.push_back(hole);
    }
    return rings;
}

/// The outline of the holed facet of `wavyCircleWithHoles`: from the outer ring's point on the positive x axis,
/// a bridge along the axis to each hole's rightmost point, half the hole to its leftmost point, the next bridge;
/// at the last hole the whole of it, then back along the bridges over the holes' other halves. Every bridge is
/// walked once each way and each hole once, against the outer ring.
inline Ring bridged(const Rings& rings) {
    const Ring& outer = rings[0];
    Ring r = {outer[0]};
    const size_t holes = rings.size() - 1;
    std::vector<size_t> leftmost(holes + 1, 0);
    for (size_t h = 1; h <= holes; ++h)
        for (size_t k = 0; k < rings[h].size(); ++k)
            if (rings[h][k].first < rings[h][leftmost[h]].first) leftmost[h] = k;
    // Holes from the right: the row runs along the axis, the bridges join neighbours.
    for (size_t h = holes; h >= 1; --h)
        for (size_t k = 0; k <= leftmost[h]; ++k) r.push_back(rings[h][k]);
    for (size_t h = 1; h <= holes; ++h) {
        const Ring& hole = rings[h];
        for (size_t k = leftmost[h]; k < hole.size(); ++k)
            if (h > 1 || k > leftmost[h]) r.push_back(hole[k]);
        r.push_back(hole[0]);
    }
    for (size_t k = 0; k < outer.size(); ++k) r.push_back(outer[k]);
    return r;
}

}  // namespace polygons
