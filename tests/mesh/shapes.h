// Shapes built through the public interface for the mesh tests, and the truths they are checked against.
#pragma once

#include <cmath>
#include <vector>

#include "dalvex.h"

namespace meshtest {

/// A new shape (freed with Free_GEN3D) of the given points and facets, with its edges built.
inline GEN3D* makeShape(const std::vector<POINT3D>& points, const std::vector<std::vector<int32_t>>& facets,
                        uint32_t kind = GEN3D_SHAPE) {
    GEN3D* shape = Init_GEN3D(kind, nullptr);
    REP3D& mesh = shape->mesh;
    mesh.pointCount = static_cast<int32_t>(points.size());
    mesh.points = static_cast<POINT3D*>(Alloc(mesh.pointCount > 0 ? mesh.pointCount : 1, sizeof(POINT3D)));
    for (size_t i = 0; i < points.size(); ++i) mesh.points[i] = points[i];
    int32_t length = 0;
    for (const auto& f : facets) length += 1 + static_cast<int32_t>(f.size());
    if (length > 0) {
        mesh.facets = static_cast<int32_t*>(Alloc(length, sizeof(int32_t)));
        int32_t* at = mesh.facets;
        for (const auto& f : facets) {
            *at++ = static_cast<int32_t>(f.size());
            for (int32_t i : f) *at++ = i;
        }
    }
    mesh.facetListLength = length;
    mesh.facetCount = static_cast<int32_t>(facets.size());
    if (kind & GEN3D_SHAPE) Cree_aretes_forme(shape);
    Update_Box_GEN3D(shape);
    return shape;
}

/// The facets of a shape as index lists.
inline std::vector<std::vector<int32_t>> facetsOf(const GEN3D* shape) {
    std::vector<std::vector<int32_t>> out;
    const REP3D& mesh = shape->mesh;
    for (int32_t at = 0, f = 0; f < mesh.facetCount && at < mesh.facetListLength; ++f) {
        const int32_t n = mesh.facets[at];
        out.emplace_back(mesh.facets + at + 1, mesh.facets + at + 1 + n);
        at += 1 + n;
    }
    return out;
}

/// Points of a 2D outline placed in a tilted plane, away from the origin.
inline POINT3D tilted(double x, double y) {
    const double a = 0.7, b = 0.4;
    const double x1 = x, y1 = y * std::cos(a), z1 = y * std::sin(a);
    return POINT3D{static_cast<float>(x1 * std::cos(b) - z1 * std::sin(b) + 5), static_cast<float>(y1 - 3),
                   static_cast<float>(x1 * std::sin(b) + z1 * std::cos(b) + 2)};
}

}  // namespace meshtest
