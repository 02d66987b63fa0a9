// Cutting objects by the plane of three points.
#include "dalvex/boolean.h"
#include "dalvex/measures.h"
#include "dalvex/memory.h"
#include "dalvex/modelling.h"
#include "dalvex/scene.h"
#include "garbymgr/scratch.h"
#include "geometry/vector.h"
#include "mesh/modelling_internal.h"
#include "scene/mesh.h"

using namespace dalvex;

namespace {

using Piece = Scratch<POINT3D>;

// The pieces of a polyline cut by the plane; an uncut curve is one piece (a closed one keeps its closure).
void cutCurve(const GEN3D& curve, const POINT3D& p0, const POINT3D& p1, const POINT3D& p2, Scratch<GEN3D*>& out) {
    const int32_t m = curve.mesh.pointCount;
    if (m <= 0) return;
    const POINT3D* p = curve.mesh.points;
    const bool open = (curve.flags & GEN3D_OPEN) != 0;
    POINT3D normal{};
    float d = 0;
    Make_equation_plan(&p0, &p1, &p2, &normal, &d);
    const int32_t segments = open ? m - 1 : m;
    Scratch<Piece> pieces(1);
    int32_t cuts = 0;
    bool skip = false;
    for (int32_t i = 0; i < segments; ++i) {
        const bool last = i == segments - 1;
        const POINT3D& a = p[i];
        const POINT3D& b = p[(i + 1) % m];
        if (skip) {
            // The segment after an end on the plane starts on that point, which the new piece already holds; when
            // it is the last one its end closes the piece.
            skip = false;
            if (last) pieces.back().push_back(b);
            continue;
        }
        POINT3D x{};
        const int32_t kind = Intersect_arete_plan(&normal, d, &p0, &a, &b, &x);
        switch (kind) {
            case EDGE_PLANE_CROSSING:
            case EDGE_PLANE_FIRST: {
                const POINT3D at = kind == EDGE_PLANE_CROSSING ? x : a;
                pieces.back().push_back(a);
                if (kind == EDGE_PLANE_CROSSING) pieces.back().push_back(x);
                pieces.emplace_back();
                pieces.back().push_back(at);
                if (last) pieces.back().push_back(b);
                ++cuts;
                break;
            }
            case EDGE_PLANE_SECOND:
                pieces.back().push_back(a);
                pieces.back().push_back(b);
                ++cuts;
                if (!last) {
                    pieces.emplace_back();
                    pieces.back().push_back(b);
                    skip = true;
                }
                break;
            default:
                pieces.back().push_back(a);
                if (last) pieces.back().push_back(b);
                break;
        }
    }
    if (segments == 0) pieces.back().push_back(p[0]);
    if (!open && cuts == 0) {
        out.push_back(newCurve(&curve, p, m, false));
        return;
    }
    // A closed curve cut twice or more: the piece through the start point is made whole.
    if (!open && cuts >= 2 && pieces.size() >= 2 && pieces.front().size() >= 2 &&
        samePoint(pieces.front().front(), p[0]) && samePoint(pieces.back().back(), p[0])) {
        Piece& tail = pieces.back();
        tail.insert(tail.end(), pieces.front().begin() + 1, pieces.front().end());
        pieces.front().swap(tail);
        pieces.pop_back();
    }
    // A start on the plane leaves a piece of one point: it is no piece.
    for (const Piece& piece : pieces)
        if (piece.size() >= 2) out.push_back(newCurve(&curve, piece.data(), int32_t(piece.size()), true));
}

void cutTree(const GEN3D& object, const POINT3D& p0, const POINT3D& p1, const POINT3D& p2, Scratch<GEN3D*>& out) {
    if (isGroup(object)) {
        for (const GEN3D* member : children(object)) {
            Scratch<GEN3D*> pieces;
            cutTree(*member, p0, p1, p2, pieces);
            if (GEN3D* joined = groupTaking(pieces)) out.push_back(joined);
        }
    } else if (isCurve(object)) {
        cutCurve(object, p0, p1, p2, out);
    } else if (isShape(object)) {
        GEN3D** pieces = BoolPunchWithPlane(&object, &p0, &p1, &p2);
        for (GEN3D** p = pieces; p && *p; ++p) out.push_back(*p);
        Free(pieces);
    }
}

}  // namespace

extern "C" GEN3D** Couper(const GEN3D* object, const POINT3D* p0, const POINT3D* p1, const POINT3D* p2) {
    if (object == nullptr) return nullptr;
    Scratch<GEN3D*> pieces;
    cutTree(*object, *p0, *p1, *p2, pieces);
    if (pieces.empty()) return nullptr;
    auto** array = static_cast<GEN3D**>(Alloc(int32_t(pieces.size()) + 1, sizeof(GEN3D*)));
    for (std::size_t i = 0; i < pieces.size(); ++i) array[i] = pieces[i];
    return array;
}
