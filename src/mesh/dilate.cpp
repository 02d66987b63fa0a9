// Scaling of point arrays, boxes and object trees about a centre.
#include <cmath>

#include "dalvex/geometry.h"
#include "dalvex/nurbs_shapes.h"
#include "dalvex/scaling.h"
#include "dalvex/scene.h"
#include "dalvex/selection.h"
#include "scene/mesh.h"

// The arithmetic runs in double and is rounded to float once per coordinate. With centre 1 and
// factor 2, a coordinate of 4 becomes (4 - 1) * 2 + 1 = 7.
extern "C" void Dilate_liste(POINT3D* points, int32_t count, const POINT3D* centre, const POINT3D* factors) {
    for (int32_t i = 0; i < count; ++i) {
        POINT3D& p = points[i];
        p.x = static_cast<float>((double(p.x) - centre->x) * factors->x + centre->x);
        p.y = static_cast<float>((double(p.y) - centre->y) * factors->y + centre->y);
        p.z = static_cast<float>((double(p.z) - centre->z) * factors->z + centre->z);
    }
}

extern "C" BOX* Expand_BOX(BOX* box, const POINT3D* centre, const POINT3D* factors) {
    POINT3D corners[8];
    BOXtoPOINT3D(box, corners);
    Dilate_liste(corners, 8, centre, factors);
    POINT3DtoBOX(corners, box);
    // The corners keep their numbering, so a negative factor swaps a pair of bounds: put them back in order.
    auto order = [](float& low, float& high) {
        // Bounds 1 and 3 scaled by -1 about 0 arrive as -1 and -3, and leave as -3 and -1.
        if (low > high) std::swap(low, high);
    };
    order(box->xmin, box->xmax);
    order(box->ymin, box->ymax);
    order(box->zmin, box->zmax);
    return box;
}

namespace {

using dalvex::children;

// Scales points one at a time through the occurrence functions; an index that yields no point is
// passed over.
void scaleMarkable(GEN3D& node, const POINT3D& centre, const POINT3D& factors, bool selectedOnly) {
    const int32_t n = occurGetMax(&node);
    for (int32_t i = 0; i < n; ++i) {
        if (selectedOnly && !occurIsPtOccur(&node, i)) continue;
        if (POINT3D* p = occurGetPoint(&node, i)) Dilate_liste(p, 1, &centre, &factors);
    }
}

// The selection flag is settled once for the whole tree, so when something is selected, a node
// with no selected point stays unscaled.
void scaleTree(GEN3D& node, const POINT3D& centre, const POINT3D& factors, bool selection) {
    if (dalvex::isGroup(node)) {
        for (GEN3D* child : children(node)) scaleTree(*child, centre, factors, selection);
        return;
    }
    if (selection) {
        scaleMarkable(node, centre, factors, true);
    } else if (dalvex::isShapeOrCurve(node) && node.mesh.nurbs == nullptr && node.mesh.patch == nullptr) {
        Dilate_liste(node.mesh.points, node.mesh.pointCount, &centre, &factors);
    } else {
        // The control points are the ones to scale: their status is set for the loop when it was clear.
        const bool wasClear = (node.flags & GEN3D_CTRL_POINTS) == 0;
        // Must be set before the call, since scaleMarkable asks for the number of points itself.
        // Only a flag set here is cleared afterwards.
        if (wasClear) node.flags |= GEN3D_CTRL_POINTS;
        scaleMarkable(node, centre, factors, false);
        if (wasClear) node.flags &= ~GEN3D_CTRL_POINTS;
    }
}

}  // namespace

// centre and factors must not be null when there is a tree. The shape and box updates come last
// because they follow from the moved points.
extern "C" void Expand_GEN3D(GEN3D* tree, const POINT3D* centre, const POINT3D* factors) {
    if (tree == nullptr) return;
    const bool selection = dataGroupHasOccur(tree);
    scaleTree(*tree, *centre, *factors, selection);
    Update_Forme(tree);
    Update_Box_GEN3D(tree);
}

namespace {

// A surface or volume ratio of zero or below has no size factor: the tree is left alone.
void expandByPower(GEN3D* tree, const POINT3D* centre, double x, double exponent) {
    // Written as a negation so that NaN is turned away too.
    if (!(x > 0)) return;
    const float f = static_cast<float>(std::pow(x, exponent));
    const POINT3D factors{f, f, f};
    Expand_GEN3D(tree, centre, &factors);
}

}  // namespace

// x divides the area: x = 4 gives a factor of 0.5 on each axis, which leaves a quarter of the
// surface.
extern "C" void Expand_Surface_GEN3D(GEN3D* tree, const POINT3D* centre, double x) {
    expandByPower(tree, centre, x, -1.0 / 2.0);
}

// Here x divides the volume: x = 8 gives a factor of 0.5 and an eighth of the volume.
extern "C" void Expand_Volume_GEN3D(GEN3D* tree, const POINT3D* centre, double x) {
    expandByPower(tree, centre, x, -1.0 / 3.0);
}

// Moves the projected points only; the 3D points keep their place.
extern "C" void Expand_2D_REP3D(GEN3D* shape, double fx, double fy, const SCREENPOINT* centre) {
    if (shape == nullptr || !dalvex::isShapeOrCurve(*shape) || shape->mesh.projected == nullptr) return;
    const float sx = static_cast<float>(fx), sy = static_cast<float>(fy);
    for (int32_t i = 0; i < shape->mesh.pointCount; ++i) {
        PROJPOINT& p = shape->mesh.projected[i];
        // The cast drops the fraction towards zero: about centre 0 with factor 0.5, 7 becomes 3
        // and -7 becomes -3.
        p.x = static_cast<int32_t>(sx * float(p.x - centre->x) + float(centre->x));
        p.y = static_cast<int32_t>(sy * float(p.y - centre->y) + float(centre->y));
    }
}
