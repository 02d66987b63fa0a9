// Projection of whole object trees into their meshes' projected points, with the visibility class and the depth
// range that the host's renderer uses for depth shading.
#include <algorithm>
#include <cmath>

#include "dalvex/memory.h"
#include "runtime/tolerances.h"
#include "scene/mesh.h"
#include "view/view_internal.h"

namespace dalvex {
namespace {

constexpr uint32_t kVisibilityBits = GEN3D_VISIBLE | GEN3D_PARTLY_VISIBLE | GEN3D_OUTSIDE;
constexpr double kSmallestDepthStep = 0.0001;

/// A running depth range; empty until a depth is added.
struct DepthRange {
    double low = kHugeFloat, high = -kHugeFloat;
    void add(double depth) {
        low = std::min(low, depth);
        high = std::max(high, depth);
    }
    bool empty() const { return low > high; }
};

/// Points beyond each limit of the view: in perspective the near plane and the four frustum planes, in
/// orthographic views the four viewport borders.
struct LimitCounts {
    int32_t count[5] = {0, 0, 0, 0, 0};
    int32_t tested = 0;

    void add(const VIEW& view, const POINT3D& p) {
        ++tested;
        SCREENPOINTF screen;
        Project_world(&p, &screen);
        if (view.perspective) {
            const Point3d e = toDouble(view.lastProjected);
            count[0] += e.z < view.nearDistance;
            count[1] += e.x > e.z;
            count[2] += e.x < -e.z;
            count[3] += e.y > e.z;
            count[4] += e.y < -e.z;
            return;
        }
        const int32_t x = screenInt(screen.x), y = screenInt(screen.y);
        count[0] += x < 0;
        count[1] += x > int32_t(view.viewport[0]);
        count[2] += y < 0;
        count[3] += y > int32_t(view.viewport[1]);
    }

    uint32_t visibility() const {
        bool partly = false;
        for (const int32_t c : count) {
            if (c == tested) return GEN3D_OUTSIDE;
            partly = partly || c != 0;
        }
        return partly ? GEN3D_PARTLY_VISIBLE : GEN3D_VISIBLE;
    }
};

/// Visibility class of a shape or curve, from all its points (GEN3D_PROJECT_POINTS) or the corners of its
/// geometric box. The geometric box, not the selection box, so that a selection off screen does not hide the
/// rest. An object without points is outside.
uint32_t visibilityOf(const VIEW& view, const GEN3D& object) {
    const REP3D& mesh = object.mesh;
    if (mesh.pointCount <= 0 || !mesh.points) return GEN3D_OUTSIDE;
    LimitCounts counts;
    if (object.flags & GEN3D_PROJECT_POINTS) {
        for (int32_t i = 0; i < mesh.pointCount; ++i) counts.add(view, mesh.points[i]);
        return counts.visibility();
    }
    const BOX& b = object.box;
    for (int corner = 0; corner < 8; ++corner) {
        counts.add(view,
                   {(corner & 1) ? b.xmax : b.xmin, (corner & 2) ? b.ymax : b.ymin, (corner & 4) ? b.zmax : b.zmin});
    }
    return counts.visibility();
}

/// The projected-point array of a mesh, made at its point count when the mesh has none. One that exists has the
/// point count: every editor of the points keeps it so.
PROJPOINT* projectedPoints(GEN3D& object) {
    if (!object.mesh.projected) sizeProjected(object);
    return object.mesh.projected;
}

void storeDepths(GEN3D& object, double low, double high) {
    const int32_t shades = gWindow && gWindow->rampLength > 0 ? gWindow->rampLength : 1;
    const double step = (high - low + 1) / shades;
    object.minDepth = float(low);
    object.depthStep = float(step < kSmallestDepthStep ? kSmallestDepthStep : step);
}

/// Every edge clipped to the view; a rejected edge puts both ends at the off-screen marker.
void projectEdges(const VIEW& view, REP3D& mesh, PROJPOINT* projected, DepthRange& range) {
    const int32_t offX = int32_t(view.viewport[0]) + 10, offY = int32_t(view.viewport[1]) + 10;
    for (int32_t e = 0; e < mesh.edgeCount; ++e) {
        const int32_t a = mesh.edges[e].first, b = mesh.edges[e].second;
        if (a < 0 || b < 0 || a >= mesh.pointCount || b >= mesh.pointCount) continue;
        const PROJPOINT* clipped = Project_vertex(&mesh.points[a], &mesh.points[b]);
        if (clipped) {
            projected[a] = clipped[0];
            projected[b] = clipped[1];
            range.add((double(clipped[0].depth) + clipped[1].depth) / 2);
        } else {
            projected[a].x = projected[b].x = offX;
            projected[a].y = projected[b].y = offY;
        }
    }
}

/// Projects one shape or curve; returns its depth range (empty when it is outside or nothing was projected).
DepthRange projectMesh(const VIEW& view, GEN3D& object) {
    DepthRange range;
    const uint32_t visibility = visibilityOf(view, object);
    object.flags = (object.flags & ~kVisibilityBits) | visibility;
    if (visibility == GEN3D_OUTSIDE) return range;
    REP3D& mesh = object.mesh;
    PROJPOINT* projected = projectedPoints(object);
    if (visibility == GEN3D_VISIBLE) {
        for (int32_t i = 0; i < mesh.pointCount; ++i) {
            Project_POINT3D(&projected[i], &mesh.points[i]);
            range.add(projected[i].depth);
        }
    } else {
        projectEdges(view, mesh, projected, range);
    }
    if (!range.empty()) storeDepths(object, range.low, range.high);
    return range;
}

/// Projects a node and its subtree; returns the depth range of the shapes and curves projected in it.
DepthRange projectNode(const VIEW& view, GEN3D& node) {
    if (isShapeOrCurve(node)) return projectMesh(view, node);
    DepthRange subtree;
    if (!isGroup(node)) return subtree;
    double lowest = kHugeFloat;
    bool allOutside = true, somePartly = false, anyChild = false;
    for (GEN3D* child : children(node)) {
        const DepthRange r = projectNode(view, *child);
        if (!r.empty()) subtree.add(r.high);
        lowest = std::min(lowest, double(child->minDepth));
        allOutside = allOutside && (child->flags & GEN3D_OUTSIDE);
        somePartly = somePartly || (child->flags & GEN3D_PARTLY_VISIBLE);
        anyChild = true;
    }
    node.flags = allOutside ? node.flags | GEN3D_OUTSIDE : node.flags & ~GEN3D_OUTSIDE;
    node.flags = somePartly ? node.flags | GEN3D_PARTLY_VISIBLE : node.flags & ~GEN3D_PARTLY_VISIBLE;
    if (!anyChild) return subtree;
    node.minDepth = float(lowest);
    if (subtree.empty()) {
        node.depthStep = float(kSmallestDepthStep);
    } else {
        storeDepths(node, lowest, subtree.high);
    }
    return subtree;
}

}  // namespace
}  // namespace dalvex

using namespace dalvex;

void Project_GEN3D(GEN3D* object) {
    if (!object) return;
    // The boxes of the whole tree are refreshed once here; the walk below reads them.
    Update_Box_GEN3D(object);
    projectNode(currentView(), *object);
}

bool Project_occur(GEN3D* object) {
    if (!object) return false;
    forEachNode(object, [](GEN3D& node) {
        if (!isShapeOrCurve(node)) return;
        REP3D& mesh = node.mesh;
        if (mesh.selection.count <= 0 || mesh.nurbs || mesh.patch || !mesh.projected) return;
        for (int32_t i = 0; i < mesh.pointCount; ++i) {
            if (markOf(node, i) & OCCUR_SELECTED) Project_POINT3D(&mesh.projected[i], &mesh.points[i]);
        }
    });
    return false;
}
