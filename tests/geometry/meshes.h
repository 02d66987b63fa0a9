// Small hand-built meshes for the geometry tests: the records are filled directly, so the tests depend only on
// the geometry code.
#pragma once

#include <cmath>
#include <cstring>
#include <vector>

#include "dalvex/types.h"

namespace geometry_test {

/// Points equal within a tolerance on each axis.
inline bool same(const POINT3D& a, const POINT3D& b, double tolerance = 1e-5) {
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance && std::fabs(a.z - b.z) < tolerance;
}

/// A shape or curve record that owns its arrays through std::vector.
struct TestMesh {
    GEN3D object{};
    std::vector<POINT3D> points;
    std::vector<EDGE> edges;
    std::vector<int32_t> facets;

    TestMesh(uint32_t kind, std::vector<POINT3D> pts, std::vector<std::vector<int32_t>> faces = {})
        : points(std::move(pts)) {
        object.flags = kind;
        for (const auto& f : faces) {
            facets.push_back(static_cast<int32_t>(f.size()));
            facets.insert(facets.end(), f.begin(), f.end());
            for (size_t k = 0; k < f.size(); ++k) addEdge(f[k], f[(k + 1) % f.size()]);
        }
        sync();
    }
    void addEdge(int32_t a, int32_t b) {
        for (const EDGE& e : edges)
            if ((e.first == a && e.second == b) || (e.first == b && e.second == a)) return;
        edges.push_back(EDGE{a, b});
    }
    /// Points the record at the vectors again after they changed.
    void sync() {
        REP3D& m = object.mesh;
        m.points = points.data();
        m.pointCount = static_cast<int32_t>(points.size());
        m.edges = edges.data();
        m.edgeCount = static_cast<int32_t>(edges.size());
        m.facets = facets.data();
        m.facetListLength = static_cast<int32_t>(facets.size());
        m.facetCount = 0;
        for (size_t at = 0; at < facets.size(); at += 1 + facets[at]) ++m.facetCount;
    }
    /// Drops facet number k (edges stay).
    void removeFacet(int32_t k) {
        size_t at = 0;
        for (int32_t i = 0; i < k; ++i) at += 1 + facets[at];
        facets.erase(facets.begin() + at, facets.begin() + at + 1 + facets[at]);
        sync();
    }
    const int32_t* facet(int32_t k) const {
        size_t at = 0;
        for (int32_t i = 0; i < k; ++i) at += 1 + facets[at];
        return facets.data() + at;
    }
    GEN3D* get() { return &object; }
};

/// The box [x0, x1] x [y0, y1] x [z0, z1] as a closed shape with outward facets (the face table of BOX).
inline TestMesh boxShape(float x0, float x1, float y0, float y1, float z0, float z1) {
    // Corner numbering of BOX.
    std::vector<POINT3D> corners = {{x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0},
                                    {x0, y0, z1}, {x1, y0, z1}, {x1, y0, z0}, {x0, y0, z0}};
    return TestMesh(GEN3D_SHAPE, corners,
                    {{0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}, {0, 1, 2, 3}, {4, 7, 6, 5}});
}

}  // namespace geometry_test
