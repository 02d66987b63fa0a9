// Curves and meshes the modelling tests are built from, made through the public interface.
#pragma once

#include <cmath>
#include <vector>

#include "dalvex.h"
#include "host/host.h"
#include "host/mesh_checker.h"

namespace modelling_test {

class Modelling : public dvxtest::HostTest {
  protected:
    /// Fails each allocation of the command in turn: every failure raises, or, for a block refused inside a
    /// safe bracket (the window's registry), reaches the emergency exit, which the host answers. The leak check
    /// of the test host sees whatever a failure left behind.
    template <typename Command>
    void expectEveryFailureHandled(Command& command) {
        // A first run grows the window's registry of objects, which later runs reuse.
        ASSERT_FALSE(run(command).raised);
        const int32_t start = allocationCount();
        ASSERT_FALSE(run(command).raised);
        for (int32_t n = 1, total = allocationCount() - start; n <= total; ++n) {
            const int32_t exits = slotCallCount("Emergency_exit"), before = allocationCount();
            failAllocation(n);
            const bool raised = run(command).raised;
            // The registry rehashes now and then, so a run may need one block fewer than the one measured: the
            // refusal then never came, and the next run takes it.
            if (!raised && allocationCount() - before < n) {
                run(command);
                continue;
            }
            EXPECT_TRUE(raised || slotCallCount("Emergency_exit") > exits) << n;
        }
    }
};

inline constexpr double kPi = 3.14159265358979323846;

inline GEN3D* makeCurve(const std::vector<POINT3D>& pts, bool open) {
    return Cree_forme_courbe(pts.data(), static_cast<int32_t>(pts.size()), open ? 1 : 2);
}

/// A shape made point by point and facet by facet from index lists, with its edges.
inline GEN3D* makeShape(const std::vector<POINT3D>& pts, const std::vector<std::vector<int32_t>>& facets) {
    GEN3D* shape = Init_GEN3D(GEN3D_SHAPE, nullptr);
    for (const POINT3D& p : pts) Cree_point_forme(shape, &p);
    for (const auto& f : facets) Cree_facette_forme(shape, static_cast<int32_t>(f.size()), f.data());
    Cree_aretes_forme(shape);
    Update_Box_GEN3D(shape);
    return shape;
}

/// A flat grid of n x m unit quads in the z = 0 plane, counter-clockwise seen from +z.
inline GEN3D* makeGrid(int n, int m, double size = 1) {
    std::vector<POINT3D> pts;
    for (int j = 0; j <= m; ++j)
        for (int i = 0; i <= n; ++i) pts.push_back(POINT3D{float(i * size), float(j * size), 0});
    std::vector<std::vector<int32_t>> facets;
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < n; ++i) {
            const int32_t a = j * (n + 1) + i;
            facets.push_back({a, a + 1, a + n + 2, a + n + 1});
        }
    return makeShape(pts, facets);
}

/// A regular polygon of n points of the given radius about centre, in the plane spanned by u and v.
inline std::vector<POINT3D> polygon(int n, double radius, POINT3D centre, POINT3D u, POINT3D v) {
    std::vector<POINT3D> pts;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * kPi * i / n, c = radius * std::cos(a), s = radius * std::sin(a);
        pts.push_back(POINT3D{float(centre.x + c * u.x + s * v.x), float(centre.y + c * u.y + s * v.y),
                              float(centre.z + c * u.z + s * v.z)});
    }
    return pts;
}

/// A point turned about the x axis by a and then about the z axis by b, then moved by t: the tilted placement
/// every command is tried on once.
inline POINT3D tilt(POINT3D p, double a = 0.4, double b = 0.7, POINT3D t = {5, -3, 2}) {
    const double y = p.y * std::cos(a) - p.z * std::sin(a), z = p.y * std::sin(a) + p.z * std::cos(a);
    const double x = p.x * std::cos(b) - y * std::sin(b), y2 = p.x * std::sin(b) + y * std::cos(b);
    return POINT3D{float(x + t.x), float(y2 + t.y), float(z + t.z)};
}

inline std::vector<POINT3D> tilted(std::vector<POINT3D> pts) {
    for (POINT3D& p : pts) p = tilt(p);
    return pts;
}

inline double dist(const POINT3D& a, const POINT3D& b) {
    return std::sqrt(double(a.x - b.x) * (a.x - b.x) + double(a.y - b.y) * (a.y - b.y) +
                     double(a.z - b.z) * (a.z - b.z));
}

inline std::vector<POINT3D> pointsOf(const GEN3D* object) {
    return std::vector<POINT3D>(object->mesh.points, object->mesh.points + object->mesh.pointCount);
}

inline bool samePoints(const std::vector<POINT3D>& a, const std::vector<POINT3D>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (dist(a[i], b[i]) > 1e-6) return false;
    return true;
}

/// The shapes and curves of a tree in walk order.
inline void leaves(const GEN3D* tree, std::vector<const GEN3D*>& out) {
    if (tree == nullptr) return;
    if (tree->flags & GEN3D_GROUP) {
        for (const GEN3D* c = tree->firstChild; c; c = c->next) leaves(c, out);
    } else {
        out.push_back(tree);
    }
}

}  // namespace modelling_test
