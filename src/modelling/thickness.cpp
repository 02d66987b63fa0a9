// Thickness: the offset surface of a mesh along its vertex normals, or the closed shell between the mesh and its
// offset.
#include <algorithm>
#include <cmath>

#include "dalvex/geometry.h"
#include "dalvex/measures.h"
#include "dalvex/memory.h"
#include "dalvex/modelling.h"
#include "dalvex/nurbs.h"
#include "dalvex/scene.h"
#include "dalvex/selection.h"
#include "dalvex/topology.h"
#include "garbymgr/guards.h"
#include "garbymgr/scratch.h"
#include "geometry/vector.h"
#include "dalvex/sections.h"
#include "modelling/modelling_internal.h"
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
        // Each border edge gets a side, in the direction its facet walks it, so that the shell is wound alike.
        ScratchMap<uint64_t, int32_t> edgeOf;
        edgeOf.reserve(countOf(mesh.mesh.edgeCount));
        for (int32_t e = 0; e < mesh.mesh.edgeCount; ++e)
            edgeOf.emplace(sideKey(mesh.mesh.edges[e].first, mesh.mesh.edges[e].second), e);
        for (ConstFacet facet : facets(mesh.mesh)) {
            for (const Side side : sides(facet)) {
                const auto found = edgeOf.find(sideKey(side.from, side.to));
                if (found == edgeOf.end() || borders[found->second] != 1) continue;
                const int32_t quad[4] = {side.from, side.to, side.to + n, side.from + n};
                list.add(4, quad);
            }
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
    // Curves are thickened by sweeps that turn their section, which this build does not have.
    if (isCurve(*object)) return nullptr;
    if (normals != nullptr && borders != nullptr) return shell(*object, normals, borders, thickness, mode);
    int32_t* counts = nullptr;
    POINT3D* computed = Calcul_normale_sommets(object, &counts);
    GEN3D* result = shell(*object, computed, counts, thickness, mode);
    Free(computed);
    Free(counts);
    return result;
}

extern "C" GEN3D* Thick_GEN3D(const GEN3D* object, double thickness, uint32_t sides, int32_t mode) {
    return Thick_REP3D(object, thickness, sides, mode, nullptr, nullptr);
}
