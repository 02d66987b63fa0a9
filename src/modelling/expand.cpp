// Scaling of object trees about a centre.
#include "dalvex/nurbs_shapes.h"
#include "dalvex/scaling.h"
#include "dalvex/scene.h"
#include "dalvex/selection.h"

namespace dalvex {
namespace {

// Scales a tree in place: Expand_GEN3D packs its arguments into one Scaling, which the tree search
// hands to scaleLeaf as its user pointer. The centre and factors are borrowed, so they must stay
// valid until the search ends.
struct Scaling {
    const POINT3D* centre;
    const POINT3D* factors;
    bool selectionOnly;
};

void scalePoint(const Scaling& s, POINT3D* point) {
    if (point != nullptr) Dilate_liste(point, 1, s.centre, s.factors);
}

bool scaleLeaf(GEN3D* node, void* user) {
    const Scaling& s = *static_cast<const Scaling*>(user);
    if (node->flags & GEN3D_GROUP) return false;
    const bool meshBody = (node->flags & (GEN3D_SHAPE | GEN3D_CURVE)) != 0;
    if (s.selectionOnly) {
        const int32_t count = occurGetMax(node);
        for (int32_t i = 0; i < count; ++i) {
            if (occurIsPtOccur(node, i)) scalePoint(s, occurGetPoint(node, i));
        }
    } else if (meshBody && node->mesh.nurbs == nullptr && node->mesh.patch == nullptr) {
        // With neither a curve nor a patch record, the mesh points are scaled in one call.
        Dilate_liste(node->mesh.points, node->mesh.pointCount, s.centre, s.factors);
    } else {
        // The control points are the selectable points while the status bit is set.
        const uint32_t saved = node->flags;
        // Set before occurGetMax so that the count and the lookups both address control points.
        if (meshBody) node->flags |= GEN3D_CTRL_POINTS;
        const int32_t count = occurGetMax(node);
        for (int32_t i = 0; i < count; ++i) scalePoint(s, occurGetPoint(node, i));
        // Restoring the whole word keeps the bit on a node that already had it.
        node->flags = saved;
    }
    return false;
}

}  // namespace
}  // namespace dalvex

void Expand_GEN3D(GEN3D* tree, const POINT3D* centre, const POINT3D* factors) {
    if (tree == nullptr || centre == nullptr || factors == nullptr) return;
    // Decided once for the whole tree: a selection anywhere leaves unselected leaves unscaled.
    dalvex::Scaling scaling{centre, factors, dataGroupHasOccur(tree)};
    Search_Group_GEN3D(tree, dalvex::scaleLeaf, &scaling);
    Update_Forme(tree);
    Update_Box_GEN3D(tree);
}
