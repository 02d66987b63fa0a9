// Rigid moves of points and scene objects. Whatever belongs to an object moves with it: mesh and curve points,
// NURBS control points (the shape is then resampled from them), the three points of spots and cameras, the local
// frame of meshes and the boxes. The modification date is left alone: moving is not a change the derived data
// must see, the host touches the objects it wants reported.
#include <cmath>

#include "dalvex/geometry.h"
#include "dalvex/host.h"
#include "dalvex/memory.h"
#include "dalvex/moves.h"
#include "dalvex/nurbs_shapes.h"
#include "dalvex/scene.h"
#include "dalvex/selection.h"
#include "geometry/vector.h"
#include "runtime/message_ids.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"
#include "scene/walk.h"

namespace dalvex {
namespace {

/// The four points of a mesh's local frame that moves carry: origin and the tips of the X, Y and Z axes.
constexpr int32_t kFramePoints = 4;

bool hasNurbs(const GEN3D& node) {
    return isShapeOrCurve(node) && (node.mesh.nurbs || node.mesh.patch);
}

/// Whether markable point i of a node is selected: a mesh's or curve's mark byte, a camera's or spot's own.
bool isSelected(const GEN3D& node, int32_t i) {
    if (isShapeOrCurve(node)) return markOf(node, i) & OCCUR_SELECTED;
    if (node.flags & GEN3D_CAMERA) return i < 3 && (node.camera.marks[i] & OCCUR_SELECTED);
    if (node.flags & GEN3D_SPOT) return i < 3 && (node.spot.marks[i] & OCCUR_SELECTED);
    return false;
}

/// Calls f on the markable points of a node, those of its NURBS when it carries one: GEN3D_CTRL_POINTS is set
/// for the time of the walk and restored afterwards.
template <class F>
void forEachMarkable(GEN3D& node, bool controlPoints, F&& f) {
    const uint32_t before = node.flags;
    if (controlPoints && hasNurbs(node)) node.flags |= GEN3D_CTRL_POINTS;
    const int32_t n = occurGetMax(&node);
    for (int32_t i = 0; i < n; ++i) f(i, *occurGetPoint(&node, i));
    node.flags = (node.flags & ~GEN3D_CTRL_POINTS) | (before & GEN3D_CTRL_POINTS);
}

/// The rotation of Rotate_GEN3D, carried through the walk.
struct Turn {
    const POINT3D* centre;
    double s, c;
    int32_t axis;
    bool treeHasSelection;

    void apply(POINT3D& p) const { Rotation_liste(&p, 1, centre, s, c, axis); }

    void node(GEN3D& n) const {
        if (!isShapeOrCurve(n)) {
            forEachMarkable(n, false, [&](int32_t i, POINT3D& p) {
                if (!treeHasSelection || isSelected(n, i)) apply(p);
            });
            return;
        }
        if (treeHasSelection) {
            if (n.mesh.selection.count <= 0) return;
            forEachMarkable(n, false, [&](int32_t i, POINT3D& p) {
                if (isSelected(n, i)) apply(p);
            });
            if (hasNurbs(n)) Update_Forme(&n);
            return;
        }
        if (hasNurbs(n)) {
            forEachMarkable(n, true, [&](int32_t, POINT3D& p) { apply(p); });
            Update_Forme(&n);
        } else if (n.mesh.points) {
            Rotation_liste(n.mesh.points, n.mesh.pointCount, centre, s, c, axis);
        }
        Rotation_liste(n.mesh.frame, kFramePoints, centre, s, c, axis);
    }
};

/// Rodrigues' formula: v turned by angle about the unit axis k.
Point3d rotateRodrigues(Point3d v, double angle, Point3d k) {
    const double c = std::cos(angle), s = std::sin(angle);
    return c * v + s * cross(k, v) + ((1 - c) * dot(k, v)) * k;
}

}  // namespace
}  // namespace dalvex

using namespace dalvex;

void Rotation_liste(POINT3D* points, int32_t n, const POINT3D* centre, double s, double c, int32_t axis) {
    if (std::fabs(s) > 2 || std::fabs(c) > 2 || axis < AXIS_X || axis > AXIS_Z) return;
    // (u, v): the two coordinates that turn, v towards u for a positive angle.
    float POINT3D::*const u = axis == AXIS_X ? &POINT3D::y : &POINT3D::x;
    float POINT3D::*const v = axis == AXIS_Z ? &POINT3D::y : &POINT3D::z;
    const double cu = centre->*u, cv = centre->*v;
    for (int32_t i = 0; i < n; ++i) {
        const double du = points[i].*u - cu, dv = points[i].*v - cv;
        points[i].*u = float(cu + c * du + s * dv);
        points[i].*v = float(cv + c * dv - s * du);
    }
}

void AxisRotationPts(POINT3D* points, int32_t n, double angle, const POINT3D* centre, const POINT3D* axis) {
    const Point3d a = toDouble(*axis);
    const double norm = length(a);
    if (!(norm > 0)) return;  // no direction to turn about
    const Point3d k = (1 / norm) * a, o = toDouble(*centre);
    for (int32_t i = 0; i < n; ++i) points[i] = toFloat(o + rotateRodrigues(toDouble(points[i]) - o, angle, k));
}

void Rotate_GEN3D(GEN3D* object, const POINT3D* centre, double s, double c, int32_t axis) {
    if (!object) return;
    const Turn turn{centre, s, c, axis, dataGroupHasOccur(object)};
    forEachNode(object, [&](GEN3D& node) { turn.node(node); });
    Update_Box_GEN3D(object);
}

void Faire_tourner_forme(GEN3D* shape, int32_t code) {
    if (!shape || !isShapeOrCurve(*shape) || (code != SWAP_Y_Z && code != SWAP_X_Z)) return;
    float POINT3D::*const other = code == SWAP_Y_Z ? &POINT3D::y : &POINT3D::x;
    for (POINT3D& p : points(shape->mesh)) {
        const float z = p.z;
        p.z = p.*other;
        p.*other = z;
    }
}

void Deplace_liste(POINT3D* points, int32_t n, double dx, double dy, double dz) {
    for (int32_t i = 0; i < n; ++i) {
        points[i].x = float(points[i].x + dx);
        points[i].y = float(points[i].y + dy);
        points[i].z = float(points[i].z + dz);
    }
}

BOX* Deplace_boite(BOX* box, const POINT3D* v) {
    box->xmin += v->x;
    box->xmax += v->x;
    box->ymin += v->y;
    box->ymax += v->y;
    box->zmin += v->z;
    box->zmax += v->z;
    return box;
}

void Move_GEN3D(GEN3D* object, const POINT3D* v) {
    if (!object) return;
    forEachNode(object, [&](GEN3D& node) {
        if (isShapeOrCurve(node) && !hasNurbs(node)) {
            if (node.mesh.points) Deplace_liste(node.mesh.points, node.mesh.pointCount, v->x, v->y, v->z);
        } else {
            forEachMarkable(node, true, [&](int32_t, POINT3D& p) { p += *v; });
        }
        if (isShapeOrCurve(node)) {
            for (int32_t k = 0; k < kFramePoints; ++k) node.mesh.frame[k] += *v;
        }
    });
    Update_Forme(object);
    Update_Box_GEN3D(object);
}

void Move_Occur(GEN3D* object, const POINT3D* v) {
    if (!object) return;
    forEachNode(object, [&](GEN3D& node) {
        if (isShapeOrCurve(node) && node.mesh.selection.count <= 0) return;
        forEachMarkable(node, false, [&](int32_t i, POINT3D& p) {
            if (isSelected(node, i)) p += *v;
        });
    });
    Update_Forme(object);
    Update_Box_GEN3D(object);
}

void Offset_GEN3D(GEN3D* object, const POINT3D* v) {
    if (!object) return;
    if (dataGroupHasOccur(object)) {
        Move_Occur(object, v);
    } else {
        Move_GEN3D(object, v);
    }
}

void Move_2D_REP3D(GEN3D* shape, int32_t dx, int32_t dy) {
    if (!shape || !isShapeOrCurve(*shape) || !shape->mesh.projected) return;
    for (int32_t i = 0; i < shape->mesh.pointCount; ++i) {
        shape->mesh.projected[i].x += dx;
        shape->mesh.projected[i].y += dy;
    }
}

GEN3D** Move_Rotate(GEN3D* object, int32_t n, const POINT3D* v, const float angles[3], const POINT3D* centre) {
    if (n < 0) n = 0;
    _DVEX_InitWait(kCopiesProgress, 1, n + 1, 0);
    _DVEX_DoWait(0);
    auto* copies = static_cast<GEN3D**>(Alloc(n + 2, sizeof(GEN3D*)));
    copies[0] = Copy_GEN3D(object);
    for (int32_t i = 0; i < n; ++i) {
        _DVEX_DoWait(i + 1);
        GEN3D* copy = Copy_GEN3D(copies[i]);
        Move_GEN3D(copy, v);
        for (int32_t axis = AXIS_X; axis <= AXIS_Z; ++axis) {
            const double angle = angles[axis - AXIS_X];
            Rotate_GEN3D(copy, centre, std::sin(angle), std::cos(angle), axis);
        }
        copies[i + 1] = copy;
    }
    _DVEX_CloseWait();
    return copies;
}
