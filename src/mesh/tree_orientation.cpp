// Turning object trees so that one direction lands on another (or one pair of directions on another pair), only
// the selected points, the lay-on placement of one facet onto another and the moves into and out of the working
// plane.
#include <cmath>

#include "dalvex/geometry.h"
#include "dalvex/host.h"
#include "dalvex/mesh.h"
#include "dalvex/moves.h"
#include "dalvex/nurbs_shapes.h"
#include "dalvex/scene.h"
#include "dalvex/selection.h"
#include "geometry/vector.h"
#include "scene/mesh.h"

namespace dalvex {
namespace {

// One turn of the exact axis path: about a coordinate axis by a sine and cosine.
struct AxisTurn {
    int32_t axis;
    double s, c;
};

struct AxisPath {
    AxisTurn turns[3];
    int32_t count = 0;
    int32_t rule = 0;  // the case of the path that was taken

    void add(int32_t axis, double s, double c, POINT3D& f) {
        turns[count++] = {axis, s, c};
        const POINT3D origin{0, 0, 0};
        Rotation_liste(&f, 1, &origin, s, c, axis);
    }
    void addAngle(int32_t axis, double angle, POINT3D& f) { add(axis, std::sin(angle), std::cos(angle), f); }
    void apply(POINT3D* points, int32_t n, const POINT3D& centre) const {
        for (int32_t k = 0; k < count; ++k) Rotation_liste(points, n, &centre, turns[k].s, turns[k].c, turns[k].axis);
    }
};

bool zero(double v) {
    return std::fabs(v) < kPointTolerance;
}

// The turns about coordinate axes that take direction f onto t when both have a zero component; false when the
// path declines (then the general rotation is used).
bool exactAxisPath(POINT3D f, const POINT3D& t, AxisPath& path) {
    const bool fx = zero(f.x), fy = zero(f.y), fz = zero(f.z), tx = zero(t.x), ty = zero(t.y), tz = zero(t.z);
    if ((!fx && !fy && !fz) || (!tx && !ty && !tz)) return false;
    if (fx && tx) {
        path.rule = 2;
        path.addAngle(fz && tz ? AXIS_Z : AXIS_X, Satan2(t.y, t.z) - Satan2(f.y, f.z), f);
    } else if (!fz || !tz) {
        if (fy && ty) {
            path.rule = 4;
            path.addAngle(AXIS_Y, Satan2(t.x, t.z) - Satan2(f.x, f.z), f);
        } else if (fz && tx) {
            path.rule = 5;
            const double j = fy ? t.y : f.y;
            path.addAngle(AXIS_Z, Satan2(0, j) - Satan2(f.x, f.y), f);
            const double a = Satan2(t.z, t.y);
            double s = std::sin(a), c = std::cos(a);
            if (t.y > 0 || (ty && t.z < 0)) s = -s, c = -c;
            path.add(AXIS_X, s, -c, f);
        } else if (fx && tz) {
            path.rule = 6;
            double angle;
            bool negate = false;
            if (!fy) {
                path.addAngle(AXIS_X, Satan2(f.y, 0) - Satan2(f.y, f.z), f);
                angle = Satan2(t.x, t.y);
                negate = t.y < 0;
            } else {
                path.addAngle(AXIS_Y, 1.570796326794895, f);
                angle = Satan2(t.x, t.y) - (f.z <= 0 ? 4.712388980384685 : 1.570796326794895);
            }
            double s = std::sin(angle), c = std::cos(angle);
            if (negate) s = -s, c = -c;
            path.add(AXIS_Z, s, c, f);
        } else {
            path.rule = 7;
            if (!fx || !fz) path.addAngle(AXIS_Y, Satan2(0, tz ? f.z : t.z) - Satan2(f.x, f.z), f);
            double s = std::sqrt(double(t.z) * t.z + double(t.x) * t.x);
            if (t.z < -kPointTolerance || (tz && f.z < 0)) s = -s;
            path.addAngle(AXIS_X, Satan2(t.y, s) - Satan2(f.y, f.z), f);
            if (!tx) path.addAngle(AXIS_Y, Satan2(t.x, t.z) - Satan2(f.x, f.z), f);
        }
    } else {
        path.rule = 3;
        path.addAngle(AXIS_Z, Satan2(t.x, t.y) - Satan2(f.x, f.y), f);
    }
    // Cases 5 and 6 can land on the opposite of t: the half turn about their last axis that they miss.
    const POINT3D unitT = normalised(t);
    if ((path.rule == 5 || path.rule == 6) && samePoint(normalised(f), -unitT, 0.001)) {
        AxisTurn& last = path.turns[path.count - 1];
        last.s = -last.s;
        last.c = -last.c;
        f = -f;
    }
    // A path that does not take f onto t is not used.
    return samePoint(normalised(f), unitT, 0.001);
}

// Turns one point, by the exact axis path when it applies, else by the general rotation.
void turnPoint(POINT3D& p, const POINT3D& centre, const POINT3D& from, const POINT3D& to) {
    AxisPath path;
    if (exactAxisPath(from, to, path))
        path.apply(&p, 1, centre);
    else
        Orienter_liste(&p, 1, &centre, &from, &to);
}

bool nurbsBacked(const GEN3D& node) {
    return isShapeOrCurve(node) && (node.mesh.nurbs != nullptr || node.mesh.patch != nullptr);
}

// Calls turn(points, n) on every set of points of a node: its frame, then its control points (NURBS-backed
// objects, whose samples are recomputed from them) or its points. A node with bit 0x1 clear turns its markable
// points one by one through turnOne instead of its points.
template <class Turn, class TurnOne>
void turnNode(GEN3D& node, Turn turn, TurnOne turnOne) {
    if (isShapeOrCurve(node)) turn(node.mesh.frame, 4);
    const bool projected = (node.flags & GEN3D_VISIBLE) != 0;
    const bool backed = nurbsBacked(node);
    const auto markable = [&](bool controls) {
        // The flag chooses which points the marks stand for: forced either way, so that an object edited by its
        // control points does not turn them a second time in place of its samples.
        const uint32_t saved = node.flags;
        node.flags = controls ? (saved | GEN3D_CTRL_POINTS) : (saved & ~GEN3D_CTRL_POINTS);
        const int32_t n = occurGetMax(&node);
        for (int32_t i = 0; i < n; ++i) {
            POINT3D* p = occurGetPoint(&node, i);
            if (p != nullptr) turnOne(*p);
        }
        node.flags = saved;
    };
    // A NURBS-driven object turns its control points whichever the path, since its samples are computed from
    // them; its samples turn as well, so that they are right even before they are computed again.
    if (backed) markable(true);
    if (!projected)
        markable(false);
    else if (isShapeOrCurve(node) && node.mesh.points != nullptr)
        turn(node.mesh.points, node.mesh.pointCount);
}

template <class Visit>
void preOrder(GEN3D* tree, Visit visit) {
    Search_Group_GEN3D(
        tree,
        [](GEN3D* node, void* user) {
            (*static_cast<Visit*>(user))(*node);
            return false;
        },
        &visit);
}

void refresh(GEN3D* tree) {
    Update_Forme(tree);
    Update_Box_GEN3D(tree);
}

bool noNormal(const POINT3D& n) {
    return n.x == NO_COORD || n.y == NO_COORD || n.z == NO_COORD || isNull(n);
}

// The centre and normal of a facet of an object: a face of its box when the address lies in the box-face table.
void facetFrame(const GEN3D* object, const int32_t* facet, POINT3D& centre, POINT3D& normal) {
    const int32_t* boxFaces = BOXtoFACES();
    if (facet >= boxFaces && facet < boxFaces + 6 * 5) {
        GC_Facet_Box_GEN3D(&centre, object, facet);
        Normal_BOX_GEN3D(&normal, object, facet);
    } else {
        GC_Facet_REP3D(&centre, object, facet);
        Normal_facet_REP3D(&normal, object, facet);
    }
}

}  // namespace
}  // namespace dalvex

using namespace dalvex;

extern "C" {

DALVEX_API void Orient_GEN3D(GEN3D* tree, const POINT3D* centre, const POINT3D* from, const POINT3D* to) {
    if (tree == nullptr || centre == nullptr || from == nullptr || to == nullptr) return;
    const POINT3D c = *centre, f = *from, t = *to;
    preOrder(tree, [&](GEN3D& node) {
        turnNode(
            node, [&](POINT3D* points, int32_t n) { Orienter_liste(points, n, &c, &f, &t); },
            [&](POINT3D& p) {
                if (node.flags & GEN3D_VISIBLE)
                    Orienter_liste(&p, 1, &c, &f, &t);
                else
                    turnPoint(p, c, f, t);
            });
    });
    refresh(tree);
}

DALVEX_API void Orient_GEN3D_Trihedron(GEN3D* tree, const POINT3D* c1, const POINT3D* d1, const POINT3D* e1,
                                       const POINT3D* c2, const POINT3D* d2, const POINT3D* e2) {
    if (tree == nullptr) return;
    // The second direction turned with the first rotation, as a vector.
    POINT3D turnedE = *e1;
    const POINT3D origin{0, 0, 0};
    Orienter_liste_vector(&turnedE, 1, &origin, d1, d2, e1);
    const auto both = [&](POINT3D* points, int32_t n) {
        Orienter_liste_vector(points, n, c1, d1, d2, e1);
        Orienter_liste_vector(points, n, c2, &turnedE, e2, d2);
    };
    preOrder(tree, [&](GEN3D& node) { turnNode(node, both, [&](POINT3D& p) { both(&p, 1); }); });
    refresh(tree);
}

DALVEX_API void Orient_Occur(GEN3D* tree, const POINT3D* centre, const POINT3D* from, const POINT3D* to) {
    if (tree == nullptr) return;
    preOrder(tree, [&](GEN3D& node) {
        if (!isShapeOrCurve(node) || node.mesh.selection.count == 0 || node.mesh.selection.marks == nullptr) return;
        const int32_t n = occurGetMax(&node);
        for (int32_t i = 0; i < n; ++i) {
            POINT3D* p = occurGetPoint(&node, i);
            if (p != nullptr && (node.mesh.selection.marks[i] & OCCUR_SELECTED) != 0)
                Orienter_liste(p, 1, centre, from, to);
        }
    });
    refresh(tree);
}

DALVEX_API bool Compute_Layon(const GEN3D* a, const int32_t* fa, const GEN3D* b, const int32_t* fb,
                              POINT3D* translation, POINT3D* centre, POINT3D* direction1, POINT3D* direction2) {
    if (a == nullptr || b == nullptr || fa == nullptr || fb == nullptr) return false;
    POINT3D ca, na, cb, nb;
    facetFrame(a, fa, ca, na);
    facetFrame(b, fb, cb, nb);
    // A degenerate facet's normal is marked NO_COORD rather than zero: both mean no placement.
    if (noNormal(na) || noNormal(nb)) return false;
    *translation = cb - ca;
    *centre = cb;
    *direction1 = -normalised(na);
    *direction2 = normalised(nb);
    return true;
}

DALVEX_API void Layon_GEN3D(GEN3D* tree, const POINT3D* translation, const POINT3D* centre, const POINT3D* direction1,
                            const POINT3D* direction2, uint8_t forward) {
    if (tree == nullptr) return;
    const bool selected = dataGroupHasOccur(tree);
    const POINT3D back = -*translation;
    const auto move = [&](const POINT3D* v) { selected ? Move_Occur(tree, v) : Move_GEN3D(tree, v); };
    const auto turn = [&](const POINT3D* f, const POINT3D* t) {
        selected ? Orient_Occur(tree, centre, f, t) : Orient_GEN3D(tree, centre, f, t);
    };
    if (forward) {
        move(translation);
        turn(direction1, direction2);
    } else {
        turn(direction2, direction1);
        move(&back);
    }
}

DALVEX_API void Orienter_forme_PlanW(GEN3D* tree) {
    if (tree == nullptr || gWindow == nullptr) return;
    const POINT3D* frame = gWindow->planeFrame;
    Orient_GEN3D(tree, &frame[1], &frame[0], &frame[2]);
}

DALVEX_API void DesOrienter_forme_PlanW(GEN3D* tree) {
    if (tree == nullptr || gWindow == nullptr) return;
    const POINT3D* frame = gWindow->planeFrame;
    Orient_GEN3D(tree, &frame[1], &frame[2], &frame[0]);
}
}
