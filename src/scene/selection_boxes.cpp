// The box and centre of the selected points of an object.
#include "dalvex/geometry.h"
#include "dalvex/selection.h"
#include "geometry/box_ops.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"

using namespace dalvex;

namespace {

bool anyControlPoints(const GEN3D& object) {
    if (object.flags & GEN3D_CTRL_POINTS) return true;
    for (const GEN3D* child : children(object))
        if (anyControlPoints(*child)) return true;
    return false;
}

}  // namespace

extern "C" {

BOX* Limites_3D_occur(BOX* dst, const GEN3D* object) {
    BOX box = emptyBox();
    const bool mesh = (object->flags & (GEN3D_SHAPE | GEN3D_CURVE)) != 0;
    if (mesh && !object->mesh.nurbs && !object->mesh.patch) {
        // A mark beyond the array, or any mark of an object without mark bytes, reads as clear.
        for (int32_t i = 0; i < object->mesh.pointCount; ++i)
            if (markOf(*object, i) & OCCUR_SELECTED) extend(box, object->mesh.points[i]);
    } else if (anyControlPoints(*object)) {
        GEN3D* node = const_cast<GEN3D*>(object);
        const int32_t count = occurGetMax(node);
        for (int32_t i = 0; i < count; ++i)
            if (markOf(*object, i) & OCCUR_SELECTED)
                if (const POINT3D* p = occurGetPoint(node, i)) extend(box, *p);
    } else {
        Limit_GEN3D(&box, object);
    }
    return &(*dst = box);
}

POINT3D* Centre_geometrique_occur(POINT3D* dst, const GEN3D* object) {
    BOX b;
    return Centre_BOX(Limites_3D_occur(&b, object), dst);
}

}  // extern "C"
