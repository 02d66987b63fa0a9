// A window with one default view (640 x 480), and small builders of meshes for the view, move, notification and
// cache tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "dalvex.h"
#include "host/host.h"

namespace viewtest {

/// A shape (or curve) whose points, facets and edges are given as they are, without merging.
inline GEN3D* makeMesh(std::initializer_list<POINT3D> pts, std::initializer_list<std::initializer_list<int32_t>> faces,
                       uint32_t kind = GEN3D_SHAPE) {
    GEN3D* object = Init_GEN3D(kind, nullptr);
    REP3D& mesh = object->mesh;
    mesh.pointCount = int32_t(pts.size());
    mesh.points = static_cast<POINT3D*>(Alloc(mesh.pointCount, sizeof(POINT3D)));
    std::memcpy(mesh.points, pts.begin(), pts.size() * sizeof(POINT3D));
    mesh.projected = static_cast<PROJPOINT*>(Alloc(mesh.pointCount, sizeof(PROJPOINT)));
    std::vector<int32_t> list;
    std::vector<EDGE> edges;
    for (const auto& face : faces) {
        list.push_back(int32_t(face.size()));
        const int32_t* f = face.begin();
        for (size_t i = 0; i < face.size(); ++i) {
            list.push_back(f[i]);
            edges.push_back({f[i], f[(i + 1) % face.size()]});
        }
    }
    if (faces.size() == 0) {
        for (int32_t i = 0; i + 1 < mesh.pointCount; ++i) edges.push_back({i, i + 1});
    }
    mesh.facetCount = int32_t(faces.size());
    mesh.facetListLength = int32_t(list.size());
    if (!list.empty()) {
        mesh.facets = static_cast<int32_t*>(Alloc(mesh.facetListLength, sizeof(int32_t)));
        std::memcpy(mesh.facets, list.data(), list.size() * sizeof(int32_t));
    }
    mesh.edgeCount = int32_t(edges.size());
    if (!edges.empty()) {
        mesh.edges = static_cast<EDGE*>(Alloc(mesh.edgeCount, sizeof(EDGE)));
        std::memcpy(mesh.edges, edges.data(), edges.size() * sizeof(EDGE));
    }
    Update_Box_GEN3D(object);
    return object;
}

/// An axis-aligned cube of the given half side around a centre, as six quads.
inline GEN3D* makeCube(POINT3D c, float h) {
    return makeMesh({{c.x - h, c.y - h, c.z - h},
                     {c.x + h, c.y - h, c.z - h},
                     {c.x + h, c.y + h, c.z - h},
                     {c.x - h, c.y + h, c.z - h},
                     {c.x - h, c.y - h, c.z + h},
                     {c.x + h, c.y - h, c.z + h},
                     {c.x + h, c.y + h, c.z + h},
                     {c.x - h, c.y + h, c.z + h}},
                    {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}});
}

inline double distance(const POINT3D& a, const POINT3D& b) {
    return std::sqrt(double(a.x - b.x) * (a.x - b.x) + double(a.y - b.y) * (a.y - b.y) +
                     double(a.z - b.z) * (a.z - b.z));
}

/// A current window with a default 640 x 480 perspective view. Objects made through `keep` are freed at the end.
class ViewWindow : public dvxtest::HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        window.rampLength = 8;
        window.rampCount = 4;
        ASSERT_NE(PUSH_VIEW(), nullptr);
        New_view(640, 480, nullptr);
    }
    void TearDown() override {
        for (GEN3D* object : kept) Free_GEN3D(object);
        window.scene = nullptr;
        while (GET_VIEW()) PULL_VIEW();
        tmpFlush();
        HostTest::TearDown();
    }
    GEN3D* keep(GEN3D* object) {
        kept.push_back(object);
        return object;
    }
    VIEW& view() { return *GET_VIEW(); }
    /// Sets eye and target and derives the view again.
    void look(POINT3D eye, POINT3D target, bool perspective = true) {
        view().eye = eye;
        view().target = target;
        view().perspective = perspective;
        Init_view();
    }

    WINDOW& window = host().window;
    std::vector<GEN3D*> kept;
};

/// A window whose scene is a list the test fills and empties, with notification passes on demand.
class SceneWindow : public ViewWindow {
  protected:
    void SetUp() override {
        ViewWindow::SetUp();
        scene.push_back(nullptr);
    }
    /// Puts an object in the scene; it is freed at the end.
    GEN3D* add(GEN3D* object) {
        scene.insert(scene.end() - 1, keep(object));
        window.scene = scene.data();
        return object;
    }
    /// Takes an object out of the scene and frees it.
    void remove(GEN3D* object) {
        scene.erase(std::find(scene.begin(), scene.end(), object));
        kept.erase(std::find(kept.begin(), kept.end(), object));
        Free_GEN3D(object);
        window.scene = scene.size() > 1 ? scene.data() : nullptr;
    }
    /// The host reports a change and runs a notification pass.
    void pass() {
        ++window.changeDate;
        notifyLoop();
    }

    std::vector<GEN3D*> scene;
};

}  // namespace viewtest
