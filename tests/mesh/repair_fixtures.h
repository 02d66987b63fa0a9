// Shapes the mesh repair tests are built from, made through the public interface: boxes with chosen facet
// windings and points, turned by any rotation, at any size.
#pragma once

#include <cmath>
#include <random>
#include <vector>

#include "dalvex.h"
#include "host/host.h"
#include "host/mesh_checker.h"

namespace repair_test {

using Repair = dvxtest::HostTest;

/// The corners of a unit cube, corner i having coordinates (bit 0, bit 1, bit 2) of i.
inline POINT3D cubeCorner(int i) {
    return POINT3D{float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)};
}

/// The six faces of the unit cube, counter-clockwise seen from outside, as corner numbers.
inline const int (&cubeFaces())[6][4] {
    static const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    return faces;
}

/// A shape from points and facets, with its edges.
inline GEN3D* makeShape(const std::vector<POINT3D>& points, const std::vector<std::vector<int32_t>>& facets) {
    GEN3D* shape = Init_GEN3D(GEN3D_SHAPE, nullptr);
    // Points are taken as given, even when two are equal: distinct stand-ins are added, then overwritten.
    for (size_t i = 0; i < points.size(); ++i) {
        const POINT3D standIn{1e6f + float(i), 0, 0};
        Cree_point_forme(shape, &standIn);
    }
    for (size_t i = 0; i < points.size(); ++i) shape->mesh.points[i] = points[i];
    for (const auto& f : facets) {
        std::vector<int32_t> copy = f;
        Cree_facette_forme(shape, static_cast<int32_t>(copy.size()), copy.data());
    }
    Update_Box_GEN3D(shape);
    return shape;
}

/// A random rotation (a turn about a random axis by a random angle), a scale and a shift, applied to points.
struct Placement {
    POINT3D axis{0, 0, 1};
    double angle = 0;
    double scale = 1;
    POINT3D shift{0, 0, 0};

    static Placement random(std::mt19937& rng, double scale) {
        std::uniform_real_distribution<double> unit(-1, 1);
        Placement p;
        do {
            p.axis = POINT3D{float(unit(rng)), float(unit(rng)), float(unit(rng))};
        } while (std::fabs(p.axis.x) + std::fabs(p.axis.y) + std::fabs(p.axis.z) < 0.1);
        p.angle = 3.14159265358979 * unit(rng);
        p.scale = scale;
        p.shift = POINT3D{float(scale * unit(rng)), float(scale * unit(rng)), float(scale * unit(rng))};
        return p;
    }
    void apply(std::vector<POINT3D>& points) const {
        const POINT3D origin{0, 0, 0};
        for (POINT3D& q : points) q = POINT3D{float(q.x * scale), float(q.y * scale), float(q.z * scale)};
        AxisRotationPts(points.data(), static_cast<int32_t>(points.size()), angle, &origin, &axis);
        for (POINT3D& q : points) q = POINT3D{q.x + shift.x, q.y + shift.y, q.z + shift.z};
    }
};

/// A cube of 8 shared points; facet f is reversed when bit f of `reversed` is set.
inline GEN3D* makeCube(const Placement& placement, int reversed = 0) {
    std::vector<POINT3D> points;
    for (int i = 0; i < 8; ++i) points.push_back(cubeCorner(i));
    placement.apply(points);
    std::vector<std::vector<int32_t>> facets;
    for (int f = 0; f < 6; ++f) {
        const int* c = cubeFaces()[f];
        if (reversed & (1 << f))
            facets.push_back({c[0], c[3], c[2], c[1]});
        else
            facets.push_back({c[0], c[1], c[2], c[3]});
    }
    return makeShape(points, facets);
}

}  // namespace repair_test
