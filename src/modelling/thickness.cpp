// Thickness: the offset surface of a mesh along its vertex normals, or the closed shell between the mesh and its
// offset.
#include <algorithm>
#include <cmath>

#include "dalvex/geometry.h"
#include "dalvex/host.h"
#include "dalvex/measures.h"
#include "dalvex/memory.h"
#include "dalvex/mesh.h"
#include "dalvex/modelling.h"
#include "dalvex/moves.h"
#include "dalvex/nurbs.h"
#include "dalvex/primitives.h"
#include "dalvex/scene.h"
#include "dalvex/sections.h"
#include "dalvex/selection.h"
#include "dalvex/topology.h"
#include "dalvex/view.h"
#include "garbymgr/guards.h"
#include "garbymgr/scratch.h"
#include "geometry/vector.h"
#include "mesh/modelling_internal.h"
#include "runtime/message_ids.h"
#include "scene/mesh.h"
#include "scene/mesh_arrays.h"

using namespace dalvex;

namespace {

inline constexpr MessageId kThicknessProgress = messageId(108, 3);

// The copy that becomes the shell: no selection, no break bytes, no NURBS.
GEN3D* bareCopy(const GEN3D& mesh) {
    GEN3D* s = copyWithoutSelection(&mesh);
    Free(s->mesh.breaks);
    s->mesh.breaks = nullptr;
    if (s->mesh.nurbs) Free_NURBS(s->mesh.nurbs);
    if (s->mesh.patch) Free_Patch_NURBS(s->mesh.patch);
    s->mesh.nurbs = nullptr;
    s->mesh.patch = nullptr;
    s->mesh.uCount = s->mesh.vCount = 0;
    return s;
}

bool usable(const POINT3D& n) {
    return std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z) && n.x != NO_COORD && n.y != NO_COORD &&
           n.z != NO_COORD;
}

struct Offsetter {
    const GEN3D& mesh;
    int32_t* const* pointFacets;  // per point: count, then its facets
    const Scratch<int32_t>& starts;
    double a;

    const int32_t* facetAt(int32_t f) const { return mesh.mesh.facets + starts[f]; }

    POINT3D offset(int32_t k, const POINT3D& normal) const {
        const POINT3D& p = mesh.mesh.points[k];
        // A normal that could not be formed leaves the point where it is.
        const POINT3D n = usable(normal) ? normal : POINT3D{};
        const POINT3D along = p + n * a;
        const int32_t* list = pointFacets ? pointFacets[k] : nullptr;
        // A point of no facet has no plane to meet: it moves along its normal.
        if (list == nullptr || list[0] == 0) return along;
        int32_t planar = IsNotFacetteGauche(mesh.mesh.points, facetAt(list[1]));
        if (planar != 0 && list[0] >= 3) {
            planar = IsNotFacetteGauche(mesh.mesh.points, facetAt(list[2]));
            planar = IsNotFacetteGauche(mesh.mesh.points, facetAt(list[3]));
        }
        if (planar == 0) return along;
        POINT3D centre{}, m{};
        Centre_gravite_facette(&centre, &mesh, facetAt(list[1]));
        Normal_facet(&m, mesh.mesh.points, facetAt(list[1]));
        if (!usable(m) || length(m) < kPointTolerance) return along;
        m = normalised(m);
        POINT3D direction = n;
        for (int axis = 0; axis < 3; ++axis)
            if (std::fabs(component(direction, axis)) < kPointTolerance) component(direction, axis) = 0;
        const POINT3D onPlane = centre + m * a;
        POINT3D x{};
        if (isNull(direction) || Intersect_droite_plan(&direction, &m, &p, &onPlane, &x) == 0) return along;
        return x;
    }
};

uint64_t sideKey(int32_t a, int32_t b) {
    const uint32_t low = static_cast<uint32_t>(std::min(a, b)), high = static_cast<uint32_t>(std::max(a, b));
    return (uint64_t(high) << 32) | low;
}

GEN3D* shell(const GEN3D& mesh, const POINT3D* normals, const int32_t* borders, double a, int32_t mode) {
    const int32_t n = mesh.mesh.pointCount;
    int32_t** pointFacets = Cree_pts_facettes(&mesh);
    Scratch<int32_t> starts;
    for (auto it = facets(mesh.mesh).begin(), end = facets(mesh.mesh).end(); it != end; ++it)
        starts.push_back(it.offset());
    GEN3D* s = bareCopy(mesh);
    const bool both = mode == 1;
    if (both) resizePoints(*s, 2 * n);
    const Offsetter offsetter{mesh, pointFacets, starts, a};
    {
        ProgressDisplay progress(both ? 2 * n : n, kThicknessProgress);
        for (int32_t k = 0; k < n; ++k) {
            progress.step(both ? n + k : k);
            s->mesh.points[both ? n + k : k] = offsetter.offset(k, normals[k]);
        }
    }
    if (pointFacets) FreeDblArray(reinterpret_cast<void**>(pointFacets), n);
    if (both) {
        FacetListBuilder list;
        list.reserve(2 * mesh.mesh.facetListLength + 5 * mesh.mesh.edgeCount);
        // The source side faces the other way; it keeps its first index.
        for (ConstFacet facet : facets(mesh.mesh)) {
            int32_t* slots = list.open(facet.size());
            for (int32_t i = 0; i < facet.size(); ++i) slots[i] = facet[i == 0 ? 0 : facet.size() - i];
        }
        for (ConstFacet facet : facets(mesh.mesh)) {
            int32_t* slots = list.open(facet.size());
            for (int32_t i = 0; i < facet.size(); ++i) slots[i] = facet[i] + n;
        }
        // Each border edge gets a side, in edge order, in the direction its facet walks it (the stored direction
        // is not the facet's for lofts, welds and inverted meshes), so that the shell is wound alike.
        const int32_t edgeCount = mesh.mesh.edgeCount;
        ScratchMap<uint64_t, int32_t> edgeOf;
        edgeOf.reserve(countOf(edgeCount));
        for (int32_t e = 0; e < edgeCount; ++e)
            edgeOf.emplace(sideKey(mesh.mesh.edges[e].first, mesh.mesh.edges[e].second), e);
        Scratch<EDGE> walked(mesh.mesh.edges, mesh.mesh.edges + edgeCount);
        for (ConstFacet facet : facets(mesh.mesh)) {
            for (const Side side : sides(facet)) {
                const auto found = edgeOf.find(sideKey(side.from, side.to));
                if (found != edgeOf.end()) walked[countOf(found->second)] = EDGE{side.from, side.to};
            }
        }
        for (int32_t e = 0; e < edgeCount; ++e) {
            if (borders[e] != 1) continue;
            const EDGE& side = walked[countOf(e)];
            const int32_t quad[4] = {side.first, side.second, side.second + n, side.first + n};
            list.add(4, quad);
        }
        Free(s->mesh.facets);
        s->mesh.facets = nullptr;
        list.finish(s->mesh);
        sizeProjected(*s);
        if (a < 0) Invert_Faces_GEN3D(s);
    }
    Cree_aretes_forme(s);
    Update_Box_GEN3D(s);
    return s;
}

// Working-plane coordinates of a point: u, v and w components (x, y, z without a view).
struct WorkingAxes {
    float* u;
    float* v;
    float* w;
    explicit WorkingAxes(POINT3D& p) : u(nullptr), v(nullptr), w(nullptr) {
        // Without a window or a view there is no working plane to ask for.
        if (gWindow != nullptr && gWindow->views != nullptr && gWindow->viewCount > 0)
            getCurWorkingCoords(&p, &u, &v, &w);
        if (u == nullptr || v == nullptr || w == nullptr) u = &p.x, v = &p.y, w = &p.z;
    }
};

// The curve moved sideways by d in its own plane: the second point of a square profile swept along it.
GEN3D* offsetCurve(const GEN3D& curve, double d) {
    const int32_t count = curve.mesh.pointCount;
    GEN3D* c = copyWithoutSelection(&curve);
    POINT3D n{};
    if (!pathPlaneNormal(curve.mesh.points, count, n)) {
        // A straight curve: across its first segment in the working plane.
        POINT3D p0 = curve.mesh.points[0], p1 = curve.mesh.points[count > 1 ? 1 : 0];
        const WorkingAxes a(p0), b(p1);
        POINT3D offset{};
        const WorkingAxes o(offset);
        *o.u = *b.v - *a.v;
        *o.v = *a.u - *b.u;
        *o.w = 0;
        // A segment along the view's normal has no side in the plane: the copy stays.
        if (!isNull(offset)) {
            offset = normalised(offset) * d;
            Move_GEN3D(c, &offset);
        }
        return c;
    }
    const POINT3D x{1, 0, 0}, y{0, 1, 0};
    POINT3D xs = x - n * (dot(x, n) / dot(n, n));
    if (isNull(xs)) xs = POINT3D{0, 0, 1} - n * (n.z / dot(n, n));
    xs = normalised(xs);
    const POINT3D p0 = curve.mesh.points[0];
    Orient_GEN3D_Trihedron(c, &p0, &xs, &n, &p0, &x, &y);
    const POINT3D profilePoints[3] = {p0, p0 + point(d, 0, 0), p0 + point(d, d, 0)};
    GEN3D* profile = newCurve(nullptr, profilePoints, 3, true);
    GEN3D* swept = Sweep_GEN3D(profile, c, 0x10, 1.0);
    Free_GEN3D(profile);
    if (swept == nullptr || !isShape(*swept)) {
        if (swept) Free_GEN3D(swept);
        Orient_GEN3D_Trihedron(c, &p0, &x, &y, &p0, &xs, &n);
        return c;
    }
    const bool open = (c->flags & GEN3D_OPEN) != 0;
    Scratch<POINT3D> side;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t k = open ? 3 * i + 1 : count + i;
        if (k < swept->mesh.pointCount) side.push_back(swept->mesh.points[k]);
    }
    GEN3D* result = newCurve(&curve, side.data(), int32_t(side.size()), open);
    Orient_GEN3D_Trihedron(result, &p0, &x, &y, &p0, &xs, &n);
    Free_GEN3D(swept);
    Free_GEN3D(c);
    return result;
}

// A tube: a circle of `sides` points of diameter `thickness` swept along the curve with mitred corners.
GEN3D* tube(const GEN3D& curve, const POINT3D& normal, double thickness, uint32_t sides) {
    if (sides < 3) return nullptr;
    POINT3D* ring = Creer_cercle(&curve.mesh.points[0], &normal, thickness * 0.5, int32_t(sides));
    if (ring == nullptr) return nullptr;
    GEN3D* circle = newCurve(nullptr, ring, int32_t(sides), false);
    Free(ring);
    GEN3D* result = Sweep_GEN3D(circle, &curve, 0x2, 1.0);
    Free_GEN3D(circle);
    return result;
}

}  // namespace

extern "C" GEN3D* Thick_REP3D(const GEN3D* object, double thickness, uint32_t sides, int32_t mode,
                              const POINT3D* normals, const int32_t* borders) {
    if (object == nullptr) return nullptr;
    if (isGroup(*object)) {
        GEN3D* group = Init_GEN3D(GEN3D_GROUP, object);
        GEN3D** link = &group->firstChild;
        for (const GEN3D* member : children(*object)) {
            GEN3D* r = Thick_REP3D(member, thickness, sides, mode, nullptr, nullptr);
            if (r == nullptr) continue;
            *link = r;
            link = &r->next;
        }
        Update_Box_GEN3D(group);
        return group;
    }
    if (!isShapeOrCurve(*object)) return Copy_GEN3D(object);
    if (isCurve(*object)) {
        // A single point has no side and no direction.
        if (object->mesh.pointCount < 2) return nullptr;
        if (mode == 0) return offsetCurve(*object, thickness);
        if (normals != nullptr) return tube(*object, normals[0], thickness, sides);
        POINT3D* t = Tangentes(object);
        GEN3D* result = tube(*object, t[0], thickness, sides);
        Free(t);
        return result;
    }
    if (normals != nullptr && borders != nullptr) return shell(*object, normals, borders, thickness, mode);
    // What the caller did not give is computed: given normals are kept even without their border counts.
    int32_t* counts = nullptr;
    POINT3D* computed = nullptr;
    if (normals == nullptr) {
        computed = Calcul_normale_sommets(object, borders == nullptr ? &counts : nullptr);
        normals = computed;
    } else {
        counts = edgeFacetCounts(*object);
    }
    GEN3D* result = shell(*object, normals, borders != nullptr ? borders : counts, thickness, mode);
    Free(computed);
    Free(counts);
    return result;
}

extern "C" GEN3D* Thick_GEN3D(const GEN3D* object, double thickness, uint32_t sides, int32_t mode) {
    return Thick_REP3D(object, thickness, sides, mode, nullptr, nullptr);
}
