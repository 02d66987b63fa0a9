// Smoothed copies of whole trees: curves by one Bezier segment per edge (honouring their crease records), shapes
// by Bezier subdivision, groups member by member.
#include "dalvex/memory.h"
#include "dalvex/modelling.h"
#include "dalvex/scene.h"
#include "dalvex/surfaces.h"
#include "mesh/modelling_internal.h"
#include "mesh/tree_rebuild.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"

using namespace dalvex;

namespace {

// Crease records of the current form (3 bytes per edge, a non-zero level); 2-byte flags left by an earlier
// smoothing are no crease data.
bool hasCreaseRecords(const GEN3D& object) {
    return object.mesh.breaks != nullptr && object.mesh.uCount != 0;
}

GEN3D* smoothCopy(const GEN3D& object, int32_t n) {
    if (isGroup(object)) return rebuildGroup(object, [n](const GEN3D& child) { return smoothCopy(child, n); });
    if (isCurve(object)) {
        // Level 0: the curve's own level when its records give one, else 3.
        const int32_t level = n != 0 ? n : hasCreaseRecords(object) ? object.mesh.uCount : 3;
        int32_t count = 0;
        POINT3D* points = Lissage3D_flexible(&object, &count, level);
        if (!points) return Copy_GEN3D(&object);
        GEN3D* curve = newCurve(&object, points, count, (object.flags & GEN3D_OPEN) != 0);
        Free(points);
        resizeEdges(*curve, 0);
        Update_Box_GEN3D(curve);
        return curve;
    }
    if (isShape(object)) {
        // The level is read from a view of the shape, which itself is left alone; without crease records the
        // shape is smoothed at level 3 whatever its level field holds.
        GEN3D view = object;
        if (hasCreaseRecords(object) && n != 0) view.mesh.uCount = n;
        GEN3D* smooth = Lisser_forme(&view, 0);
        if (smooth) Update_Box_GEN3D(smooth);
        return smooth ? smooth : Copy_GEN3D(&object);
    }
    return Copy_GEN3D(&object);
}

}  // namespace

extern "C" GEN3D* Smooth_GEN3D(const GEN3D* object, int32_t n) {
    return object ? smoothCopy(*object, n) : nullptr;
}
