// A tree's curves and shapes as one curve, projected at once when a view is current.
#include "dalvex/host.h"
#include "dalvex/scene.h"
#include "dalvex/topology.h"
#include "dalvex/view.h"
#include "scene/builders.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"
#include "scene/walk.h"

using namespace dalvex;

GEN3D* CurvesGroupToHoledCurve(const GEN3D* object) {
    if (object == nullptr) return nullptr;
    if (isCurve(*object)) {
        GEN3D* copy = Copy_GEN3D(object);
        Libere_nurbs(copy);
        return copy;
    }
    GEN3D* curve = Init_GEN3D(GEN3D_CURVE | GEN3D_OPEN, nullptr);
    int32_t total = 0, edgeTotal = 0;
    walkTree(object, [&](const GEN3D* node) {
        if (isShapeOrCurve(*node)) {
            total += node->mesh.pointCount;
            edgeTotal += node->mesh.edgeCount;
        }
        return false;
    });
    resizePoints(*curve, total);
    resizeEdges(*curve, edgeTotal);
    int32_t at = 0, edgeAt = 0;
    // The mesh points of shapes and curves, with their edges shifted by the points before them.
    walkTree(object, [&](const GEN3D* node) {
        if (!isShapeOrCurve(*node)) return false;
        for (const EDGE& e : edges(node->mesh)) curve->mesh.edges[edgeAt++] = {e.first + at, e.second + at};
        for (const POINT3D& p : points(node->mesh)) curve->mesh.points[at++] = p;
        return false;
    });
    curve->mesh.pointsPerRow = total;
    sizeProjected(*curve);
    Update_Box_GEN3D(curve);
    // Projection needs a view; without one the projected points stay cleared.
    if (gWindow != nullptr && GET_VIEW() != nullptr) Project_GEN3D(curve);
    return curve;
}
