// Meshes and objects the scene tests are built from, made through the public interface.
#pragma once

#include <vector>

#include "dalvex.h"
#include "host/host.h"
#include "host/mesh_checker.h"
#include "scene/grid.h"

namespace scene_test {

using Scene = dvxtest::HostTest;

/// An axis-aligned box from (0, 0, 0) to (sx, sy, sz), facets wound outward, through the face builder.
inline GEN3D* makeBox(float sx, float sy, float sz) {
    GEN3D* shape = Init_GEN3D(GEN3D_SHAPE, nullptr);
    ADDFACES* builder = dataBeginAddFaces(shape);
    const auto p = [&](int x, int y, int z) { return POINT4D{x * sx, y * sy, z * sz, 1}; };
    const POINT4D faces[6][4] = {
        {p(0, 0, 0), p(0, 1, 0), p(1, 1, 0), p(1, 0, 0)},  // z = 0, normal -z
        {p(0, 0, 1), p(1, 0, 1), p(1, 1, 1), p(0, 1, 1)},  // z = 1
        {p(0, 0, 0), p(1, 0, 0), p(1, 0, 1), p(0, 0, 1)},  // y = 0
        {p(0, 1, 0), p(0, 1, 1), p(1, 1, 1), p(1, 1, 0)},  // y = 1
        {p(0, 0, 0), p(0, 0, 1), p(0, 1, 1), p(0, 1, 0)},  // x = 0
        {p(1, 0, 0), p(1, 1, 0), p(1, 1, 1), p(1, 0, 1)},  // x = 1
    };
    for (const auto& face : faces) dataAddFaces(builder, face, 4);
    dataCloseAddFaces(builder, nullptr);
    Update_Box_GEN3D(shape);
    return shape;
}

/// A shape made point by point and facet by facet from index lists.
inline GEN3D* makeShape(const std::vector<POINT3D>& pts, const std::vector<std::vector<int32_t>>& facets) {
    GEN3D* shape = Init_GEN3D(GEN3D_SHAPE, nullptr);
    for (const POINT3D& p : pts) Cree_point_forme(shape, &p);
    for (const auto& f : facets) Cree_facette_forme(shape, static_cast<int32_t>(f.size()), f.data());
    return shape;
}

inline GEN3D* makeCurve(const std::vector<POINT3D>& pts, bool open) {
    return Cree_forme_courbe(pts.data(), static_cast<int32_t>(pts.size()), open ? 1 : 2);
}

inline std::vector<EDGE> edgeList(const GEN3D* object) {
    return std::vector<EDGE>(object->mesh.edges, object->mesh.edges + object->mesh.edgeCount);
}

inline std::vector<int32_t> facetList(const GEN3D* object) {
    return std::vector<int32_t>(object->mesh.facets, object->mesh.facets + object->mesh.facetListLength);
}

inline bool operator==(const EDGE& a, const EDGE& b) {
    return a.first == b.first && a.second == b.second;
}

/// The array's entries as a vector, NULL-terminated arrays of any pointer type.
template <typename T>
std::vector<T*> items(T** array) {
    std::vector<T*> out;
    for (int32_t i = 0; array && array[i]; ++i) out.push_back(array[i]);
    return out;
}

inline GEN3D* makeGroup(std::vector<GEN3D*> members) {
    members.push_back(nullptr);
    return Group_GEN3D(members.data());
}

/// Frees an object while no window is current, as a host may at shut-down.
inline void freeUnderNoWindow(GEN3D* object) {
    WINDOW* window = gWindow;
    gWindow = nullptr;
    Free_GEN3D(object);
    gWindow = window;
}

}  // namespace scene_test

inline bool operator==(const EDGE& a, const EDGE& b) {
    return a.first == b.first && a.second == b.second;
}
inline void PrintTo(const EDGE& e, std::ostream* os) {
    *os << "(" << e.first << ", " << e.second << ")";
}

/// A four-character code.
constexpr int32_t fourcc(const char (&s)[5]) {
    return DALVEX_FOURCC(s[0], s[1], s[2], s[3]);
}
