// Picking: the visible point nearest to the eye in a shape, in a tree, and the facets around the picked point.
#include "dalvex/memory.h"
#include "runtime/tolerances.h"
#include "view/view_internal.h"

namespace {

using namespace dalvex;

/// Whether point i of a mesh is a picking candidate: a selected point when the mesh has a selection, else any.
bool isCandidate(const GEN3D& shape, int32_t i) {
    return shape.mesh.selection.count <= 0 || (markOf(shape, i) & OCCUR_SELECTED);
}

}  // namespace

int32_t Proche_S_O(const GEN3D* shape) {
    const REP3D& mesh = shape->mesh;
    if (mesh.pointCount <= 0 || !mesh.points) return 0;
    const VIEW& view = currentView();
    int32_t chosen = -1;
    bool chosenVisible = false;
    double chosenDistance = 0;
    for (int32_t i = 0; i < mesh.pointCount; ++i) {
        if (!isCandidate(*shape, i)) continue;
        const bool visible = Is_point_visible(&mesh.points[i]);
        const double distance = squaredDistanceToEye(view, mesh.points[i]);
        // The first candidate stands whether visible or not; a later one must be visible and clearly nearer.
        if (chosen < 0 || (visible && (!chosenVisible || distance < chosenDistance - kPointTolerance))) {
            chosen = i;
            chosenVisible = visible;
            chosenDistance = distance;
        }
    }
    return chosen < 0 ? 0 : chosen;
}

int32_t* Proche_F_O(const GEN3D* shape) {
    const REP3D& mesh = shape->mesh;
    int32_t capacity = 8;
    auto* list = static_cast<int32_t*>(Alloc(capacity + 1, sizeof(int32_t)));
    if (mesh.pointCount <= 0 || !mesh.points || !mesh.facets) return list;
    const int32_t picked = Proche_S_O(shape);
    int32_t index = 0;
    for (const ConstFacet facet : facets(mesh)) {
        bool uses = false;
        for (const int32_t point : facet) uses = uses || point == picked;
        if (uses) {
            if (list[0] == capacity) {
                capacity *= 2;
                list = static_cast<int32_t*>(Realloc(list, (capacity + 1) * int32_t(sizeof(int32_t))));
            }
            list[++list[0]] = index;
        }
        ++index;
    }
    return list;
}

GEN3D* Nearest_GEN3D(GEN3D* object, POINT3D** point) {
    if (!object) return nullptr;
    const VIEW& view = currentView();
    GEN3D* best = nullptr;
    POINT3D* bestPoint = nullptr;
    double bestDistance = kHugeFloat;
    forEachNode(object, [&](GEN3D& node) {
        if (!isShapeOrCurve(node) || !node.mesh.points) return;
        for (int32_t i = 0; i < node.mesh.pointCount; ++i) {
            if (!isCandidate(node, i)) continue;
            POINT3D& p = node.mesh.points[i];
            const double distance = squaredDistanceToEye(view, p);
            if (distance < bestDistance && Is_point_visible(&p)) {
                best = &node;
                bestPoint = &p;
                bestDistance = distance;
            }
        }
    });
    if (best) *point = bestPoint;
    return best;
}

int32_t Mark_change(const GEN3D* shape, uint8_t* marks, const uint8_t* flags) {
    int32_t last = 0;
    for (int32_t e = 0; e < shape->mesh.edgeCount; ++e) {
        if (!flags[e]) continue;
        const EDGE& edge = shape->mesh.edges[e];
        marks[edge.first] = marks[edge.second] = 1;
        last = edge.second;
    }
    return last;
}
